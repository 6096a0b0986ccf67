#include "app/mainforminventory.h"

namespace pelmora {

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 192);
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);
const QColor kLightGrey(192, 192, 192);
const QColor kDarkGreen(0, 64, 0);
const QColor kRed(255, 0, 0);

} // namespace

const std::vector<ControlRow> &MainFormControls()
{
    static const std::vector<ControlRow> rows = {
#define MAIN_CONTROL(KIND, NAME, ...) {.name = QStringLiteral(#NAME), .kind = ControlKind::KIND, __VA_ARGS__},
#define MAIN_CAPTION(NAME, FIELD, ...)                                                                       \
    {.name = QStringLiteral(#NAME), .kind = ControlKind::Label, __VA_ARGS__},
#define MAIN_VALUE(NAME, FIELD, ...) {.name = QStringLiteral(#NAME), .kind = ControlKind::Label, __VA_ARGS__},
#include "app/maincontrols.def"
#undef MAIN_CONTROL
#undef MAIN_CAPTION
#undef MAIN_VALUE
    };
    return rows;
}

} // namespace pelmora
