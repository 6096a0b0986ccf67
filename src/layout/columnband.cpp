#include "layout/columnband.h"

#include <QPainter>
#include <QWidget>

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

} // namespace

ColumnBand SplitColumns(const QImage &picture, const QImage &left, const QImage &right)
{
    const int width = picture.width();
    ColumnBand b;
    while (b.left < width && SameColumn(picture, left, b.left))
        ++b.left;
    b.right = width;
    while (b.right > b.left && SameColumn(picture, right, b.right - 1))
        --b.right;
    if (b.right > b.left)
        b.band = picture.copy(b.left, 0, b.right - b.left, picture.height());
    return b;
}

void DrawColumns(QPainter &painter, const ColumnBand &b, const QImage &left, const QImage &right)
{
    const int height = left.height();
    if (b.left > 0)
        painter.drawImage(QPoint(0, 0), left, QRect(0, 0, b.left, height));
    if (!b.band.isNull())
        painter.drawImage(QPoint(b.left, 0), b.band);
    if (b.right < right.width())
        painter.drawImage(QPoint(b.right, 0), right, QRect(b.right, 0, right.width() - b.right, height));
}

void PaintsEveryPixel(QWidget &widget, bool every)
{
    if (widget.testAttribute(Qt::WA_OpaquePaintEvent) == every)
        return;
    widget.setAttribute(Qt::WA_OpaquePaintEvent, every);
    if (every)
        return;
    if (widget.autoFillBackground()) {
        QPainter p(&widget);
        p.fillRect(widget.rect(), widget.palette().brush(widget.backgroundRole()));
    } else {
        // What lies beneath was not painted either.
        widget.update();
    }
}

} // namespace pelmora
