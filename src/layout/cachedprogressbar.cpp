#include "layout/cachedprogressbar.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace pelmora {

namespace {

bool SameColumn(const QImage &a, const QImage &b, int x)
{
    for (int y = 0; y < a.height(); ++y) {
        if (reinterpret_cast<const QRgb *>(a.constScanLine(y))[x] !=
            reinterpret_cast<const QRgb *>(b.constScanLine(y))[x])
            return false;
    }
    return true;
}

// How many columns from the left (or from the right) `image` shares with `with`.
int SharedFromLeft(const QImage &image, const QImage &with)
{
    int x = 0;
    while (x < image.width() && SameColumn(image, with, x))
        ++x;
    return x;
}

int SharedFromRight(const QImage &image, const QImage &with)
{
    int n = 0;
    while (n < image.width() && SameColumn(image, with, image.width() - 1 - n))
        ++n;
    return n;
}

} // namespace

CachedProgressBar::CachedProgressBar(QWidget *parent) : QProgressBar(parent)
{
    // QProgressBar repaints by itself only when it judges that its own
    // painting would change; this bar paints differently, so any new value
    // is shown.
    connect(this, &QProgressBar::valueChanged, this, [this] { update(); });
}

std::optional<CachedProgressBar::Key> CachedProgressBar::KeyOf(const QStyleOptionProgressBar &o) const
{
    const QBrush background = palette().brush(backgroundRole());
    const bool plain = qstrcmp(style()->metaObject()->className(), "QFusionStyle") == 0 &&
                       o.state.testFlag(QStyle::State_Horizontal) && !o.textVisible &&
                       !o.invertedAppearance && autoFillBackground() &&
                       background.style() == Qt::SolidPattern && background.isOpaque() &&
                       devicePixelRatio() == 1 && !o.rect.isEmpty();
    if (!plain || o.maximum <= o.minimum || o.progress < o.minimum || o.progress > o.maximum)
        return std::nullopt;
    const qint64 steps = qint64(o.maximum) - o.minimum;
    const qint64 filled = (qint64(o.progress) - o.minimum) * o.rect.width() / steps;
    return Key{.filled = int(filled), .empty = o.progress == o.minimum, .full = o.progress == o.maximum};
}

void CachedProgressBar::KeepFor(const QStyleOptionProgressBar &o)
{
    const Look look{.size = o.rect.size(),
                    .state = o.state,
                    .direction = o.direction,
                    .palette = qint64(o.palette.cacheKey()),
                    .font = font().key(),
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
    QImage image(option.rect.size(), QImage::Format_RGB32);
    QPainter p(&image);
    // What a widget's own painter starts with, on its filled background.
    p.fillRect(image.rect(), palette().brush(backgroundRole()));
    p.setPen(QPen(palette().brush(foregroundRole()), 1));
    p.setBackground(palette().brush(backgroundRole()));
    p.setFont(font());
    style()->drawControl(QStyle::CE_ProgressBar, &option, &p, this);
    return image;
}

CachedProgressBar::Picture CachedProgressBar::Split(const QImage &image) const
{
    Picture picture;
    const int fromFull = SharedFromLeft(image, full_), fromEmpty = SharedFromLeft(image, empty_);
    picture.leftFrom = fromFull >= fromEmpty ? &full_ : &empty_;
    picture.left = std::max(fromFull, fromEmpty);
    const int toFull = SharedFromRight(image, full_), toEmpty = SharedFromRight(image, empty_);
    picture.rightFrom = toEmpty >= toFull ? &empty_ : &full_;
    picture.right = std::max(picture.left, image.width() - std::max(toFull, toEmpty));
    if (picture.right > picture.left)
        picture.band = image.copy(picture.left, 0, picture.right - picture.left, image.height());
    return picture;
}

void CachedProgressBar::paintEvent(QPaintEvent *event)
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const std::optional<Key> key = KeyOf(option);
    if (!key) {
        QProgressBar::paintEvent(event);
        return;
    }
    KeepFor(option);
    auto found = pictures_.find(*key);
    if (found == pictures_.end())
        found = pictures_.emplace(*key, Split(Paint(option, option.progress))).first;
    const Picture &picture = found->second;
    QPainter p(this);
    const int height = option.rect.height();
    p.drawImage(QPoint(0, 0), *picture.leftFrom, QRect(0, 0, picture.left, height));
    if (!picture.band.isNull())
        p.drawImage(QPoint(picture.left, 0), picture.band);
    p.drawImage(QPoint(picture.right, 0), *picture.rightFrom,
                QRect(picture.right, 0, option.rect.width() - picture.right, height));
}

} // namespace pelmora
