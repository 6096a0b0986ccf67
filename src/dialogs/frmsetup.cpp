#include "dialogs/frmsetup.h"

#include "base/globals.h"
#include "device/directory.h"
#include "layout/artwork.h"
#include "layout/formbuilder.h"
#include "settings/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

namespace pelmora {

namespace {

// Client area of the dialog, in form units.
constexpr int kSetupWidth = 7605;
constexpr int kSetupHeight = 4905;

// A drop-down list whose selected index is an 8-bit setting.
struct ListSetting {
    QComboBox *SetupControls::*control;
    uint8_t *value;
    QStringList entries; // in index order
};

// A check box whose state is an 8-bit flag.
struct FlagSetting {
    QCheckBox *SetupControls::*control;
    uint8_t *value;
};

// An option button of the LED group and the value it stands for.
struct LedOption {
    QRadioButton *SetupControls::*control;
    int32_t value;
};

// In the order the dialog loads and stores them.
const std::vector<ListSetting> &ListSettings()
{
    static const std::vector<ListSetting> lists = {
        {&SetupControls::ComboManualReadDir,
         &MSRReadDirManual,
         {QStringLiteral("Forward"), QStringLiteral("Reverse"), QStringLiteral("Both")}},
        {&SetupControls::ComboCoercivity,
         &ENCCoercivity,
         {QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("Auto")}},
    };
    return lists;
}

const FlagSetting kFlagSettings[] = {
    {&SetupControls::CheckSmartCardEnable, &SmartCardEnable},
    {&SetupControls::CheckPersonalEnabled, &PersonalEnabled},
    {&SetupControls::CheckPhotoEnabled, &PhotoEnabled},
    {&SetupControls::CheckContRetry, &ContRetry},
    {&SetupControls::CheckLatchEnable, &LatchEnable},
    {&SetupControls::CheckEjectEnable, &EjectEnable},
    {&SetupControls::CheckPowerFailDetectEnable, &PowerFailDetectEnable},
};

// Tested in this order both when showing and when reading the group.
const LedOption kLedOptions[] = {
    {&SetupControls::LEDAtExitOff, 0},
    {&SetupControls::LEDAtExitGrn, 2},
    {&SetupControls::LEDAtExitRed, 1},
};

// Rows of a list no wider than the list, so that the view elides a long
// entry where it would otherwise cut it off at the edge.
class FitWidthDelegate final : public QStyledItemDelegate {
public:
    explicit FitWidthDelegate(QListView *list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), list_->viewport()->width()));
        return size;
    }

private:
    QListView *list_;
};

// A flag's value as a check box state: 0 clear, 1 ticked, 2 greyed.
Qt::CheckState FlagState(int value)
{
    switch (value) {
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

int FlagValue(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    case Qt::Unchecked: break;
    }
    return 0;
}

} // namespace

frmSetup::frmSetup(DeviceLink &link, QWidget *owner) : QDialog(owner), link_(link)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    setWindowIcon(ProgramIcon());
    // Fixed single border with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    BuildForm(this, SetupFormControls(), 8.25, false);
    Bind(this);
    setFixedSize(UnitsToPixels(kSetupWidth), UnitsToPixels(kSetupHeight));
    // Neither Enter nor any button acts as the dialog's default. Escape still
    // closes it the way the close box does, and both leave everything as it
    // was, exactly like Cancel.

    // A long PC/SC reader name keeps both ends in view, its whole text in
    // its tooltip, and no scroll bar takes a row of the small list.
    LstDeviceNames->setTextElideMode(Qt::ElideMiddle);
    LstDeviceNames->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LstDeviceNames->setItemDelegate(new FitWidthDelegate(LstDeviceNames));
    // Laid out again when a vertical scroll bar narrows the rows' room.
    LstDeviceNames->setResizeMode(QListView::Adjust);
    for (const ListSetting &s : ListSettings())
        (this->*s.control)->addItems(s.entries);

    connect(btnOK, &QPushButton::clicked, this, &frmSetup::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSetup::btnCancel_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmSetup::btnExit_Click);

    Form_Load();
}

void frmSetup::Form_Load()
{
    for (const ListSetting &s : ListSettings()) {
        QComboBox *combo = this->*s.control;
        // A value without an entry shows no selection.
        combo->setCurrentIndex(*s.value < combo->count() ? *s.value : -1);
    }

    for (const FlagSetting &s : kFlagSettings) {
        QCheckBox *box = this->*s.control;
        // Only a stored greyed state is shown greyed; the user's clicks
        // toggle between clear and ticked.
        box->setTristate(*s.value == 2);
        box->setCheckState(FlagState(*s.value));
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
        if (*s.value > 2) {
            keptFlags_.push_back(box);
            connect(box, &QCheckBox::stateChanged, this, [this, box] { std::erase(keptFlags_, box); });
        }
    }

    // The enumeration's results are not kept in LastResult: the session's
    // own tests of LastResult must not see them.
    for (const QByteArray &name : ListInstances(link_, false).names) {
        auto *item = new QListWidgetItem(QString::fromLatin1(name), LstDeviceNames);
        item->setToolTip(item->text());
    }

    for (const LedOption &o : kLedOptions) {
        if (LEDAtExitState == o.value) {
            (this->*o.control)->setChecked(true);
            break;
        }
    }

    // Every entry is compared, so the last of equal names stays selected.
    for (int i = 0; i < LstDeviceNames->count(); ++i) {
        if (LstDeviceNames->item(i)->text() == DeviceName)
            LstDeviceNames->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
    }
}

void frmSetup::btnOK_Click()
{
    for (const ListSetting &s : ListSettings()) {
        const int index = (this->*s.control)->currentIndex();
        // Our choice: a stored value without an entry (shown as no selection)
        // stays as it is until the user picks an entry.
        if (index >= 0)
            *s.value = static_cast<uint8_t>(index);
        StoreSetting(SettingOf(s.value));
    }

    for (const FlagSetting &s : kFlagSettings) {
        const QCheckBox *box = this->*s.control;
        // Our choice: a flag of 3 or more (shown clear) stays as it is until
        // the user changes its box.
        const bool kept = std::find(keptFlags_.begin(), keptFlags_.end(), box) != keptFlags_.end();
        if (!kept)
            *s.value = static_cast<uint8_t>(FlagValue(box->checkState()));
        StoreSetting(SettingOf(s.value));
    }

    // In memory only: the caller's SaveSettings stores it.
    for (const LedOption &o : kLedOptions) {
        if ((this->*o.control)->isChecked())
            LEDAtExitState = o.value;
    }

    const QList<QListWidgetItem *> selected = LstDeviceNames->selectedItems();
    if (!selected.isEmpty()) {
        DeviceName = selected.first()->text();
        StoreSetting(SettingOf(&DeviceName));
    }

    accept();
}

void frmSetup::btnCancel_Click()
{
    reject();
}

void frmSetup::btnExit_Click()
{
    done(kExitRequested);
}

} // namespace pelmora
