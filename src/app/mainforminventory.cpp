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

// Frames come before what they hold; later rows lie above earlier ones.
const std::vector<ControlRow> &MainFormControls()
{
    using K = ControlKind;
    static const std::vector<ControlRow> rows = {
        {.name = "Frame1", .kind = K::Frame, .rect = {120, 7620, 4590, 690}, .pointSize = 9.75, .bold = 1},
        {.name = "btnEject", .kind = K::Button, .parent = "Frame1", .caption = "&Eject", .rect = {150, 240, 960, 345}, .pointSize = 8.25, .bold = 0},
        {.name = "btnExit", .kind = K::Button, .parent = "Frame1", .caption = "E&xit", .rect = {1230, 240, 960, 345}, .pointSize = 8.25, .bold = 0},
        {.name = "btnAbout", .kind = K::Button, .parent = "Frame1", .caption = "&About...", .rect = {2295, 240, 960, 345}, .pointSize = 8.25, .bold = 0},
        {.name = "btnSetup", .kind = K::Button, .parent = "Frame1", .caption = "&Setup...", .rect = {3420, 240, 960, 345}, .pointSize = 8.25, .bold = 0},
        {.name = "Label1", .kind = K::Label, .caption = "Magnetic Stripe Data", .rect = {120, 120, 2775, 375}, .fg = kWhite, .bg = kBlue, .pointSize = 12, .bold = 1, .border = true},
        {.name = "Label2", .kind = K::Label, .caption = "Magnetic Read Status ", .rect = {120, 720, 2055, 255}, .align = Align::Right, .border = true},
        {.name = "Label3", .kind = K::Label, .rect = {2175, 720, 4440, 255}, .fg = kDarkGreen, .bg = kWhite, .border = true},
        {.name = "Label22", .kind = K::Label, .caption = "Magnetic Format ", .rect = {120, 960, 2055, 255}, .align = Align::Right, .border = true},
        {.name = "Label23", .kind = K::Label, .rect = {2175, 990, 4440, 255}, .fg = kBlack, .bg = kWhite, .border = true},
        {.name = "btnEncode", .kind = K::Button, .caption = " E&ncode Fixed Data ", .rect = {6840, 720, 1920, 525}, .visible = false},
        {.name = "Image1", .kind = K::Picture, .rect = {9600, 210, 2035, 280}},
        {.name = "Label4", .kind = K::Label, .caption = "Track1 Data", .rect = {120, 1335, 1245, 255}, .fg = kBlack, .bg = kLightGrey, .border = true},
        {.name = "lblTrack1_L1", .kind = K::Label, .rect = {120, 1590, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "lblTrack1_L2", .kind = K::Label, .rect = {120, 1890, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "Label7", .kind = K::Label, .caption = "Track 2 Data", .rect = {120, 2280, 1245, 255}, .fg = kBlack, .bg = kLightGrey, .border = true},
        {.name = "lblTrack2_L1", .kind = K::Label, .rect = {120, 2535, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "lblTrack2_L2", .kind = K::Label, .rect = {120, 2835, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "Label10", .kind = K::Label, .caption = "Track 3 Data", .rect = {120, 3210, 1245, 255}, .fg = kBlack, .bg = kLightGrey, .border = true},
        {.name = "lblTrack3_L1", .kind = K::Label, .rect = {120, 3465, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "lblTrack3_L2", .kind = K::Label, .rect = {120, 3765, 11655, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "Label24", .kind = K::Label, .rect = {0, 4170, 12015, 75}, .bg = kBlack},
        {.name = "Label13", .kind = K::Label, .caption = "Smart Card Data", .rect = {120, 4425, 2325, 375}, .fg = kWhite, .bg = kBlue, .pointSize = 12, .bold = 1, .border = true},
        {.name = "Label18", .kind = K::Label, .caption = "Smart Card Type ", .rect = {120, 4905, 1935, 255}, .bg = kLightGrey, .align = Align::Right, .border = true},
        {.name = "Label19", .kind = K::Label, .rect = {2055, 4905, 2655, 255}, .bg = kWhite, .border = true},
        {.name = "Label14", .kind = K::Label, .caption = "Smart Card Status ", .rect = {120, 5145, 1935, 255}, .bg = kLightGrey, .align = Align::Right, .border = true},
        {.name = "Label15", .kind = K::Label, .rect = {2055, 5145, 2655, 255}, .bg = kWhite, .border = true},
        {.name = "Label21", .kind = K::Label, .caption = "Smart Card ATR ", .rect = {120, 5520, 1935, 255}, .border = true},
        {.name = "Label20", .kind = K::Label, .rect = {120, 5760, 9255, 300}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .border = true},
        {.name = "Frame2", .kind = K::Frame, .caption = "On Board", .rect = {4920, 4320, 1335, 1215}},
        {.name = "btnUser0", .kind = K::Button, .parent = "Frame2", .caption = "Smart Card", .rect = {120, 240, 1095, 375}},
        {.name = "btnSAM1", .kind = K::Button, .parent = "Frame2", .caption = "SAM 1", .rect = {120, 720, 1095, 375}},
        {.name = "Frame3", .kind = K::Frame, .caption = "SAM Ranch", .rect = {6360, 4320, 3015, 1215}},
        {.name = "btnSAM2", .kind = K::Button, .parent = "Frame3", .caption = "SAM 2", .rect = {120, 240, 855, 375}},
        {.name = "btnSAM3", .kind = K::Button, .parent = "Frame3", .caption = "SAM 3", .rect = {1080, 240, 855, 375}},
        {.name = "btnSAM4", .kind = K::Button, .parent = "Frame3", .caption = "SAM 4", .rect = {2040, 240, 855, 375}},
        {.name = "btnSAM5", .kind = K::Button, .parent = "Frame3", .caption = "SAM 5", .rect = {120, 720, 855, 375}},
        {.name = "btnSAM6", .kind = K::Button, .parent = "Frame3", .caption = "SAM 6", .rect = {1080, 720, 855, 375}},
        {.name = "btnSAM7", .kind = K::Button, .parent = "Frame3", .caption = "SAM 7", .rect = {2040, 720, 855, 375}},
        {.name = "Label28", .kind = K::Label, .caption = "TS ", .rect = {120, 6165, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label34", .kind = K::Label, .rect = {720, 6165, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label40", .kind = K::Label, .caption = "TA2 ", .rect = {1200, 6165, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label45", .kind = K::Label, .rect = {1800, 6165, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label60", .kind = K::Label, .caption = "CWI ", .rect = {2280, 6165, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label68", .kind = K::Label, .rect = {2880, 6165, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label52", .kind = K::Label, .caption = "Hist Bytes ", .rect = {3720, 6165, 1215, 255}, .bg = kLightGrey, .align = Align::Right, .border = true},
        {.name = "Label53", .kind = K::Label, .rect = {4920, 6165, 4455, 255}, .bg = kWhite, .border = true},
        {.name = "Label29", .kind = K::Label, .caption = "T0 ", .rect = {120, 6405, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label35", .kind = K::Label, .rect = {720, 6405, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label41", .kind = K::Label, .caption = "TB2 ", .rect = {1200, 6405, 615, 255}, .bg = kLightGrey, .align = Align::Right, .border = true},
        {.name = "Label46", .kind = K::Label, .rect = {1800, 6405, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label61", .kind = K::Label, .caption = "BWI ", .rect = {2280, 6405, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label69", .kind = K::Label, .rect = {2880, 6405, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label54", .kind = K::Label, .caption = "Convention ", .rect = {3720, 6405, 1215, 255}, .align = Align::Right, .border = true},
        {.name = "Label55", .kind = K::Label, .rect = {4920, 6405, 1935, 255}, .bg = kWhite, .border = true},
        {.name = "Label30", .kind = K::Label, .caption = "TA1 ", .rect = {120, 6645, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label36", .kind = K::Label, .rect = {720, 6645, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label42", .kind = K::Label, .caption = "TC2 ", .rect = {1200, 6645, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label47", .kind = K::Label, .rect = {1800, 6645, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label63", .kind = K::Label, .caption = "FI ", .rect = {2280, 6645, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label70", .kind = K::Label, .rect = {2880, 6645, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label56", .kind = K::Label, .caption = "Protocols", .rect = {3720, 6645, 1215, 255}, .align = Align::Right, .border = true},
        {.name = "Label57", .kind = K::Label, .rect = {4920, 6645, 1935, 255}, .bg = kWhite, .border = true},
        {.name = "Label31", .kind = K::Label, .caption = "TB1 ", .rect = {120, 6885, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label37", .kind = K::Label, .rect = {720, 6885, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label43", .kind = K::Label, .caption = "TD2 ", .rect = {1200, 6885, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label48", .kind = K::Label, .rect = {1800, 6885, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label64", .kind = K::Label, .caption = "DI ", .rect = {2280, 6885, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label71", .kind = K::Label, .rect = {2880, 6885, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label58", .kind = K::Label, .caption = "Voltage ", .rect = {3720, 6885, 1215, 255}, .align = Align::Right, .border = true},
        {.name = "Label59", .kind = K::Label, .rect = {4920, 6885, 1935, 255}, .bg = kWhite, .border = true},
        {.name = "Label32", .kind = K::Label, .caption = "TC1 ", .rect = {120, 7125, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label38", .kind = K::Label, .rect = {720, 7125, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label44", .kind = K::Label, .caption = "TCK ", .rect = {1200, 7125, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label49", .kind = K::Label, .rect = {1800, 7125, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label65", .kind = K::Label, .caption = "N ", .rect = {2280, 7125, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label72", .kind = K::Label, .rect = {2880, 7125, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label62", .kind = K::Label, .caption = "EDC ", .rect = {3720, 7125, 1215, 255}, .align = Align::Right, .border = true},
        {.name = "Label74", .kind = K::Label, .rect = {4920, 7125, 1935, 255}, .bg = kWhite, .border = true},
        {.name = "Label33", .kind = K::Label, .caption = "TD1 ", .rect = {120, 7365, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label39", .kind = K::Label, .rect = {720, 7365, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label50", .kind = K::Label, .caption = "HLen", .rect = {1200, 7365, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label51", .kind = K::Label, .rect = {1800, 7365, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label66", .kind = K::Label, .caption = "WI ", .rect = {2280, 7365, 615, 255}, .align = Align::Right, .border = true},
        {.name = "Label73", .kind = K::Label, .rect = {2880, 7365, 375, 255}, .bg = kWhite, .border = true},
        {.name = "Label67", .kind = K::Label, .caption = "Data Rate ", .rect = {3720, 7365, 1215, 255}, .align = Align::Right, .border = true},
        {.name = "Label75", .kind = K::Label, .rect = {4920, 7365, 1935, 255}, .bg = kWhite, .border = true},
        {.name = "Label25", .kind = K::Label, .caption = "CardHolder", .rect = {9720, 4425, 2055, 375}, .fg = kWhite, .bg = kBlue, .pointSize = 12, .bold = 1, .align = Align::Center, .border = true, .visible = false},
        {.name = "Picture1", .kind = K::Picture, .rect = {9720, 4800, 2055, 2295}, .border = true, .visible = false},
        {.name = "Label5", .kind = K::Label, .caption = "Reading Picture", .rect = {9720, 5040, 2055, 375}, .fg = kRed, .pointSize = 12, .bold = 1, .align = Align::Center, .border = true, .visible = false},
        {.name = "PictureProgress", .kind = K::Progress, .rect = {9720, 5520, 2055, 255}, .visible = false},
        {.name = "PictureAmount", .kind = K::Label, .caption = "0.0 K", .rect = {9720, 5880, 2055, 375}, .pointSize = 12, .bold = 1, .align = Align::Center, .border = true, .visible = false},
        {.name = "Label26", .kind = K::Label, .caption = "Marabel Quillon", .rect = {9720, 7095, 2055, 615}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .align = Align::Center, .border = true, .visible = false, .wordWrap = true},
        {.name = "Label27", .kind = K::Label, .caption = "Tobrin", .rect = {9720, 7710, 2055, 390}, .fg = kYellow, .bg = kNavy, .pointSize = 9.75, .bold = 1, .align = Align::Center, .border = true, .visible = false, .wordWrap = true},
    };
    return rows;
}

} // namespace pelmora
