#include "dialogs/frmabout.h"

#include "base/linetext.h"
#include "base/numeric.h"
#include "layout/artwork.h"
#include "layout/formbuilder.h"

#include <QLabel>
#include <QPushButton>
#include <vector>

namespace pelmora {

namespace {

// Client area of the dialog, in form units.
constexpr int kAboutWidth = 5655;
constexpr int kAboutHeight = 4230;

const QColor kBlack(0, 0, 0);
const QColor kLightGrey(192, 192, 192);

// A line runs from left,top over its width; its height is its width in pixels.
const std::vector<ControlRow> &AboutControls()
{
    using K = ControlKind;
    static const std::vector<ControlRow> controls = {
        {.name = "picIcon", .kind = K::Picture, .rect = {240, 150, 540, 540}, .bg = kLightGrey},
        {.name = "lblTitle",
         .kind = K::Label,
         .caption = "Tolvane Picture Demonstration Program",
         .rect = {1080, 240, 4365, 360},
         .fg = kBlack,
         .pointSize = 9.75,
         .bold = 1},
        {.name = "lblVersion", .kind = K::Label, .caption = "Version", .rect = {885, 840, 3285, 255}},
        {.name = "Label3",
         .kind = K::Label,
         .caption = "Software part number : 48815290",
         .rect = {885, 1140, 3255, 255}},
        {.name = "Label6",
         .kind = K::Label,
         .caption = "See www.tolvane.example for updates.",
         .rect = {885, 1440, 3255, 255}},
        {.name = "lblDescription",
         .kind = K::Label,
         .caption = "This program exercises the Tolvane Readers using the Tobrin Communications Protocol.",
         .rect = {885, 1920, 3885, 465},
         .fg = kBlack,
         .wordWrap = true},
        {.name = "Line2", .kind = K::Line, .rect = {540, 2520, 5085 - 540, 2}},
        {.name = "Frame1",
         .kind = K::Frame,
         .caption = "Attached Device Information",
         .rect = {540, 2640, 4575, 855}},
        {.name = "Label1",
         .kind = K::Label,
         .parent = "Frame1",
         .caption = "Model:",
         .rect = {120, 240, 1215, 255}},
        {.name = "Label2",
         .kind = K::Label,
         .parent = "Frame1",
         .caption = "Software ID:",
         .rect = {120, 480, 1215, 255}},
        {.name = "lblModel", .kind = K::Label, .parent = "Frame1", .rect = {1560, 240, 2895, 255}},
        {.name = "lblSoftwareID", .kind = K::Label, .parent = "Frame1", .rect = {1560, 480, 2895, 255}},
        {.name = "cmdOK", .kind = K::Button, .caption = "OK", .rect = {2100, 3720, 1260, 345}},
    };
    return controls;
}

} // namespace

frmAbout::frmAbout(QWidget *owner, const ReaderIdentity &reader) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Pelmora"));
    setWindowIcon(ProgramIcon());
    // Fixed dialog border with a close box only. Owned by the main window,
    // it gets no task-bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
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

    Form_Load(reader);
}

void frmAbout::Form_Load(const ReaderIdentity &reader)
{
    Control<QLabel>(this, "lblVersion")->setText(QStringLiteral("Version ") + ProgramVersionText());
    Control<QLabel>(this, "lblModel")->setText(OneLineText(reader.Model));
    Control<QLabel>(this, "lblSoftwareID")->setText(OneLineText(reader.SoftwareId));
}

void frmAbout::cmdOK_Click()
{
    accept();
}

} // namespace pelmora
