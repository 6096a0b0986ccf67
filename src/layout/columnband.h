#pragma once
// Pictures of one control that differ only in a run of columns, such as a
// progress bar at two values or a centred counter at two texts, kept as
// that run alone. What lies left and right of it is taken from reference
// pictures of the same control.

#include <QImage>

class QPainter;
class QWidget;

namespace pelmora {

struct ColumnBand {
    int left = 0;  // columns [0, left) are those of the left reference
    int right = 0; // columns [right, width) are those of the right reference
    QImage band;   // columns [left, right) of the picture itself
};

// `picture` and both references must have the same size and format.
ColumnBand SplitColumns(const QImage &picture, const QImage &left, const QImage &right);

// Draws the picture `band` was split from at (0, 0).
void DrawColumns(QPainter &painter, const ColumnBand &band, const QImage &left, const QImage &right);

// Called first in a paint event: whether this paint covers every pixel
// of `widget` from kept pictures. Such paints need nothing painted beneath
// them. When one cannot (its look has changed), the background left out
// of this paint is filled here, and beneath the next paints again.
void PaintsEveryPixel(QWidget &widget, bool every);

} // namespace pelmora
