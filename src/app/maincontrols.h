#pragma once
// Typed access to every control of the main window, bound by name once
// after the inventory has been built.

#include "layout/stretchedpicture.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace pelmora {

struct MainControls {
    // frames
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr;
    // buttons
    QPushButton *btnEject = nullptr, *btnExit = nullptr, *btnAbout = nullptr, *btnSetup = nullptr,
                *btnEncode = nullptr, *btnUser0 = nullptr;
    QPushButton *btnSAM1 = nullptr, *btnSAM2 = nullptr, *btnSAM3 = nullptr, *btnSAM4 = nullptr,
                *btnSAM5 = nullptr, *btnSAM6 = nullptr;
    QPushButton *btnSAM7 = nullptr;
    // labels
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label22 = nullptr, *Label23 = nullptr,
           *Label4 = nullptr;
    QLabel *lblTrack1_L1 = nullptr, *lblTrack1_L2 = nullptr, *Label7 = nullptr, *lblTrack2_L1 = nullptr,
           *lblTrack2_L2 = nullptr, *Label10 = nullptr;
    QLabel *lblTrack3_L1 = nullptr, *lblTrack3_L2 = nullptr, *Label24 = nullptr, *Label13 = nullptr,
           *Label18 = nullptr, *Label19 = nullptr;
    QLabel *Label14 = nullptr, *Label15 = nullptr, *Label21 = nullptr, *Label20 = nullptr, *Label28 = nullptr,
           *Label34 = nullptr;
    QLabel *Label40 = nullptr, *Label45 = nullptr, *Label60 = nullptr, *Label68 = nullptr, *Label52 = nullptr,
           *Label53 = nullptr;
    QLabel *Label29 = nullptr, *Label35 = nullptr, *Label41 = nullptr, *Label46 = nullptr, *Label61 = nullptr,
           *Label69 = nullptr;
    QLabel *Label54 = nullptr, *Label55 = nullptr, *Label30 = nullptr, *Label36 = nullptr, *Label42 = nullptr,
           *Label47 = nullptr;
    QLabel *Label63 = nullptr, *Label70 = nullptr, *Label56 = nullptr, *Label57 = nullptr, *Label31 = nullptr,
           *Label37 = nullptr;
    QLabel *Label43 = nullptr, *Label48 = nullptr, *Label64 = nullptr, *Label71 = nullptr, *Label58 = nullptr,
           *Label59 = nullptr;
    QLabel *Label32 = nullptr, *Label38 = nullptr, *Label44 = nullptr, *Label49 = nullptr, *Label65 = nullptr,
           *Label72 = nullptr;
    QLabel *Label62 = nullptr, *Label74 = nullptr, *Label33 = nullptr, *Label39 = nullptr, *Label50 = nullptr,
           *Label51 = nullptr;
    QLabel *Label66 = nullptr, *Label73 = nullptr, *Label67 = nullptr, *Label75 = nullptr, *Label25 = nullptr,
           *Label5 = nullptr;
    QLabel *PictureAmount = nullptr, *Label26 = nullptr, *Label27 = nullptr;
    // pictures
    StretchedPicture *Image1 = nullptr;
    QLabel *Picture1 = nullptr;
    // progress bar
    QProgressBar *PictureProgress = nullptr;

    // Binds every pointer to the control of that name below `form`.
    void Bind(const QWidget *form);
};

} // namespace pelmora
