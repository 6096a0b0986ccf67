#pragma once
// A progress bar that keeps what the style painted at each filled width.
//
// A photo transfer steps the bar once per chunk, and under the Fusion style
// every step paints the groove's and the fill's rounded outlines and
// gradient again: more than all the rest of a card's painting. Fusion's
// picture of a horizontal bar without text depends on the value only
// through the filled width in pixels and whether the bar is empty or full.
// So each such picture is painted once through the style, and only the
// band of columns where it differs from both the full and the empty bar is
// kept. A step then costs three image copies. Any other style, and a bar
// that is vertical, shows text, or does not fill its own background with a
// solid colour, is painted by QProgressBar as usual.

#include "layout/columnband.h"

#include <QFont>
#include <QImage>
#include <QProgressBar>
#include <QStyleOptionProgressBar>

#include <map>
#include <optional>

namespace pelmora {

class CachedProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit CachedProgressBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // QProgressBar's, without formatting a text that is not shown: each
    // step of the bar asks for the option twice.
    void initStyleOption(QStyleOptionProgressBar *option) const override;

private:
    // The picture one value stands for: filled pixels, and the two ends,
    // which the style tells apart from their neighbours.
    struct Key {
        int filled = 0;
        bool empty = false;
        bool full = false;
        auto operator<=>(const Key &) const = default;
    };
    std::optional<Key> KeyOf(const QStyleOptionProgressBar &option) const;
    // Drops every kept picture when anything but the value has changed.
    void KeepFor(const QStyleOptionProgressBar &option);
    QImage Paint(QStyleOptionProgressBar option, int progress) const;
    // The filled and the empty end, as the bar fills.
    const QImage &Start() const;
    const QImage &End() const;

    // What the pictures were painted for; the value left out.
    struct Look {
        QSize size;
        QPoint at; // in the window
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QFont font;
        int minimum = 0;
        int maximum = 0;
        bool operator==(const Look &) const = default;
    };
    std::optional<Look> look_;
    QImage full_;
    QImage empty_;
    std::map<Key, ColumnBand> pictures_;
};

} // namespace pelmora
