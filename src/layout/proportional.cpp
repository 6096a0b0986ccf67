#include "layout/proportional.h"

#include "layout/formbuilder.h"

#include <QFont>
#include <algorithm>

namespace pelmora {

ProportionalLayout::ProportionalLayout(QWidget *form, QSizeF designUnits) : design_(designUnits)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->property("designRect").isValid())
            continue;
        controls_ << w;
        units_[w] = QRectF(w->property("designRect").toRect());
    }
}

void ProportionalLayout::Scale(QSizeF clientUnits)
{
    const double sx = clientUnits.width() / design_.width();
    const double sy = clientUnits.height() / design_.height();
    // Text grows with the smaller factor so that it still fits its box.
    const double fontScale = std::max(0.1, std::min(sx, sy));
    for (QWidget *w : std::as_const(controls_)) {
        const QRectF d(w->property("designRect").toRect());
        units_[w] = QRectF(d.left() * sx, d.top() * sy, d.width() * sx, d.height() * sy);
        const double pt = w->property("designPointSize").toDouble();
        if (pt > 0) {
            QFont f = w->font();
            f.setPointSizeF(std::max(1.0, pt * fontScale));
            w->setFont(f);
        }
    }
}

void ProportionalLayout::Apply()
{
    for (QWidget *w : std::as_const(controls_)) {
        const QRectF u = units_.value(w);
        // Round the edges, not the sizes, so neighbours stay flush.
        const int l = UnitsToPixels(u.left());
        const int t = UnitsToPixels(u.top());
        const int r = UnitsToPixels(u.left() + u.width());
        const int b = UnitsToPixels(u.top() + u.height());
        w->setGeometry(l, t, std::max(1, r - l), std::max(1, b - t));
    }
}

} // namespace pelmora
