#include "dialogs/frmabout.h"

#include "app/artwork.h"
#include "app/globals.h"
#include "app/numeric.h"
#include "layout/formbuilder.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

namespace {

// Client area of the dialog, in form units.
constexpr int kAboutWidth = 5655;
constexpr int kAboutHeight = 4230;

const QColor kBlack(0, 0, 0);
const QColor kLightGrey(192, 192, 192);

// Columns: name, kind, containing frame, caption, left, top, width, height
// (form units); the look of a few rows is set after them. A line runs from
// left,top over its width; its height is its width in pixels.
const std::vector<ControlSpec> &AboutControls()
{
    using K = ControlKind;
    static const std::vector<ControlSpec> controls = [] {
        std::vector<ControlSpec> v = {
            Row("picIcon", K::Picture, "", "", 240, 150, 540, 540),
            Row("lblTitle", K::Label, "", "Tolvane Picture Demonstration Program", 1080, 240, 4365, 360),
            Row("lblVersion", K::Label, "", "Version", 885, 840, 3285, 255),
            Row("Label3", K::Label, "", "Software part number : 48815290", 885, 1140, 3255, 255),
            Row("Label6", K::Label, "", "See www.tolvane.example for updates.", 885, 1440, 3255, 255),
            Row("lblDescription", K::Label, "",
                "This program exercises the Tolvane Readers using the Tobrin Communications Protocol.",
                885, 1920, 3885, 465),
            Row("Line2", K::Line, "", "", 540, 2520, 5085 - 540, 2),
            Row("Frame1", K::Frame, "", "Attached Device Information", 540, 2640, 4575, 855),
            Row("Label1", K::Label, "Frame1", "Model:", 120, 240, 1215, 255),
            Row("Label2", K::Label, "Frame1", "Software ID:", 120, 480, 1215, 255),
            Row("lblModel", K::Label, "Frame1", "", 1560, 240, 2895, 255),
            Row("lblSoftwareID", K::Label, "Frame1", "", 1560, 480, 2895, 255),
            Row("cmdOK", K::Button, "", "OK", 2100, 3720, 1260, 345),
        };
        for (ControlSpec &s : v) {
            if (s.name == QLatin1String("picIcon")) {
                s.bg = kLightGrey;
            } else if (s.name == QLatin1String("lblTitle")) {
                s.fg = kBlack;
                s.pointSize = 9.75;
                s.bold = 1;
            } else if (s.name == QLatin1String("lblDescription")) {
                s.fg = kBlack;
                s.wordWrap = true;
            }
        }
        return v;
    }();
    return controls;
}

} // namespace

frmAbout::frmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Pelmora"));
    setWindowIcon(ProgramIcon());
    // Fixed dialog border with a close box only. Owned by the main window,
    // it gets no task-bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildForm(this, AboutControls(), 8.25, false);
    setFixedSize(UnitsToPixels(kAboutWidth), UnitsToPixels(kAboutHeight));

    // The icon keeps its own size: the picture box fits itself around it.
    auto *picIcon = Control<QLabel>(this, "picIcon");
    picIcon->setPixmap(ProgramIcon().pixmap(32, 32));
    picIcon->resize(picIcon->pixmap().deviceIndependentSize().toSize());

    // Enter presses OK as the default button; Escape and the close box
    // close the dialog the same way.
    auto *cmdOK = Control<QPushButton>(this, "cmdOK");
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    Form_Load();
}

void frmAbout::Form_Load()
{
    Control<QLabel>(this, "lblVersion")
        ->setText(QStringLiteral("Version ") + VersionText(kVersionMajor, kVersionMinor, kVersionRevision));
    Control<QLabel>(this, "lblModel")->setText(DeviceModel);
    Control<QLabel>(this, "lblSoftwareID")->setText(DeviceSoftwareId);
}

void frmAbout::cmdOK_Click()
{
    accept();
}
