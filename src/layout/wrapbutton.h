#pragma once
// A push button whose caption wraps onto more lines, word by word and
// centred, when one line does not fit, as the command buttons of the old
// Windows toolkit do. A caption that fits no way at the button's font is
// drawn smaller rather than clipped.

#include <QPushButton>

namespace pelmora {

class WrapButton final : public QPushButton {
    Q_OBJECT
public:
    WrapButton(const QString &text, QWidget *parent = nullptr) : QPushButton(text, parent) {}

    // Where the caption is drawn, and the box its wrapped lines take there.
    QRect CaptionRect() const;
    QRect WrappedTextRect() const;
    // The font the caption is drawn with: the button's, or smaller where
    // the wrapped text would not fit.
    QFont CaptionFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pelmora
