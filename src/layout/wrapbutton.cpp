#include "layout/wrapbutton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <vector>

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

namespace {

// Every setPalette() gives the button's palette a new cache key, even with
// the colours it had before, and the style keys the pictures it keeps of a
// bevel on that key: a button that changes colour with each card (Encode)
// would leave new pictures behind each time. Painting with one kept palette
// for each set of colours makes a look that comes again reuse its picture.
const QPalette &KeptPalette(const QPalette &palette)
{
    static std::vector<QPalette> kept;
    for (const QPalette &k : kept)
        if (k == palette)
            return k;
    // A handful of looks in practice; a bound all the same.
    if (kept.size() >= 32)
        kept.erase(kept.begin());
    kept.push_back(palette);
    return kept.back();
}

} // namespace

void WrapButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.palette = KeptPalette(option.palette);
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    p.setFont(CaptionFont());
    p.drawItemText(CaptionRect(), kTextFlags, option.palette, isEnabled(), text(), QPalette::ButtonText);
}

} // namespace pelmora
