#pragma once
// Keeps a window's controls in proportion to the window: every control
// built from a ControlRow remembers its design rectangle (form units), and
// Scale() recomputes all rectangles and font sizes for a new client size.
// Geometry is held in form units as single-precision numbers, so that a
// window-specific handler can adjust a few controls before Apply() turns
// everything into pixels.

#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

namespace pelmora {

class ProportionalLayout {
public:
    // Takes the controls of `form` that carry a design rectangle;
    // `designUnits`: the client size the rectangles were made for.
    ProportionalLayout(QWidget *form, QSizeF designUnits);

    // Scales every control to a client area of `clientUnits`.
    void Scale(QSizeF clientUnits);

    QRectF Units(const QWidget *w) const { return units_.value(w); }
    void SetUnits(const QWidget *w, const QRectF &r) { units_[w] = r; }

    // Moves and sizes the widgets to their rectangles, rounded to pixels.
    void Apply();

private:
    QSizeF design_;
    QList<QWidget *> controls_;
    QHash<const QWidget *, QRectF> units_;
};

} // namespace pelmora
