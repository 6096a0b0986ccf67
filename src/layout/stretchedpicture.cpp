#include "layout/stretchedpicture.h"

#include <QPixmap>

namespace pelmora {

StretchedPicture::StretchedPicture(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
}

void StretchedPicture::SetSource(std::function<QImage()> source)
{
    source_ = std::move(source);
    // The picture made here already fills the label, drawn as it is.
    setScaledContents(false);
    Stretch();
}

void StretchedPicture::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Stretch();
}

void StretchedPicture::Stretch()
{
    if (!source_)
        return;
    const QSize size = contentsRect().size() * devicePixelRatio();
    if (size.isEmpty()) {
        clear();
        return;
    }
    // Scaled as QLabel scales its contents, so it looks the same.
    QPixmap stretched =
        QPixmap::fromImage(source_().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    stretched.setDevicePixelRatio(devicePixelRatio());
    setPixmap(stretched);
}

} // namespace pelmora
