// The Setup dialog: what it shows when it opens, what OK stores, and that
// Cancel, the close box and Exit change no setting.

#include "dialog_fixture.h"
#include "dialogs/frmsetup.h"
#include "support/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace pelmora;

namespace {

struct Flag {
    const char *box;
    const char *key;
    uint8_t *value;
};

const Flag kFlags[] = {
    {"CheckSmartCardEnable", "SmartCardEnable", &SmartCardEnable},
    {"CheckPersonalEnabled", "PersonalEnabled", &PersonalEnabled},
    {"CheckPhotoEnabled", "PhotoEnabled", &PhotoEnabled},
    {"CheckContRetry", "ContRetry", &ContRetry},
    {"CheckLatchEnable", "LatchEnable", &LatchEnable},
    {"CheckEjectEnable", "EjectEnable", &EjectEnable},
    {"CheckPowerFailDetectEnable", "PowerFailDetectEnable", &PowerFailDetectEnable},
};

class SetupDialogTest : public DialogTest {
protected:
    template <typename T> static T *Get(const frmSetup &dlg, const char *name)
    {
        T *w = dlg.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QListWidget *List(const frmSetup &dlg) { return Get<QListWidget>(dlg, "LstDeviceNames"); }
    static QComboBox *Combo(const frmSetup &dlg, const char *name) { return Get<QComboBox>(dlg, name); }
    static QCheckBox *Box(const frmSetup &dlg, const char *name) { return Get<QCheckBox>(dlg, name); }
    static QRadioButton *Option(const frmSetup &dlg, const char *name)
    {
        return Get<QRadioButton>(dlg, name);
    }

    static QStringList Items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QList<int> SelectedRows(const QListWidget *list)
    {
        QList<int> rows;
        for (const QModelIndex &i : list->selectionModel()->selectedIndexes())
            rows << i.row();
        return rows;
    }
    // The option button that is on, or "none".
    static QString LedChoice(const frmSetup &dlg)
    {
        for (const char *name : {"LEDAtExitOff", "LEDAtExitRed", "LEDAtExitGrn"})
            if (Option(dlg, name)->isChecked())
                return QLatin1String(name);
        return QStringLiteral("none");
    }

    // Changes every control away from the fixture's defaults.
    static void ChangeEverything(const frmSetup &dlg)
    {
        Combo(dlg, "ComboManualReadDir")->setCurrentIndex(0);
        Combo(dlg, "ComboCoercivity")->setCurrentIndex(1);
        for (const Flag &f : kFlags)
            Box(dlg, f.box)->click();
        Option(dlg, "LEDAtExitGrn")->click();
        List(dlg)->setCurrentRow(List(dlg)->count() - 1);
    }
};

// --- the window and its controls ---

TEST_F(SetupDialogTest, WindowIsAFixedDialogWithItsControlsInPlace)
{
    frmSetup dlg(link, nullptr);
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmSetup"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Setup"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.minimumSize(), QSize(507, 327)); // 7605 x 4905 units
    EXPECT_EQ(dlg.maximumSize(), QSize(507, 327));

    // One control of each kind and frame, where the design puts it.
    ExpectControls(&dlg,
                   {
                       {"Frame4", "", "Communications", 120, 120, 2655, 2175},
                       {"LstDeviceNames", "Frame4", "", 240, 960, 2175, 1035},
                       {"CheckPowerFailDetectEnable", "", "Power Fail Detect Enable", 3000, 240, 2175, 255},
                       {"LEDAtExitGrn", "LEDAtExit", "Green", 240, 1080, 1215, 255},
                       {"ComboManualReadDir", "Frame1", "", 360, 720, 1770, 315},
                       {"CheckPhotoEnabled", "Frame2", "Read Photo", 600, 960, 1335, 255},
                       {"btnExit", "", "Exit", 5175, 4320, 975, 375},
                   });
    ExpectControlsApart(&dlg, QSize(7605, 4905), {}, {});
}

TEST_F(SetupDialogTest, EnterPressesNoButton)
{
    frmSetup dlg(link, nullptr);
    dlg.show();
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    const QStringList before = Snapshot();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Snapshot(), before);
}

// --- load ---

struct ComboCase {
    int value;
    int index; // -1: no entry selected
    const char *text;
};

TEST_F(SetupDialogTest, DropDownListsShowTheirSettingByIndex)
{
    const ComboCase readDir[] = {{0, 0, "Forward"}, {1, 1, "Reverse"}, {2, 2, "Both"}, {3, -1, ""}};
    const ComboCase coercivity[] = {{0, 0, "Low"}, {1, 1, "High"}, {2, 2, "Auto"}, {255, -1, ""}};
    for (int i = 0; i < 4; ++i) {
        MSRReadDirManual = uint8_t(readDir[i].value);
        ENCCoercivity = uint8_t(coercivity[i].value);
        frmSetup dlg(link, nullptr);
        const QComboBox *dir = Combo(dlg, "ComboManualReadDir");
        const QComboBox *enc = Combo(dlg, "ComboCoercivity");
        EXPECT_EQ(dir->currentIndex(), readDir[i].index) << readDir[i].value;
        EXPECT_EQ(dir->currentText(), QLatin1String(readDir[i].text));
        EXPECT_EQ(enc->currentIndex(), coercivity[i].index) << coercivity[i].value;
        EXPECT_EQ(enc->currentText(), QLatin1String(coercivity[i].text));
        EXPECT_EQ(dir->count(), 3);
        EXPECT_EQ(enc->count(), 3);
    }
}

TEST_F(SetupDialogTest, CheckBoxesShowTheirFlagClearTickedOrGreyed)
{
    const struct {
        uint8_t value;
        Qt::CheckState shown;
    } cases[] = {{0, Qt::Unchecked},
                 {1, Qt::Checked},
                 {2, Qt::PartiallyChecked},
                 {3, Qt::Unchecked},
                 {200, Qt::Unchecked}};
    // Each box on its own, the others clear, so a box bound to the wrong
    // flag shows up.
    for (const Flag &target : kFlags) {
        for (const auto &c : cases) {
            for (const Flag &f : kFlags)
                *f.value = 0;
            *target.value = c.value;
            frmSetup dlg(link, nullptr);
            for (const Flag &f : kFlags)
                EXPECT_EQ(Box(dlg, f.box)->checkState(), f.box == target.box ? c.shown : Qt::Unchecked)
                    << target.key << "=" << int(c.value) << ", box " << f.box;
        }
    }
}

TEST_F(SetupDialogTest, LedOptionFollowsTheExitState)
{
    const struct {
        int32_t value;
        const char *option;
    } cases[] = {{0, "LEDAtExitOff"}, {1, "LEDAtExitRed"}, {2, "LEDAtExitGrn"}, {7, "none"}, {-1, "none"}};
    for (const auto &c : cases) {
        LEDAtExitState = c.value;
        frmSetup dlg(link, nullptr);
        EXPECT_EQ(LedChoice(dlg), QLatin1String(c.option)) << c.value;
    }
}

TEST_F(SetupDialogTest, ListHoldsEveryInstanceAndSelectsTheConfiguredOne)
{
    const struct {
        const char *what;
        std::vector<QByteArray> instances;
        QString deviceName;
        QList<int> selected;
    } cases[] = {
        {"found", {"COM3", "Vantrel_COM1", "USB"}, "Vantrel_COM1", {1}},
        {"last of equal names", {"Vantrel_COM1", "USB", "Vantrel_COM1", "COM3"}, "Vantrel_COM1", {2}},
        {"missing", {"COM3", "USB"}, "Vantrel_COM1", {}},
        {"case differs", {"vantrel_com1"}, "Vantrel_COM1", {}},
        {"empty list", {}, "Vantrel_COM1", {}},
    };
    for (const auto &c : cases) {
        kvo.instances = c.instances;
        DeviceName = c.deviceName;
        frmSetup dlg(link, nullptr);
        QStringList expected;
        for (const QByteArray &name : c.instances)
            expected << QString::fromLatin1(name);
        EXPECT_EQ(Items(List(dlg)), expected) << c.what;
        EXPECT_EQ(SelectedRows(List(dlg)), c.selected) << c.what;
    }
}

TEST_F(SetupDialogTest, EnumerationRestartsAndLeavesLastResultAlone)
{
    kvo.instances = {"A", "B"};
    link.Record().AuxValue = 5; // left over from an earlier listing
    link.SetLastResult(1234);
    frmSetup dlg(link, nullptr);
    ASSERT_FALSE(kvo.calls.empty());
    EXPECT_EQ(kvo.calls.front().request.AuxValue, 0);
    EXPECT_EQ(Items(List(dlg)), QStringList({"A", "B"}));
    EXPECT_EQ(kvo.Lines(), QStringList({"Enum", "Enum", "Enum"}));
    EXPECT_EQ(link.LastResult(), 1234);
}

TEST_F(SetupDialogTest, EnumerationFailureEndsTheListWithoutAMessage)
{
    kvo.instances = {"A", "B", "C"};
    // The second call fails with a code other than end-of-list.
    kvo.On(
        "Enum", -1, -1, [](DeviceRecord &) { return 5; }, 1);
    kvo.On(
        "Enum", -1, -1,
        [](DeviceRecord &r) {
            SetTextReply(r, "A");
            return 0;
        },
        1);
    ModalCloser closer;
    frmSetup dlg(link, nullptr);
    EXPECT_EQ(Items(List(dlg)), QStringList({"A"}));
    EXPECT_EQ(kvo.Lines().size(), 2);
    EXPECT_EQ(closer.closed(), 0);
}

TEST_F(SetupDialogTest, InstanceNameIsTheReplyWithoutItsTerminatorAsLatin1)
{
    kvo.instances = {};
    // A reply buffer that holds more than the name: only OutLength - 1 bytes count.
    kvo.On(
        "Enum", -1, -1,
        [](DeviceRecord &r) {
            r.OutData = QByteArray("Caf\xe9_1\0old junk", 15);
            r.OutLength = 7;
            return 0;
        },
        1);
    frmSetup dlg(link, nullptr);
    EXPECT_EQ(Items(List(dlg)), QStringList({QStringLiteral("Caf\u00e9_1")}));
}

TEST_F(SetupDialogTest, ALongReaderNameFitsItsRowWithTheWholeNameInItsTooltip)
{
    const QByteArray name =
        "PCSC: Identiv uTrust 4701 F Dual Interface Reader [uTrust 4701 F CL Reader] 01 00";
    // More names than rows: a vertical scroll bar narrows the rows' room.
    kvo.instances = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", name};
    DeviceName = QString::fromLatin1(name);
    frmSetup dlg(link, nullptr);
    dlg.show();
    QListWidget *list = List(dlg);
    ASSERT_EQ(list->count(), 8);
    QListWidgetItem *item = list->item(7);
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(item->toolTip(), QString::fromLatin1(name));
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    // The row is no wider than the list, so the name is elided in it rather
    // than cut off, and no scroll bar sideways takes a row.
    QCoreApplication::processEvents();
    EXPECT_LE(list->visualItemRect(item).right(), list->viewport()->rect().right());
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    dlg.btnOK_Click();
    EXPECT_EQ(Stored("DeviceName"), QString::fromLatin1(name));
}

// --- OK ---

TEST_F(SetupDialogTest, OkStoresEveryChoiceAsText)
{
    kvo.instances = {"Vantrel_COM1", "Vantrel_COM2"};
    frmSetup dlg(link, nullptr);
    Combo(dlg, "ComboManualReadDir")->setCurrentIndex(2);
    Combo(dlg, "ComboCoercivity")->setCurrentIndex(0);
    Box(dlg, "CheckPhotoEnabled")->click();
    Box(dlg, "CheckEjectEnable")->click();
    Option(dlg, "LEDAtExitRed")->click();
    List(dlg)->setCurrentRow(1);
    dlg.btnOK_Click();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(MSRReadDirManual, 2);
    EXPECT_EQ(ENCCoercivity, 0);
    EXPECT_EQ(PhotoEnabled, 0);
    EXPECT_EQ(EjectEnable, 0);
    EXPECT_EQ(LEDAtExitState, 1);
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM2"));
    const struct {
        const char *key;
        const char *text;
    } stored[] = {
        {"MSRReadDirManual", "2"},      {"ENCCoercivity", "0"},         {"SmartCardEnable", "1"},
        {"PersonalEnabled", "1"},       {"PhotoEnabled", "0"},          {"ContRetry", "1"},
        {"LatchEnable", "1"},           {"EjectEnable", "0"},           {"PowerFailDetectEnable", "1"},
        {"DeviceName", "Vantrel_COM2"}, {"LEDAtExitState", "<absent>"}, // left to the caller's SaveSettings
    };
    for (const auto &s : stored)
        EXPECT_EQ(Stored(s.key), QLatin1String(s.text)) << s.key;
}

TEST_F(SetupDialogTest, OkStoresEachBoxUnderItsOwnKey)
{
    for (const Flag &target : kFlags) {
        for (const Flag &f : kFlags)
            *f.value = 0;
        frmSetup dlg(link, nullptr);
        Box(dlg, target.box)->click();
        dlg.btnOK_Click();
        for (const Flag &f : kFlags) {
            const int want = f.box == target.box ? 1 : 0;
            EXPECT_EQ(*f.value, want) << "ticked " << target.box << ", flag " << f.key;
            EXPECT_EQ(Stored(f.key), QString::number(want)) << "ticked " << target.box << ", key " << f.key;
        }
    }
}

TEST_F(SetupDialogTest, GreyedBoxIsWrittenBackAsTwoUntilClicked)
{
    PersonalEnabled = 2;
    LatchEnable = 2;
    frmSetup dlg(link, nullptr);
    QCheckBox *latch = Box(dlg, "CheckLatchEnable");
    // A click leaves the greyed state for good: ticked, clear, ticked.
    latch->click();
    EXPECT_EQ(latch->checkState(), Qt::Checked);
    latch->click();
    EXPECT_EQ(latch->checkState(), Qt::Unchecked);
    latch->click();
    EXPECT_EQ(latch->checkState(), Qt::Checked);
    dlg.btnOK_Click();
    EXPECT_EQ(PersonalEnabled, 2);
    EXPECT_EQ(Stored("PersonalEnabled"), QStringLiteral("2"));
    EXPECT_EQ(LatchEnable, 1);
    EXPECT_EQ(Stored("LatchEnable"), QStringLiteral("1"));
}

TEST_F(SetupDialogTest, ValuesWithoutAControlStateAreKeptUnlessChanged)
{
    MSRReadDirManual = 7;
    ENCCoercivity = 3;
    SmartCardEnable = 9;
    EjectEnable = 200;
    LEDAtExitState = 5;
    frmSetup dlg(link, nullptr);
    Combo(dlg, "ComboCoercivity")->setCurrentIndex(1);
    Box(dlg, "CheckEjectEnable")->click(); // shown clear, now ticked
    dlg.btnOK_Click();

    EXPECT_EQ(MSRReadDirManual, 7);
    EXPECT_EQ(Stored("MSRReadDirManual"), QStringLiteral("7"));
    EXPECT_EQ(SmartCardEnable, 9);
    EXPECT_EQ(Stored("SmartCardEnable"), QStringLiteral("9"));
    EXPECT_EQ(LEDAtExitState, 5);
    EXPECT_EQ(ENCCoercivity, 1);
    EXPECT_EQ(Stored("ENCCoercivity"), QStringLiteral("1"));
    EXPECT_EQ(EjectEnable, 1);
    EXPECT_EQ(Stored("EjectEnable"), QStringLiteral("1"));
}

TEST_F(SetupDialogTest, OkSetsTheLedStateInMemoryOnly)
{
    LEDAtExitState = 1;
    frmSetup dlg(link, nullptr);
    EXPECT_EQ(LedChoice(dlg), QStringLiteral("LEDAtExitRed"));
    Option(dlg, "LEDAtExitOff")->click();
    dlg.btnOK_Click();
    EXPECT_EQ(LEDAtExitState, 0);
    EXPECT_EQ(Stored("LEDAtExitState"), QStringLiteral("<absent>"));
}

TEST_F(SetupDialogTest, OkWithoutASelectedNameKeepsTheNameAndWritesNone)
{
    kvo.instances = {"COM3", "USB"};
    DeviceName = QStringLiteral("Vantrel_COM1");
    frmSetup dlg(link, nullptr);
    dlg.btnOK_Click();
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM1"));
    EXPECT_EQ(Stored("DeviceName"), QStringLiteral("<absent>"));
    // The other settings are stored all the same.
    EXPECT_EQ(Stored("ContRetry"), QStringLiteral("1"));
}

TEST_F(SetupDialogTest, OkWithTheConfiguredNameSelectedWritesIt)
{
    frmSetup dlg(link, nullptr); // lists and selects "Vantrel_COM1"
    dlg.btnOK_Click();
    EXPECT_EQ(Stored("DeviceName"), QStringLiteral("Vantrel_COM1"));
}

TEST_F(SetupDialogTest, OkThroughTheModalLoop)
{
    kvo.instances = {"Vantrel_COM1", "Vantrel_COM2"};
    frmSetup dlg(link, nullptr);
    OnNextModal([](QWidget *w) {
        w->findChild<QListWidget *>(QStringLiteral("LstDeviceNames"))->setCurrentRow(1);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM2"));
    EXPECT_EQ(Stored("DeviceName"), QStringLiteral("Vantrel_COM2"));
}

// --- Cancel, close box, Exit ---

TEST_F(SetupDialogTest, CancelCloseBoxAndEscapeChangeNothing)
{
    kvo.instances = {"Vantrel_COM1", "Vantrel_COM2"};
    const struct {
        const char *how;
        void (*close)(frmSetup &);
    } ways[] = {
        {"Cancel",
         [](frmSetup &d) { QTest::mouseClick(d.findChild<QPushButton *>("btnCancel"), Qt::LeftButton); }},
        {"close box", [](frmSetup &d) { d.close(); }},
        {"Escape", [](frmSetup &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto &way : ways) {
        const QStringList before = Snapshot();
        frmSetup dlg(link, nullptr);
        dlg.show();
        ChangeEverything(dlg);
        way.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << way.how;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << way.how;
        EXPECT_EQ(Snapshot(), before) << way.how;
    }
}

TEST_F(SetupDialogTest, ExitRequestsTheEndAndChangesNoSetting)
{
    kvo.instances = {"Vantrel_COM1", "Vantrel_COM2"};
    const QStringList before = Snapshot();
    {
        frmSetup dlg(link, nullptr);
        dlg.show();
        ChangeEverything(dlg);
        QTest::mouseClick(dlg.findChild<QPushButton *>("btnExit"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), frmSetup::kExitRequested);
    }
    EXPECT_EQ(Snapshot(), before);

    // The next opening starts without the request.
    frmSetup again(link, nullptr);
    QTimer::singleShot(0, &again, [&again] { again.reject(); });
    EXPECT_NE(again.exec(), frmSetup::kExitRequested);
}

} // namespace
