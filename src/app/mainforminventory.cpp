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

// The looks the window's controls share. Every label but the bar between
// the areas has a border.
const Look kHeading{.fg = kWhite, .bg = kBlue, .pointSize = 12, .bold = 1, .border = true};
// A caption names the value to its right; a track's, the lines below it.
const Look kCaption{.align = Align::Right, .border = true};
const Look kTrackCaption{.fg = kBlack, .bg = kLightGrey, .border = true};
const Look kValue{.bg = kWhite, .border = true};
// Card data shown large: the tracks, the ATR and the cardholder's name.
const Look kDataLine{.fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true};
// The command frame's buttons.
const Look kCommand{.pointSize = 8.25, .bold = 0};
// What the cardholder panel says while the photo is read.
const Look kPanelNote{.pointSize = 12, .bold = 1, .align = Align::Center, .border = true};

// The answer-to-reset grid: six rows 240 apart, each of four groups of a
// caption and the value to its right.
struct AtrGroup {
    int captionLeft, captionWidth, valueLeft, valueWidth;
};
constexpr AtrGroup kAtrGroups[] = {
    {120, 615, 720, 375},
    {1200, 615, 1800, 375},
    {2280, 615, 2880, 375},
    {3720, 1215, 4920, 1935},
};
constexpr int kAtrTop = 6165;
constexpr int kAtrRowStep = 240;
constexpr int kAtrRowHeight = 255;

constexpr UnitBox AtrCaptionBox(int group, int row)
{
    const AtrGroup &g = kAtrGroups[group - 1];
    return {g.captionLeft, kAtrTop + (row - 1) * kAtrRowStep, g.captionWidth, kAtrRowHeight};
}

// `width` 0: the group's width.
constexpr UnitBox AtrValueBox(int group, int row, int width = 0)
{
    const AtrGroup &g = kAtrGroups[group - 1];
    return {g.valueLeft, kAtrTop + (row - 1) * kAtrRowStep, width ? width : g.valueWidth, kAtrRowHeight};
}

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
