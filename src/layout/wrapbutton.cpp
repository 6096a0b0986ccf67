#include "layout/wrapbutton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace pelmora {

namespace {

constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

QRect Wrapped(const QFont &font, const QRect &box, const QString &text)
{
    return QFontMetrics(font).boundingRect(box, kTextFlags, text);
}

bool Fits(const QRect &text, const QRect &box)
{
    return text.width() <= box.width() && text.height() <= box.height();
}

} // namespace

QRect WrapButton::CaptionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QFont WrapButton::CaptionFont() const
{
    const QRect box = CaptionRect();
    QFont f = font();
    while (f.pointSizeF() > 1.0 && !Fits(Wrapped(f, box, text()), box))
        f.setPointSizeF(std::max(1.0, f.pointSizeF() - 0.5));
    return f;
}

QRect WrapButton::WrappedTextRect() const
{
    return Wrapped(CaptionFont(), CaptionRect(), text());
}

void WrapButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    p.setFont(CaptionFont());
    p.drawItemText(CaptionRect(), kTextFlags, option.palette, isEnabled(), text(), QPalette::ButtonText);
}

} // namespace pelmora
