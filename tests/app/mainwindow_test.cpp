// The main window's frame: start-up enumeration, caption, status blink,
// control inventory, shut-down and the Setup button sequence.

#include "app/mainforminventory.h"
#include "base/linetext.h"
#include "base/numeric.h"
#include "layout/formchecks.h"
#include "settings/settings.h"
#include "support/main_fixture.h"
#include "support/modal.h"
#include "support/session_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pelmora;

namespace {

const QString kConnecting =
    QStringLiteral("  Attempting  To  Establish  Communications  With  The  Device... ");

struct EnumCase {
    const char *what;
    std::vector<QByteArray> instances;
    int32_t endCode;
    QString deviceName;
    bool found;
    QString message;    // ConnectMessage
    QString nameForRun; // DeviceName after loading
};

void PrintTo(const EnumCase &c, std::ostream *os)
{
    *os << c.what;
}

class EnumerationTest : public MainWindowTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(EnumerationTest, ReportsWhatItFound)
{
    const EnumCase &c = GetParam();
    kvo.instances = c.instances;
    kvo.enumEndCode = c.endCode;
    WriteSetting(QStringLiteral("DeviceName"), c.deviceName);

    Load();
    EXPECT_EQ(form->Session().Flags().DeviceFound, c.found) << c.what;
    EXPECT_EQ(form->Session().Flags().ConnectMessage, c.message) << c.what;
    EXPECT_EQ(DeviceName, c.nameForRun) << c.what;
    EXPECT_EQ(StateOf(form->Session()), 1);
    EXPECT_EQ(form->PanelText(1), QStringLiteral("Status"));

    Tick(); // ConnectState
    EXPECT_EQ(form->PanelText(2), c.nameForRun);
    Tick(); // OpenDeviceState shows the enumeration's message
    EXPECT_EQ(form->PanelText(1), c.found ? kConnecting : QStringLiteral("  ") + c.message);

    form->close();
    // A name dropped for the run stays in the store.
    EXPECT_EQ(StoredSetting(QStringLiteral("DeviceName")), c.deviceName) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Load, EnumerationTest,
    ::testing::Values(
        EnumCase{"found", {"A", "Vantrel_COM1", "B"}, 62, "Vantrel_COM1", true, "", "Vantrel_COM1"},
        EnumCase{"none", {}, 62, "Vantrel_COM1", false, "No KVO device instances available", "Vantrel_COM1"},
        EnumCase{"missing",
                 {"A", "B"},
                 62,
                 "Reader_X",
                 false,
                 "Could not find device instance named Reader_X",
                 ""},
        EnumCase{"case differs",
                 {"vantrel_com1"},
                 62,
                 "Vantrel_COM1",
                 false,
                 "Could not find device instance named Vantrel_COM1",
                 ""},
        EnumCase{
            "failure", {"A"}, 5, "Vantrel_COM1", false, "Failed to Enumerate KVO devices", "Vantrel_COM1"}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST_F(MainWindowTest, EnumerationStopsAtTheConfiguredName)
{
    kvo.instances = {"A", "Vantrel_COM1", "B"};
    Load();
    EXPECT_EQ(kvo.Lines(), QStringList({"Enum", "Enum"}));
    EXPECT_EQ(Link().Record().OutCapacity, 4096);
    EXPECT_EQ(kvo.calls.front().request.AuxValue, 0);
}

TEST_F(MainWindowTest, NoDeviceIsOpenedWhileNoneWasFound)
{
    kvo.instances = {};
    Load();
    Tick(10);
    EXPECT_EQ(StateOf(form->Session()), 2);
    EXPECT_EQ(kvo.Lines(), QStringList({"Enum"}));
}

TEST_F(MainWindowTest, HugeDeviceNameIsShownCutAndStoredWhole)
{
    const QString huge(10 * 1024 * 1024, QLatin1Char('N'));
    const QString cut = huge.left(kOneLineChars) + QChar(0x2026);
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        WriteSetting(QStringLiteral("DeviceName"), huge);
        kvo.instances = {listed ? huge.toLatin1() : QByteArray("Vantrel_COM1")};
        kvo.transportStatus = 0;
        Load();
        form->show();
        for (int i = 0; i < 20; ++i) {
            Tick();
            QApplication::processEvents();
            ASSERT_LE(form->PanelText(1).size(), kOneLineChars + 1);
            ASSERT_LE(form->PanelText(2).size(), kOneLineChars + 1);
        }
        if (listed) {
            EXPECT_EQ(form->PanelText(2), cut);
            EXPECT_EQ(StateOf(form->Session()), 3); // opened under its whole name
        } else {
            EXPECT_EQ(form->Status().StatusText,
                      QString(QStringLiteral("  Could not find device instance named ") + huge)
                              .left(kOneLineChars) +
                          QChar(0x2026));
        }
        form->close();
        EXPECT_EQ(StoredSetting(QStringLiteral("DeviceName")), huge);
        form.reset();
    }
}

TEST(Version, CaptionAndTwoDigitParts)
{
    EXPECT_EQ(MainCaption(), QStringLiteral("Tolvane Picture Demonstration Program   Version 02.07.00"));
    EXPECT_EQ(TwoDigitVersionPart(0), QStringLiteral("00"));
    EXPECT_EQ(TwoDigitVersionPart(7), QStringLiteral("07"));
    EXPECT_EQ(TwoDigitVersionPart(12), QStringLiteral("12"));
    EXPECT_EQ(TwoDigitVersionPart(100), QStringLiteral("00"));
    EXPECT_EQ(TwoDigitVersionPart(123), QStringLiteral("23"));
}

TEST_F(MainWindowTest, CaptionCarriesTheVersionAfterLoading)
{
    Load();
    EXPECT_EQ(form->windowTitle(), MainCaption());
}

TEST_F(MainWindowTest, BlinkFollowsTheRoundedSecondsOfTheDay)
{
    Load();
    form->Session().SetState(SessionStep(0)); // no session step, only the blink
    const auto at = [this](double seconds) { clock.SetMs(int64_t(seconds * 1000 + 0.5)); };
    // 36000.5 rounds to 36000 (ties to even), so the message goes blank at
    // the first tick later than 36001.
    at(36000.5);
    form->ShowStatus(QStringLiteral("  Hello"));
    EXPECT_EQ(form->Status().StatusToggleTime, 36000);
    at(36001.0);
    form->Timer1_Timer();
    EXPECT_EQ(form->PanelText(1), QStringLiteral("  Hello"));
    at(36001.4);
    form->Timer1_Timer();
    EXPECT_EQ(form->PanelText(1), QString());
    EXPECT_EQ(form->Status().StatusToggleTime, 36001);
    at(36002.0);
    form->Timer1_Timer();
    EXPECT_EQ(form->PanelText(1), QString());
    at(36002.1);
    form->Timer1_Timer();
    EXPECT_EQ(form->PanelText(1), QStringLiteral("  Hello"));

    // 36001.5 rounds up to the even 36002.
    at(36001.5);
    form->ShowStatus(QStringLiteral("  Again"));
    EXPECT_EQ(form->Status().StatusToggleTime, 36002);
}

TEST_F(MainWindowTest, AStatusPostedEveryTickStaysSteady)
{
    Load();
    form->Session().SetState(SessionStep(0));
    for (int i = 0; i < 30; ++i) {
        form->ShowStatus(QStringLiteral(" Steady"));
        Tick();
        ASSERT_EQ(form->PanelText(1), QStringLiteral(" Steady"));
    }
}

TEST_F(MainWindowTest, EveryControlOfTheInventoryIsInPlace)
{
    Load();
    for (const ControlRow &s : MainFormControls()) {
        auto *w = form->findChild<QWidget *>(s.name);
        ASSERT_NE(w, nullptr) << s.name.toStdString();
        if (s.kind != ControlKind::Line) {
            EXPECT_EQ(w->geometry(), QRect(UnitsToPixels(s.rect.left), UnitsToPixels(s.rect.top),
                                           UnitsToPixels(s.rect.width), UnitsToPixels(s.rect.height)))
                << s.name.toStdString();
        }
        EXPECT_EQ(!w->isHidden(), s.visible) << s.name.toStdString();
        if (auto *l = qobject_cast<QLabel *>(w); l && s.kind == ControlKind::Label) {
            EXPECT_EQ(l->text(), s.caption);
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << s.name.toStdString();
        }
    }
    EXPECT_EQ(form->Controls().Label2->text(), QStringLiteral("Magnetic Read Status "));
    EXPECT_EQ(form->Controls().btnEncode->text(), QStringLiteral(" E&ncode Fixed Data "));
    EXPECT_EQ(form->Controls().Label3->palette().color(QPalette::WindowText), QColor(0, 64, 0));
    EXPECT_EQ(form->Controls().lblTrack2_L1->palette().color(QPalette::Window), QColor(0, 0, 128));
    EXPECT_EQ(form->PanelText(2), QStringLiteral("COM1"));
}

TEST_F(MainWindowTest, ControlsLieWhereTheDesignPutsThemAndApart)
{
    Load();
    const QWidget *client = form->centralWidget();
    // Some of each area, kind and frame; the ATR grid by its corners and
    // its one wider cell.
    ExpectControls(client, {
                               {"btnSetup", "Frame1", "&Setup...", 3420, 240, 960, 345},
                               {"Label23", "", "", 2175, 990, 4440, 255},
                               {"lblTrack3_L2", "", "", 120, 3765, 11655, 300},
                               {"Label14", "", "Smart Card Status ", 120, 5145, 1935, 255},
                               {"btnSAM6", "Frame3", "SAM 6", 1080, 720, 855, 375},
                               {"Label28", "", "TS ", 120, 6165, 615, 255},
                               {"Label53", "", "", 4920, 6165, 4455, 255},
                               {"Label66", "", "WI ", 2280, 7365, 615, 255},
                               {"Label75", "", "", 4920, 7365, 1935, 255},
                               {"Label27", "", "Tobrin", 9720, 7710, 2055, 390},
                           });
    // The bar between the areas runs past the right edge; the photo's
    // progress is shown over the photo's place.
    ExpectControlsApart(
        client, QSize(kMainDesignWidth, kMainDesignHeight), {"Label24"},
        {{"Picture1", "Label5"}, {"Picture1", "PictureProgress"}, {"Picture1", "PictureAmount"}});
}

TEST_F(MainWindowTest, EachFieldsCaptionNamesTheValuesBesideOrBelowIt)
{
    Load();
    const MainControls &c = form->Controls();
    const auto box = [](const QWidget *w) { return w->property("designRect").toRect(); };
    constexpr int kEdge = kUnitsPerPixel; // a shared border
    for (size_t f = 0; f < kFieldCount; ++f) {
        const QLabel *caption = c.Caption(Field(f));
        ASSERT_NE(caption, nullptr) << f;
        ASSERT_FALSE(c.Values(Field(f)).empty()) << caption->objectName().toStdString();
        const QRect named = box(caption);
        for (const QLabel *value : c.Values(Field(f))) {
            const QRect shown = box(value);
            const bool beside = shown.top() < named.bottom() && named.top() < shown.bottom() &&
                                std::abs(shown.left() - (named.right() + 1)) <= kEdge;
            const bool below = shown.left() < named.right() && named.left() < shown.right() &&
                               shown.top() >= named.bottom() + 1 - kEdge;
            EXPECT_TRUE(beside || below)
                << caption->objectName().toStdString() << " " << value->objectName().toStdString();
        }
    }
    EXPECT_EQ(c.Values(Field::Track2), (std::vector<QLabel *>{c.lblTrack2_L1, c.lblTrack2_L2}));
    EXPECT_EQ(c.Values(Field::Cardholder), (std::vector<QLabel *>{c.Label26, c.Label27}));
}

TEST_F(MainWindowTest, ValueLabelsShowMarkupLiterally)
{
    // A card whose track 1 reads as markup: the label shows every character
    // of it, tags and entity included, as wide as the plain text.
    Connected("Tolvane M2");
    const QByteArray markup = "<b>x</b> &amp; y";
    kvo.On("Call", 1, 129, [&markup](DeviceRecord &r) {
        SetReply(r, QByteArray(2, '\0') + char(markup.size()) + QByteArray(2, '\0') + markup);
        return 0;
    });
    form->Session().ReadStripe();
    const QLabel *shown = form->Controls().lblTrack1_L1;
    EXPECT_EQ(shown->text(), QString::fromLatin1(markup));
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    EXPECT_GE(shown->sizeHint().width(), shown->fontMetrics().horizontalAdvance(QString::fromLatin1(markup)));
}

// --- shut-down ---

TEST_F(MainWindowTest, ClosingWithNoDeviceOpenMakesNoCallButSavesTheSettings)
{
    Load();
    kvo.Clear();
    form->close();
    EXPECT_TRUE(kvo.Lines().isEmpty());
    for (const char *key :
         {"MSRReadDirManual", "ENCCoercivity", "SmartCardEnable", "PersonalEnabled", "PhotoEnabled",
          "ContRetry", "LatchEnable", "EjectEnable", "PowerFailDetectEnable", "LEDAtExitState"})
        EXPECT_NE(StoredSetting(QLatin1String(key)), QStringLiteral("<absent>")) << key;
    EXPECT_EQ(StoredSetting(QStringLiteral("MSRReadDirManual")), QStringLiteral("1"));
    EXPECT_EQ(StoredSetting(QStringLiteral("ENCCoercivity")), QStringLiteral("2"));
    EXPECT_EQ(StoredSetting(QStringLiteral("LEDAtExitState")), QStringLiteral("0"));
    // DeviceName is never written by the exit sequence.
    EXPECT_EQ(StoredSetting(QStringLiteral("DeviceName")), QStringLiteral("<absent>"));
}

TEST_F(MainWindowTest, ClosingAManualReaderSetsTheIndicatorAndCloses)
{
    WriteSetting(QStringLiteral("LEDAtExitState"), 1);
    Connected("Tolvane M1");
    const int32_t handle = Link().Handle();
    form->close();
    EXPECT_EQ(kvo.Lines(),
              QStringList({"Set c129 p0 t1 in=01 00 00 00", QStringLiteral("Close %1").arg(handle)}));
}

TEST_F(MainWindowTest, ClosingAMotorisedReaderAlsoStopsItsTransport)
{
    WriteSetting(QStringLiteral("LEDAtExitState"), 2);
    Connected("Tolvane M3");
    const int32_t handle = Link().Handle();
    form->close();
    EXPECT_EQ(kvo.Lines(), QStringList({"Set c129 p0 t1 in=02 00 00 00", "Set c130 p3 t3 in=00",
                                        QStringLiteral("Close %1").arg(handle)}));
}

// --- Setup button ---

TEST_F(MainWindowTest, SetupCancelledStillSavesAndReconnects)
{
    Connected("Tolvane M2");
    bool sawDialog = false;
    OnNextModal([&](QWidget *w) {
        sawDialog = w->objectName() == QStringLiteral("frmSetup");
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    form->btnSetup_Click();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(StateOf(form->Session()), 1);
    EXPECT_EQ(StoredSetting(QStringLiteral("EjectEnable")), QStringLiteral("1"));

    // The same instance is closed and opened again, identified and configured.
    kvo.Clear();
    Tick(2);
    const QStringList lines = kvo.Lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Close ")));
    EXPECT_EQ(lines[1], QStringLiteral("Open Vantrel_COM1"));
    EXPECT_EQ(lines[2], QStringLiteral("Get c0 p0 t2"));
}

TEST_F(MainWindowTest, SetupWithAnotherNameClosesTheDeviceAndTriesTheNewName)
{
    kvo.instances = {"Vantrel_COM1", "Vantrel_COM2"};
    Connected("Tolvane M2");
    OnNextModal([](QWidget *w) {
        auto *list = w->findChild<QListWidget *>(QStringLiteral("LstDeviceNames"));
        list->setCurrentRow(1);
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    const int32_t handle = Link().Handle();
    form->btnSetup_Click();
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM2"));
    EXPECT_FALSE(form->Session().Flags().DeviceOpen);
    EXPECT_TRUE(form->Session().Flags().DeviceFound);
    EXPECT_TRUE(kvo.Lines({"Enum"}).contains(QStringLiteral("Close %1").arg(handle)));
    kvo.Clear();
    Tick(2);
    EXPECT_EQ(kvo.Lines().value(0), QStringLiteral("Open Vantrel_COM2"));
}

TEST_F(MainWindowTest, SetupExitClosesTheWindowAfterSaving)
{
    Connected("Tolvane M2");
    form->show();
    OnNextModal([](QWidget *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    kvo.Clear();
    form->btnSetup_Click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(StoredSetting(QStringLiteral("ContRetry")), QStringLiteral("1"));
    // The device was told its exit colour and closed.
    EXPECT_EQ(kvo.Lines({"Enum"}).value(0), QStringLiteral("Set c129 p0 t1 in=00 00 00 00"));
}

} // namespace

namespace {

// A held-down key: every press and release waits in the queue before the
// first click is handled, so each would run inside the one before.
TEST_F(MainWindowTest, AHeldKeyOnAButtonDoesNotNestItsHandler)
{
    const struct {
        const char *button;
        const char *request; // the first request of one run of its handler
    } cases[] = {
        {"btnSAM5", "Call c2 f134 in=05"},
        {"btnUser0", "Call c2 f134 in=00"},
    };
    for (const auto &c : cases) {
        Connected("Tolvane M2");
        auto *button = form->findChild<QPushButton *>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        for (int i = 0; i < 200; ++i) {
            QCoreApplication::postEvent(button,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
            QCoreApplication::postEvent(button,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier));
        }
        button->click();
        QCoreApplication::processEvents();
        // The first click and at most a later one run the slot; none inside another.
        const qsizetype runs = kvo.Lines().count(QString::fromLatin1(c.request));
        EXPECT_GE(runs, 1) << c.button;
        EXPECT_LE(runs, 2) << c.button;
    }
}

} // namespace
