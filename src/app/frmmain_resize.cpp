// The main window's resize handler.

#include "app/frmmain.h"
#include "app/mainforminventory.h"
#include "layout/formbuilder.h"
#include "layout/mainresize.h"

namespace pelmora {

namespace {

UnitRect ToUnit(const QRectF &r)
{
    return {float(r.left()), float(r.top()), float(r.width()), float(r.height())};
}

QRectF FromUnit(const UnitRect &r)
{
    return QRectF(r.left, r.top, r.width, r.height);
}

} // namespace

void frmMain::Form_Resize()
{
    if (!layout_ || !centralWidget())
        return;
    c.Picture1->update();

    // The controls' place follows the client area (the status bar's strip
    // included, as in the design); the handler's rules follow the outer size.
    const QSizeF client(centralWidget()->width() * kUnitsPerPixel,
                        (centralWidget()->height() + sbStatusBar->height()) * kUnitsPerPixel);
    layout_->Scale(client);

    ProportionalLayout &l = *layout_;
    MainResizeInput in;
    in.W = float(frameGeometry().width() * kUnitsPerPixel);
    in.H = float(frameGeometry().height() * kUnitsPerPixel);
    in.image1 = ToUnit(l.Units(c.Image1));
    in.picture1 = ToUnit(l.Units(c.Picture1));
    in.label25 = ToUnit(l.Units(c.Label25));
    in.label26 = ToUnit(l.Units(c.Label26));
    in.label27 = ToUnit(l.Units(c.Label27));
    in.label5 = ToUnit(l.Units(c.Label5));
    in.progress = ToUnit(l.Units(c.PictureProgress));
    in.amount = ToUnit(l.Units(c.PictureAmount));
    if (in.W <= 0 || in.H <= 0)
        return;

    const MainResizeOutput out = ComputeMainResize(in);
    l.SetUnits(c.Image1, FromUnit(out.image1));
    l.SetUnits(c.Picture1, FromUnit(out.picture1));
    l.SetUnits(c.Label25, FromUnit(out.label25));
    l.SetUnits(c.Label26, FromUnit(out.label26));
    l.SetUnits(c.Label27, FromUnit(out.label27));
    l.SetUnits(c.Label5, FromUnit(out.label5));
    l.SetUnits(c.PictureProgress, FromUnit(out.progress));
    l.SetUnits(c.PictureAmount, FromUnit(out.amount));
    l.Apply();
}

} // namespace pelmora
