#pragma once
// A label repainted over and over with a few texts, as the photo amount is
// once per chunk of a transfer and the status line as it blinks. Each text
// is painted once, by a hidden twin set up as this label, and kept as the
// band of columns where it differs from the first text painted; a repaint
// then copies pictures. A label that is not plain text on a solid
// background of its own, or not enabled, is painted by QLabel as usual.

#include "layout/columnband.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>

#include <memory>
#include <optional>

namespace pelmora {

class CachedLabel final : public QLabel {
    Q_OBJECT
public:
    // `maxTexts`: the pictures kept at most; past that they are all dropped
    // and painted again as they come.
    explicit CachedLabel(QWidget *parent = nullptr, qsizetype maxTexts = 128);
    ~CachedLabel() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Everything but the text that the picture depends on.
    struct Look {
        QSize size;
        QPalette::ColorGroup group = QPalette::Active;
        qint64 palette = 0;
        QFont font;
        Qt::Alignment alignment;
        int margin = 0, indent = 0, frameStyle = 0, lineWidth = 0, midLineWidth = 0;
        QMargins contents;
        bool wordWrap = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };

    bool Cacheable() const;
    Look CurrentLook() const;
    QImage PaintText(const QString &text);

    std::optional<Look> look_;
    std::unique_ptr<QLabel> twin_;
    QImage first_;
    QHash<QString, ColumnBand> texts_;
    qsizetype maxTexts_;
};

} // namespace pelmora
