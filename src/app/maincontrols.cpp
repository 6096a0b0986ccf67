#include "app/maincontrols.h"

#include "layout/formbuilder.h"

namespace pelmora {

void MainControls::Bind(const QWidget *form)
{
    Frame1 = Control<QGroupBox>(form, "Frame1");
    Frame2 = Control<QGroupBox>(form, "Frame2");
    Frame3 = Control<QGroupBox>(form, "Frame3");
    btnEject = Control<QPushButton>(form, "btnEject");
    btnExit = Control<QPushButton>(form, "btnExit");
    btnAbout = Control<QPushButton>(form, "btnAbout");
    btnSetup = Control<QPushButton>(form, "btnSetup");
    btnEncode = Control<QPushButton>(form, "btnEncode");
    btnUser0 = Control<QPushButton>(form, "btnUser0");
    btnSAM1 = Control<QPushButton>(form, "btnSAM1");
    btnSAM2 = Control<QPushButton>(form, "btnSAM2");
    btnSAM3 = Control<QPushButton>(form, "btnSAM3");
    btnSAM4 = Control<QPushButton>(form, "btnSAM4");
    btnSAM5 = Control<QPushButton>(form, "btnSAM5");
    btnSAM6 = Control<QPushButton>(form, "btnSAM6");
    btnSAM7 = Control<QPushButton>(form, "btnSAM7");
    Label1 = Control<QLabel>(form, "Label1");
    Label2 = Control<QLabel>(form, "Label2");
    Label3 = Control<QLabel>(form, "Label3");
    Label22 = Control<QLabel>(form, "Label22");
    Label23 = Control<QLabel>(form, "Label23");
    Label4 = Control<QLabel>(form, "Label4");
    lblTrack1_L1 = Control<QLabel>(form, "lblTrack1_L1");
    lblTrack1_L2 = Control<QLabel>(form, "lblTrack1_L2");
    Label7 = Control<QLabel>(form, "Label7");
    lblTrack2_L1 = Control<QLabel>(form, "lblTrack2_L1");
    lblTrack2_L2 = Control<QLabel>(form, "lblTrack2_L2");
    Label10 = Control<QLabel>(form, "Label10");
    lblTrack3_L1 = Control<QLabel>(form, "lblTrack3_L1");
    lblTrack3_L2 = Control<QLabel>(form, "lblTrack3_L2");
    Label24 = Control<QLabel>(form, "Label24");
    Label13 = Control<QLabel>(form, "Label13");
    Label18 = Control<QLabel>(form, "Label18");
    Label19 = Control<QLabel>(form, "Label19");
    Label14 = Control<QLabel>(form, "Label14");
    Label15 = Control<QLabel>(form, "Label15");
    Label21 = Control<QLabel>(form, "Label21");
    Label20 = Control<QLabel>(form, "Label20");
    Label28 = Control<QLabel>(form, "Label28");
    Label34 = Control<QLabel>(form, "Label34");
    Label40 = Control<QLabel>(form, "Label40");
    Label45 = Control<QLabel>(form, "Label45");
    Label60 = Control<QLabel>(form, "Label60");
    Label68 = Control<QLabel>(form, "Label68");
    Label52 = Control<QLabel>(form, "Label52");
    Label53 = Control<QLabel>(form, "Label53");
    Label29 = Control<QLabel>(form, "Label29");
    Label35 = Control<QLabel>(form, "Label35");
    Label41 = Control<QLabel>(form, "Label41");
    Label46 = Control<QLabel>(form, "Label46");
    Label61 = Control<QLabel>(form, "Label61");
    Label69 = Control<QLabel>(form, "Label69");
    Label54 = Control<QLabel>(form, "Label54");
    Label55 = Control<QLabel>(form, "Label55");
    Label30 = Control<QLabel>(form, "Label30");
    Label36 = Control<QLabel>(form, "Label36");
    Label42 = Control<QLabel>(form, "Label42");
    Label47 = Control<QLabel>(form, "Label47");
    Label63 = Control<QLabel>(form, "Label63");
    Label70 = Control<QLabel>(form, "Label70");
    Label56 = Control<QLabel>(form, "Label56");
    Label57 = Control<QLabel>(form, "Label57");
    Label31 = Control<QLabel>(form, "Label31");
    Label37 = Control<QLabel>(form, "Label37");
    Label43 = Control<QLabel>(form, "Label43");
    Label48 = Control<QLabel>(form, "Label48");
    Label64 = Control<QLabel>(form, "Label64");
    Label71 = Control<QLabel>(form, "Label71");
    Label58 = Control<QLabel>(form, "Label58");
    Label59 = Control<QLabel>(form, "Label59");
    Label32 = Control<QLabel>(form, "Label32");
    Label38 = Control<QLabel>(form, "Label38");
    Label44 = Control<QLabel>(form, "Label44");
    Label49 = Control<QLabel>(form, "Label49");
    Label65 = Control<QLabel>(form, "Label65");
    Label72 = Control<QLabel>(form, "Label72");
    Label62 = Control<QLabel>(form, "Label62");
    Label74 = Control<QLabel>(form, "Label74");
    Label33 = Control<QLabel>(form, "Label33");
    Label39 = Control<QLabel>(form, "Label39");
    Label50 = Control<QLabel>(form, "Label50");
    Label51 = Control<QLabel>(form, "Label51");
    Label66 = Control<QLabel>(form, "Label66");
    Label73 = Control<QLabel>(form, "Label73");
    Label67 = Control<QLabel>(form, "Label67");
    Label75 = Control<QLabel>(form, "Label75");
    Label25 = Control<QLabel>(form, "Label25");
    Label5 = Control<QLabel>(form, "Label5");
    PictureAmount = Control<QLabel>(form, "PictureAmount");
    Label26 = Control<QLabel>(form, "Label26");
    Label27 = Control<QLabel>(form, "Label27");
    Image1 = Control<StretchedPicture>(form, "Image1");
    Picture1 = Control<QLabel>(form, "Picture1");
    PictureProgress = Control<QProgressBar>(form, "PictureProgress");
}

SessionWidgets MainControls::SessionButtons() const
{
    return {.btnEncode = btnEncode, .btnEject = btnEject};
}

MagWidgets MainControls::MagArea() const
{
    return {
        .Label3 = Label3,
        .Label23 = Label23,
        .lblTrack1_L1 = lblTrack1_L1,
        .lblTrack1_L2 = lblTrack1_L2,
        .lblTrack2_L1 = lblTrack2_L1,
        .lblTrack2_L2 = lblTrack2_L2,
        .lblTrack3_L1 = lblTrack3_L1,
        .lblTrack3_L2 = lblTrack3_L2,
        .btnEncode = btnEncode,
    };
}

SmartCardWidgets MainControls::SmartCardArea() const
{
    return {
        .Label13 = Label13,
        .Label18 = Label18,
        .Label14 = Label14,
        .Label21 = Label21,
        .Label19 = Label19,
        .Label15 = Label15,
        .Label20 = Label20,
        .Label34 = Label34,
        .Label35 = Label35,
        .Label36 = Label36,
        .Label37 = Label37,
        .Label38 = Label38,
        .Label39 = Label39,
        .Label45 = Label45,
        .Label46 = Label46,
        .Label47 = Label47,
        .Label48 = Label48,
        .Label49 = Label49,
        .Label51 = Label51,
        .Label53 = Label53,
        .Label55 = Label55,
        .Label57 = Label57,
        .Label59 = Label59,
        .Label68 = Label68,
        .Label69 = Label69,
        .Label70 = Label70,
        .Label71 = Label71,
        .Label72 = Label72,
        .Label73 = Label73,
        .Label74 = Label74,
        .Label75 = Label75,
        .Picture1 = Picture1,
        .Label25 = Label25,
        .Label26 = Label26,
        .Label27 = Label27,
        .Label5 = Label5,
        .PictureAmount = PictureAmount,
        .PictureProgress = PictureProgress,
    };
}

} // namespace pelmora
