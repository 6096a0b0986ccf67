#include "app/mainforminventory.h"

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

// Columns: name, kind, containing frame, caption, left, top, width, height
// (form units), text colour, background, point size, bold, alignment,
// border, visible at start, word wrap. Frames come before what they hold;
// later rows lie above earlier ones.
const std::vector<ControlSpec> &MainFormControls()
{
    static const std::vector<ControlSpec> specs = {
        {QStringLiteral("Frame1"), ControlKind::Frame, QString(), QString(), 120, 7620, 4590, 690, QColor(), QColor(), 9.75, 1, Align::Left, false, true, false},
        {QStringLiteral("btnEject"), ControlKind::Button, QStringLiteral("Frame1"), QStringLiteral("&Eject"), 150, 240, 960, 345, QColor(), QColor(), 8.25, 0, Align::Left, false, true, false},
        {QStringLiteral("btnExit"), ControlKind::Button, QStringLiteral("Frame1"), QStringLiteral("E&xit"), 1230, 240, 960, 345, QColor(), QColor(), 8.25, 0, Align::Left, false, true, false},
        {QStringLiteral("btnAbout"), ControlKind::Button, QStringLiteral("Frame1"), QStringLiteral("&About..."), 2295, 240, 960, 345, QColor(), QColor(), 8.25, 0, Align::Left, false, true, false},
        {QStringLiteral("btnSetup"), ControlKind::Button, QStringLiteral("Frame1"), QStringLiteral("&Setup..."), 3420, 240, 960, 345, QColor(), QColor(), 8.25, 0, Align::Left, false, true, false},
        {QStringLiteral("Label1"), ControlKind::Label, QString(), QStringLiteral("Magnetic Stripe Data"), 120, 120, 2775, 375, kWhite, kBlue, 12, 1, Align::Left, true, true, false},
        {QStringLiteral("Label2"), ControlKind::Label, QString(), QStringLiteral("Magnetic Read Status "), 120, 720, 2055, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label3"), ControlKind::Label, QString(), QString(), 2175, 720, 4440, 255, kDarkGreen, kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label22"), ControlKind::Label, QString(), QStringLiteral("Magnetic Format "), 120, 960, 2055, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label23"), ControlKind::Label, QString(), QString(), 2175, 990, 4440, 255, kBlack, kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("btnEncode"), ControlKind::Button, QString(), QStringLiteral(" E&ncode Fixed Data "), 6840, 720, 1920, 525, QColor(), QColor(), 0, -1, Align::Left, false, false, false},
        {QStringLiteral("Image1"), ControlKind::Picture, QString(), QString(), 9600, 210, 2035, 280, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("Label4"), ControlKind::Label, QString(), QStringLiteral("Track1 Data"), 120, 1335, 1245, 255, kBlack, kLightGrey, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack1_L1"), ControlKind::Label, QString(), QString(), 120, 1590, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack1_L2"), ControlKind::Label, QString(), QString(), 120, 1890, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("Label7"), ControlKind::Label, QString(), QStringLiteral("Track 2 Data"), 120, 2280, 1245, 255, kBlack, kLightGrey, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack2_L1"), ControlKind::Label, QString(), QString(), 120, 2535, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack2_L2"), ControlKind::Label, QString(), QString(), 120, 2835, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("Label10"), ControlKind::Label, QString(), QStringLiteral("Track 3 Data"), 120, 3210, 1245, 255, kBlack, kLightGrey, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack3_L1"), ControlKind::Label, QString(), QString(), 120, 3465, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("lblTrack3_L2"), ControlKind::Label, QString(), QString(), 120, 3765, 11655, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("Label24"), ControlKind::Label, QString(), QString(), 0, 4170, 12015, 75, QColor(), kBlack, 0, -1, Align::Left, false, true, false},
        {QStringLiteral("Label13"), ControlKind::Label, QString(), QStringLiteral("Smart Card Data"), 120, 4425, 2325, 375, kWhite, kBlue, 12, 1, Align::Left, true, true, false},
        {QStringLiteral("Label18"), ControlKind::Label, QString(), QStringLiteral("Smart Card Type "), 120, 4905, 1935, 255, QColor(), kLightGrey, 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label19"), ControlKind::Label, QString(), QString(), 2055, 4905, 2655, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label14"), ControlKind::Label, QString(), QStringLiteral("Smart Card Status "), 120, 5145, 1935, 255, QColor(), kLightGrey, 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label15"), ControlKind::Label, QString(), QString(), 2055, 5145, 2655, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label21"), ControlKind::Label, QString(), QStringLiteral("Smart Card ATR "), 120, 5520, 1935, 255, QColor(), QColor(), 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label20"), ControlKind::Label, QString(), QString(), 120, 5760, 9255, 300, kYellow, kNavy, 9.75, 1, Align::Left, true, true, false},
        {QStringLiteral("Frame2"), ControlKind::Frame, QString(), QStringLiteral("On Board"), 4920, 4320, 1335, 1215, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnUser0"), ControlKind::Button, QStringLiteral("Frame2"), QStringLiteral("Smart Card"), 120, 240, 1095, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM1"), ControlKind::Button, QStringLiteral("Frame2"), QStringLiteral("SAM 1"), 120, 720, 1095, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("Frame3"), ControlKind::Frame, QString(), QStringLiteral("SAM Ranch"), 6360, 4320, 3015, 1215, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM2"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 2"), 120, 240, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM3"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 3"), 1080, 240, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM4"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 4"), 2040, 240, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM5"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 5"), 120, 720, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM6"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 6"), 1080, 720, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("btnSAM7"), ControlKind::Button, QStringLiteral("Frame3"), QStringLiteral("SAM 7"), 2040, 720, 855, 375, QColor(), QColor(), 0, -1, Align::Left, false, true, false},
        {QStringLiteral("Label28"), ControlKind::Label, QString(), QStringLiteral("TS "), 120, 6165, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label34"), ControlKind::Label, QString(), QString(), 720, 6165, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label40"), ControlKind::Label, QString(), QStringLiteral("TA2 "), 1200, 6165, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label45"), ControlKind::Label, QString(), QString(), 1800, 6165, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label60"), ControlKind::Label, QString(), QStringLiteral("CWI "), 2280, 6165, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label68"), ControlKind::Label, QString(), QString(), 2880, 6165, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label52"), ControlKind::Label, QString(), QStringLiteral("Hist Bytes "), 3720, 6165, 1215, 255, QColor(), kLightGrey, 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label53"), ControlKind::Label, QString(), QString(), 4920, 6165, 4455, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label29"), ControlKind::Label, QString(), QStringLiteral("T0 "), 120, 6405, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label35"), ControlKind::Label, QString(), QString(), 720, 6405, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label41"), ControlKind::Label, QString(), QStringLiteral("TB2 "), 1200, 6405, 615, 255, QColor(), kLightGrey, 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label46"), ControlKind::Label, QString(), QString(), 1800, 6405, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label61"), ControlKind::Label, QString(), QStringLiteral("BWI "), 2280, 6405, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label69"), ControlKind::Label, QString(), QString(), 2880, 6405, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label54"), ControlKind::Label, QString(), QStringLiteral("Convention "), 3720, 6405, 1215, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label55"), ControlKind::Label, QString(), QString(), 4920, 6405, 1935, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label30"), ControlKind::Label, QString(), QStringLiteral("TA1 "), 120, 6645, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label36"), ControlKind::Label, QString(), QString(), 720, 6645, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label42"), ControlKind::Label, QString(), QStringLiteral("TC2 "), 1200, 6645, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label47"), ControlKind::Label, QString(), QString(), 1800, 6645, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label63"), ControlKind::Label, QString(), QStringLiteral("FI "), 2280, 6645, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label70"), ControlKind::Label, QString(), QString(), 2880, 6645, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label56"), ControlKind::Label, QString(), QStringLiteral("Protocols"), 3720, 6645, 1215, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label57"), ControlKind::Label, QString(), QString(), 4920, 6645, 1935, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label31"), ControlKind::Label, QString(), QStringLiteral("TB1 "), 120, 6885, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label37"), ControlKind::Label, QString(), QString(), 720, 6885, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label43"), ControlKind::Label, QString(), QStringLiteral("TD2 "), 1200, 6885, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label48"), ControlKind::Label, QString(), QString(), 1800, 6885, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label64"), ControlKind::Label, QString(), QStringLiteral("DI "), 2280, 6885, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label71"), ControlKind::Label, QString(), QString(), 2880, 6885, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label58"), ControlKind::Label, QString(), QStringLiteral("Voltage "), 3720, 6885, 1215, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label59"), ControlKind::Label, QString(), QString(), 4920, 6885, 1935, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label32"), ControlKind::Label, QString(), QStringLiteral("TC1 "), 120, 7125, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label38"), ControlKind::Label, QString(), QString(), 720, 7125, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label44"), ControlKind::Label, QString(), QStringLiteral("TCK "), 1200, 7125, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label49"), ControlKind::Label, QString(), QString(), 1800, 7125, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label65"), ControlKind::Label, QString(), QStringLiteral("N "), 2280, 7125, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label72"), ControlKind::Label, QString(), QString(), 2880, 7125, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label62"), ControlKind::Label, QString(), QStringLiteral("EDC "), 3720, 7125, 1215, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label74"), ControlKind::Label, QString(), QString(), 4920, 7125, 1935, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label33"), ControlKind::Label, QString(), QStringLiteral("TD1 "), 120, 7365, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label39"), ControlKind::Label, QString(), QString(), 720, 7365, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label50"), ControlKind::Label, QString(), QStringLiteral("HLen"), 1200, 7365, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label51"), ControlKind::Label, QString(), QString(), 1800, 7365, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label66"), ControlKind::Label, QString(), QStringLiteral("WI "), 2280, 7365, 615, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label73"), ControlKind::Label, QString(), QString(), 2880, 7365, 375, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label67"), ControlKind::Label, QString(), QStringLiteral("Data Rate "), 3720, 7365, 1215, 255, QColor(), QColor(), 0, -1, Align::Right, true, true, false},
        {QStringLiteral("Label75"), ControlKind::Label, QString(), QString(), 4920, 7365, 1935, 255, QColor(), kWhite, 0, -1, Align::Left, true, true, false},
        {QStringLiteral("Label25"), ControlKind::Label, QString(), QStringLiteral("CardHolder"), 9720, 4425, 2055, 375, kWhite, kBlue, 12, 1, Align::Center, true, false, false},
        {QStringLiteral("Picture1"), ControlKind::Picture, QString(), QString(), 9720, 4800, 2055, 2295, QColor(), QColor(), 0, -1, Align::Left, true, false, false},
        {QStringLiteral("Label5"), ControlKind::Label, QString(), QStringLiteral("Reading Picture"), 9720, 5040, 2055, 375, kRed, QColor(), 12, 1, Align::Center, true, false, false},
        {QStringLiteral("PictureProgress"), ControlKind::Progress, QString(), QString(), 9720, 5520, 2055, 255, QColor(), QColor(), 0, -1, Align::Left, false, false, false},
        {QStringLiteral("PictureAmount"), ControlKind::Label, QString(), QStringLiteral("0.0 K"), 9720, 5880, 2055, 375, QColor(), QColor(), 12, 1, Align::Center, true, false, false},
        {QStringLiteral("Label26"), ControlKind::Label, QString(), QStringLiteral("Marabel Quillon"), 9720, 7095, 2055, 615, kYellow, kNavy, 9.75, 1, Align::Center, true, false, true},
        {QStringLiteral("Label27"), ControlKind::Label, QString(), QStringLiteral("Tobrin"), 9720, 7710, 2055, 390, kYellow, kNavy, 9.75, 1, Align::Center, true, false, true},
    };
    return specs;
}
