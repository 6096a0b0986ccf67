#include "layout/cachedprogressbar.h"

#include <QPainter>
#include <QStyle>

namespace pelmora {

CachedProgressBar::CachedProgressBar(QWidget *parent) : QProgressBar(parent)
{
    // QProgressBar repaints by itself only when it judges that its own
    // painting would change; this bar paints differently, so any new value
    // is shown.
    connect(this, &QProgressBar::valueChanged, this, [this] { update(); });
}

void CachedProgressBar::initStyleOption(QStyleOptionProgressBar *option) const
{
    if (!option || isTextVisible()) {
        QProgressBar::initStyleOption(option);
        return;
    }
    option->initFrom(this);
    if (orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
    option->minimum = minimum();
    option->maximum = maximum();
    option->progress = value();
    option->textAlignment = alignment();
    option->textVisible = false;
    option->invertedAppearance = invertedAppearance();
    option->bottomToTop = textDirection() == QProgressBar::BottomToTop;
}

std::optional<CachedProgressBar::Key> CachedProgressBar::KeyOf(const QStyleOptionProgressBar &o) const
{
    const QBrush background = palette().brush(backgroundRole());
    const bool plain = qstrcmp(style()->metaObject()->className(), "QFusionStyle") == 0 &&
                       o.state.testFlag(QStyle::State_Horizontal) && !o.textVisible &&
                       !o.invertedAppearance && autoFillBackground() &&
                       background.style() == Qt::SolidPattern && background.isOpaque() &&
                       devicePixelRatio() == 1 && !o.rect.isEmpty();
    // Pictures are painted at the bar's place in its window (see Paint),
    // which must not lie above or left of the window's corner.
    const QPoint at = mapTo(window(), QPoint());
    if (!plain || at.x() < 0 || at.y() < 0 || o.maximum <= o.minimum || o.progress < o.minimum ||
        o.progress > o.maximum)
        return std::nullopt;
    const qint64 steps = qint64(o.maximum) - o.minimum;
    const qint64 filled = (qint64(o.progress) - o.minimum) * o.rect.width() / steps;
    return Key{.filled = int(filled), .empty = o.progress == o.minimum, .full = o.progress == o.maximum};
}

void CachedProgressBar::KeepFor(const QStyleOptionProgressBar &o)
{
    const Look look{.size = o.rect.size(),
                    .at = mapTo(window(), QPoint()),
                    .state = o.state,
                    .direction = o.direction,
                    .palette = qint64(o.palette.cacheKey()),
                    .font = font(),
                    .minimum = o.minimum,
                    .maximum = o.maximum};
    if (look_ == look)
        return;
    look_ = look;
    pictures_.clear();
    full_ = Paint(o, o.maximum);
    empty_ = Paint(o, o.minimum);
}

QImage CachedProgressBar::Paint(QStyleOptionProgressBar option, int progress) const
{
    option.progress = progress;
    // Painted where the bar sits in its window: the style's gradients come
    // out a shade apart in some rows when painted elsewhere.
    const QPoint at = mapTo(window(), QPoint());
    QImage canvas(at.x() + width(), at.y() + height(), QImage::Format_RGB32);
    QPainter p(&canvas);
    p.translate(at);
    p.setClipRect(rect());
    // What a widget's own painter starts with, on its filled background.
    p.fillRect(rect(), palette().brush(backgroundRole()));
    p.setPen(QPen(palette().brush(foregroundRole()), 1));
    p.setBackground(palette().brush(backgroundRole()));
    p.setFont(font());
    style()->drawControl(QStyle::CE_ProgressBar, &option, &p, this);
    p.end();
    return canvas.copy(QRect(at, size()));
}

const QImage &CachedProgressBar::Start() const
{
    return layoutDirection() == Qt::RightToLeft ? empty_ : full_;
}

const QImage &CachedProgressBar::End() const
{
    return layoutDirection() == Qt::RightToLeft ? full_ : empty_;
}

void CachedProgressBar::paintEvent(QPaintEvent *event)
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const std::optional<Key> key = KeyOf(option);
    PaintsEveryPixel(*this, key.has_value());
    if (!key) {
        QProgressBar::paintEvent(event);
        return;
    }
    KeepFor(option);
    auto found = pictures_.find(*key);
    if (found == pictures_.end())
        found = pictures_.emplace(*key, SplitColumns(Paint(option, option.progress), Start(), End())).first;
    QPainter p(this);
    DrawColumns(p, found->second, Start(), End());
}

} // namespace pelmora
