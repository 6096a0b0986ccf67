#include "dialogs/frmsetup.h"

#include "app/artwork.h"
#include "app/globals.h"
#include "device/kvo.h"
#include "layout/formbuilder.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <vector>

namespace {

// Client area of the dialog, in form units.
constexpr int kSetupWidth = 7605;
constexpr int kSetupHeight = 4905;

// Columns: name, kind, containing frame, caption, left, top, width, height
// (form units). Frames come before what they hold.
const std::vector<ControlSpec> &SetupControls()
{
    using K = ControlKind;
    static const std::vector<ControlSpec> controls = {
        Row("Frame4", K::Frame, "", "Communications", 120, 120, 2655, 2175),
        Row("CheckContRetry", K::CheckBox, "Frame4", "Continuous Retry", 240, 360, 1695, 195),
        Row("Label6", K::Label, "Frame4", "Device Names", 240, 720, 1695, 255),
        Row("LstDeviceNames", K::ListBox, "Frame4", "", 240, 960, 2175, 1035),
        Row("CheckPowerFailDetectEnable", K::CheckBox, "", "Power Fail Detect Enable", 3000, 240, 2175, 255),
        Row("Frame3", K::Frame, "", "Encoding", 2880, 720, 2175, 1575),
        Row("Label3", K::Label, "Frame3", "Coercivity", 240, 360, 735, 255),
        Row("ComboCoercivity", K::ComboList, "Frame3", "", 240, 600, 1770, 315),
        Row("LEDAtExit", K::Frame, "", "LED At Exit", 5160, 720, 2295, 1575),
        Row("LEDAtExitOff", K::Option, "LEDAtExit", "Off", 240, 360, 1215, 255),
        Row("LEDAtExitRed", K::Option, "LEDAtExit", "Red", 240, 720, 1215, 255),
        Row("LEDAtExitGrn", K::Option, "LEDAtExit", "Green", 240, 1080, 1215, 255),
        Row("Frame1", K::Frame, "", "Transport", 120, 2520, 3855, 1575),
        Row("Label4", K::Label, "Frame1", "Manual", 240, 240, 615, 255),
        Row("Label1", K::Label, "Frame1", "Read Direction", 360, 480, 1335, 255),
        Row("ComboManualReadDir", K::ComboList, "Frame1", "", 360, 720, 1770, 315),
        Row("CheckLatchEnable", K::CheckBox, "Frame1", "Latch Enable", 360, 1200, 1695, 195),
        Row("Label5", K::Label, "Frame1", "Motorized", 2400, 240, 735, 255),
        Row("CheckEjectEnable", K::CheckBox, "Frame1", "Eject Enable", 2520, 480, 1215, 255),
        Row("Frame2", K::Frame, "", "SmartCard", 4080, 2520, 3375, 1575),
        Row("CheckSmartCardEnable", K::CheckBox, "Frame2", "Enabled", 240, 360, 975, 255),
        Row("CheckPersonalEnabled", K::CheckBox, "Frame2", "Read Personal Data", 600, 660, 1935, 255),
        Row("CheckPhotoEnabled", K::CheckBox, "Frame2", "Read Photo", 600, 960, 1335, 255),
        Row("btnOK", K::Button, "", "OK", 1455, 4320, 975, 375),
        Row("btnCancel", K::Button, "", "Cancel", 3315, 4320, 975, 375),
        Row("btnExit", K::Button, "", "Exit", 5175, 4320, 975, 375),
    };
    return controls;
}

// A drop-down list whose selected index is an 8-bit setting.
struct ListSetting {
    const char *control;
    const char *key;
    uint8_t *value;
    QStringList entries; // in index order
};

// A check box whose state is an 8-bit flag.
struct FlagSetting {
    const char *control;
    const char *key;
    uint8_t *value;
};

// An option button of the LED group and the value it stands for.
struct LedOption {
    const char *control;
    int32_t value;
};

// In the order the dialog loads and stores them.
const std::vector<ListSetting> &ListSettings()
{
    static const std::vector<ListSetting> lists = {
        {"ComboManualReadDir", "MSRReadDirManual", &MSRReadDirManual,
         {QStringLiteral("Forward"), QStringLiteral("Reverse"), QStringLiteral("Both")}},
        {"ComboCoercivity", "ENCCoercivity", &ENCCoercivity,
         {QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Auto")}},
    };
    return lists;
}

const FlagSetting kFlagSettings[] = {
    {"CheckSmartCardEnable", "SmartCardEnable", &SmartCardEnable},
    {"CheckPersonalEnabled", "PersonalEnabled", &PersonalEnabled},
    {"CheckPhotoEnabled", "PhotoEnabled", &PhotoEnabled},
    {"CheckContRetry", "ContRetry", &ContRetry},
    {"CheckLatchEnable", "LatchEnable", &LatchEnable},
    {"CheckEjectEnable", "EjectEnable", &EjectEnable},
    {"CheckPowerFailDetectEnable", "PowerFailDetectEnable", &PowerFailDetectEnable},
};

// Tested in this order both when showing and when reading the group.
const LedOption kLedOptions[] = {
    {"LEDAtExitOff", 0},
    {"LEDAtExitGrn", 2},
    {"LEDAtExitRed", 1},
};

// A flag's value as a check box state: 0 clear, 1 ticked, 2 greyed.
Qt::CheckState FlagState(int value)
{
    switch (value) {
    case 1:
        return Qt::Checked;
    case 2:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

int FlagValue(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    case Qt::Unchecked:
        break;
    }
    return 0;
}

} // namespace

struct frmSetup::Impl {
    QListWidget *LstDeviceNames = nullptr;
    // Check boxes whose flag had no box state (3 or more) and which the user
    // has not touched since.
    std::vector<const QCheckBox *> keptFlags;
};

frmSetup::frmSetup(QWidget *owner) : QDialog(owner), d(new Impl)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowIcon(ProgramIcon());
    // Fixed single border with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildForm(this, SetupControls(), 8.25, false);
    setFixedSize(UnitsToPixels(kSetupWidth), UnitsToPixels(kSetupHeight));
    // Neither Enter nor any button acts as the dialog's default. Escape still
    // closes it the way the close box does, and both leave everything as it
    // was, exactly like Cancel.

    d->LstDeviceNames = Control<QListWidget>(this, "LstDeviceNames");
    for (const ListSetting &s : ListSettings())
        Control<QComboBox>(this, s.control)->addItems(s.entries);

    connect(Control<QPushButton>(this, "btnOK"), &QPushButton::clicked, this, &frmSetup::btnOK_Click);
    connect(Control<QPushButton>(this, "btnCancel"), &QPushButton::clicked, this,
            &frmSetup::btnCancel_Click);
    connect(Control<QPushButton>(this, "btnExit"), &QPushButton::clicked, this, &frmSetup::btnExit_Click);

    Form_Load();
}

frmSetup::~frmSetup()
{
    delete d;
}

void frmSetup::Form_Load()
{
    ExitRequested = false;

    for (const ListSetting &s : ListSettings()) {
        auto *combo = Control<QComboBox>(this, s.control);
        // A value without an entry shows no selection.
        combo->setCurrentIndex(*s.value < combo->count() ? *s.value : -1);
    }

    for (const FlagSetting &s : kFlagSettings) {
        auto *box = Control<QCheckBox>(this, s.control);
        // Only a stored greyed state is shown greyed; the user's clicks
        // toggle between clear and ticked.
        box->setTristate(*s.value == 2);
        box->setCheckState(FlagState(*s.value));
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
        if (*s.value > 2) {
            d->keptFlags.push_back(box);
            connect(box, &QCheckBox::stateChanged, this, [this, box] { std::erase(d->keptFlags, box); });
        }
    }

    // The enumeration's results are not kept in LastResult: the session's
    // own tests of LastResult must not see them.
    DeviceRequest.AuxValue = 0;
    while (Kvo().KvoEnum(DeviceRequest) == 0)
        d->LstDeviceNames->addItem(QString::fromLatin1(DeviceRequest.replyText()));

    for (const LedOption &o : kLedOptions) {
        if (LEDAtExitState == o.value) {
            Control<QRadioButton>(this, o.control)->setChecked(true);
            break;
        }
    }

    // Every entry is compared, so the last of equal names stays selected.
    for (int i = 0; i < d->LstDeviceNames->count(); ++i) {
        if (d->LstDeviceNames->item(i)->text() == DeviceName)
            d->LstDeviceNames->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    }
}

void frmSetup::btnOK_Click()
{
    for (const ListSetting &s : ListSettings()) {
        const int index = Control<QComboBox>(this, s.control)->currentIndex();
        // Our choice: a stored value without an entry (shown as no selection)
        // stays as it is until the user picks an entry.
        if (index >= 0)
            *s.value = static_cast<uint8_t>(index);
        WriteSetting(QLatin1String(s.key), *s.value);
    }

    for (const FlagSetting &s : kFlagSettings) {
        const auto *box = Control<QCheckBox>(this, s.control);
        // Our choice: a flag of 3 or more (shown clear) stays as it is until
        // the user changes its box.
        const bool kept = std::find(d->keptFlags.begin(), d->keptFlags.end(), box) != d->keptFlags.end();
        if (!kept)
            *s.value = static_cast<uint8_t>(FlagValue(box->checkState()));
        WriteSetting(QLatin1String(s.key), *s.value);
    }

    // In memory only: the caller's SaveSettings stores it.
    for (const LedOption &o : kLedOptions) {
        if (Control<QRadioButton>(this, o.control)->isChecked())
            LEDAtExitState = o.value;
    }

    const QList<QListWidgetItem *> selected = d->LstDeviceNames->selectedItems();
    if (!selected.isEmpty()) {
        DeviceName = selected.first()->text();
        WriteSetting(QStringLiteral("DeviceName"), DeviceName);
    }

    accept();
}

void frmSetup::btnCancel_Click()
{
    reject();
}

void frmSetup::btnExit_Click()
{
    ExitRequested = true;
    reject();
}
