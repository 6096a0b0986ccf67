// The event log as a run writes it on a scripted device, its window, the
// command line's device, and copying what the main window shows.

#include "app/eventlogwindow.h"
#include "base/eventlog.h"
#include "kvo/contract.h"
#include "settings/settings.h"
#include "support/main_fixture.h"
#include "support/session_state.h"
#include "support/small_tmpfs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace pelmora;

namespace {

class EventLogRun : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Log().Clear();
    }

    // Whether some line of the log ends with `text` (after its time stamp).
    static bool Logged(const QString &text)
    {
        for (const QString &line : Log().Lines())
            if (line.mid(14) == text)
                return true;
        return false;
    }
    static int CountContaining(const QString &text)
    {
        int n = 0;
        for (const QString &line : Log().Lines())
            n += line.contains(text) ? 1 : 0;
        return n;
    }
};

TEST_F(EventLogRun, TellsHowTheReaderWasFoundOpenedAndConfigured)
{
    kvo.instances = {"Spare", "Vantrel_COM1"};
    Connected("Tolvane M4");
    EXPECT_TRUE(Logged(QStringLiteral("Device instances listed: \"Spare\", \"Vantrel_COM1\"")));
    EXPECT_TRUE(Logged(QStringLiteral(
        "Device opened \"Vantrel_COM1\" (handle 81): model \"Tolvane M4\", software \"TEST 1.0\"")));
    EXPECT_EQ(CountContaining(QStringLiteral("Device configured:")), 1);
    // Stamped by the program's clock.
    EXPECT_TRUE(Log().Lines().first().startsWith(QStringLiteral("10:00:00.000  ")));
}

TEST_F(EventLogRun, TheConfigurationLineSaysWhetherTheMagneticReadWasPrepared)
{
    const struct {
        int32_t result;
        const char *line;
    } cases[] = {
        {0, "Device configured: indicator green, magnetic read prepared, power-fail detection on"},
        {50, "Device configured: indicator green, magnetic read not prepared (KVO_ERR_NOT_SUPPORTED (50)), "
             "power-fail detection on"},
    };
    QStringList requests[2];
    for (int i = 0; i < 2; ++i) {
        form.reset();
        Log().Clear();
        kvo.Clear();
        kvo.On("Call", 1, 128, [&](DeviceRecord &) { return cases[i].result; });
        Connected("Tolvane M2");
        EXPECT_TRUE(Logged(QString::fromLatin1(cases[i].line))) << Log().Lines().join(u'\n').toStdString();
        requests[i] = kvo.Lines();
    }
    // Only the words differ: the session sends the same requests.
    EXPECT_EQ(requests[0], requests[1]);
}

TEST_F(EventLogRun, ACardInTheReaderWhenTheSessionStartsIsExplainedOnce)
{
    const QString why = QStringLiteral("Card not read: a card was in the reader when the session started; "
                                       "take it out and put it in again");
    // A motorised reader still holding a card: ejected, then waited for.
    kvo.model = "Tolvane M2";
    kvo.transportStatus = KVO_TR_AT_SLOT | KVO_TR_TAKEN_IN;
    Load();
    Tick(6);
    EXPECT_EQ(StateOf(form->Session()), 6);
    EXPECT_EQ(CountContaining(why), 1);

    // Taken out, and a card put in afterwards is read without a word of it.
    kvo.transportStatus = 0;
    Tick();
    kvo.transportStatus = KVO_TR_AT_SLOT | KVO_TR_TAKEN_IN;
    Tick(3);
    EXPECT_TRUE(Logged(QStringLiteral("Card taken in")));
    EXPECT_EQ(CountContaining(why), 1);

    // An empty reader at start says nothing.
    form.reset();
    Log().Clear();
    kvo.transportStatus = 0;
    Load();
    Tick(4);
    EXPECT_EQ(StateOf(form->Session()), 3);
    EXPECT_EQ(CountContaining(why), 0);
}

TEST_F(EventLogRun, EjectReleaseAndRemovalAreLoggedOnlyForACardThatWasThere)
{
    WriteSetting(QStringLiteral("SmartCardEnable"), 0);
    constexpr int kMotorisedIn = KVO_TR_AT_SLOT | KVO_TR_TAKEN_IN, kManualIn = KVO_TR_AT_SLOT | KVO_TR_SEATED;
    const struct {
        const char *model;
        bool cardAtStart;
        int inserted; // the transport status with a card in
        const char *gone;
    } cases[] = {
        {"Tolvane M2", false, kMotorisedIn, "Card ejected"},
        {"Tolvane M2", true, kMotorisedIn, "Card ejected"},
        {"Tolvane M1", false, kManualIn, "Card released"},
        {"Tolvane M1", true, kManualIn, "Card released"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.cardAtStart ? ", card at start" : ", empty at start"));
        form.reset();
        Log().Clear();
        kvo.model = c.model;
        kvo.transportStatus = c.cardAtStart ? c.inserted : 0;
        Load();
        Tick(4);
        kvo.transportStatus = 0; // taken out, or never there
        Tick(3);
        ASSERT_EQ(StateOf(form->Session()), 3);
        const int once = c.cardAtStart ? 1 : 0;
        EXPECT_EQ(CountContaining(QString::fromLatin1(c.gone)), once)
            << Log().Lines().join(u'\n').toStdString();
        EXPECT_EQ(CountContaining(QStringLiteral("Card removed")), once);

        // The Eject button on an empty reader: nothing to tell of a card.
        Log().Clear();
        form->Session().RemoveCard();
        Tick(3);
        EXPECT_EQ(StateOf(form->Session()), 3);
        EXPECT_TRUE(Log().Lines().filter(QStringLiteral("Card ")).isEmpty())
            << Log().Lines().join(u'\n').toStdString();

        // A card of the cycle is let go and seen to leave, as ever.
        kvo.transportStatus = c.inserted;
        Tick(3);
        kvo.transportStatus = 0;
        Tick(3);
        EXPECT_EQ(StateOf(form->Session()), 3);
        EXPECT_EQ(CountContaining(QString::fromLatin1(c.gone)), 1) << Log().Lines().join(u'\n').toStdString();
        EXPECT_EQ(CountContaining(QStringLiteral("Card removed")), 1);
    }
}

TEST_F(EventLogRun, AReaderWithoutAMagneticHeadIsSaidOnceForEachOpen)
{
    const QString noHead = QStringLiteral("Magnetic stripe: this reader has no magnetic head");
    const QString failedMag = QStringLiteral("Device call failed: Call component 1 ");
    WriteSetting(QStringLiteral("SmartCardEnable"), 0);
    // A PC/SC reader refuses every request to the magnetic head.
    bool refuse = true;
    for (const char *op : {"Get", "Set", "Call"})
        kvo.On(op, KVO_COMP_MAGREADER, -1, [&refuse](DeviceRecord &r) {
            if (refuse)
                return int32_t{KVO_ERR_NOT_SUPPORTED};
            r.Status = KVO_STATUS_DONE;
            return int32_t{KVO_OK};
        });

    // Two cards, then the reader opened again and one more card.
    const auto run = [&] {
        form.reset();
        Log().Clear();
        kvo.nextHandle = 81;
        Connected("PC/SC Reader");
        for (int card = 0; card < 3; ++card) {
            if (card == 2) {
                form->Session().SetState(SessionStep::ConnectState);
                Tick(2);
            }
            kvo.transportStatus = KVO_TR_AT_SLOT | KVO_TR_SEATED;
            Tick(3);
            kvo.transportStatus = 0;
            Tick(3);
            EXPECT_EQ(StateOf(form->Session()), 3) << card;
            if (refuse && card == 1) {
                EXPECT_EQ(CountContaining(noHead), 1) << Log().Lines().join(u'\n').toStdString();
                EXPECT_EQ(CountContaining(failedMag), 1);
            }
        }
        return kvo.Lines();
    };

    const QStringList refused = run();
    EXPECT_EQ(CountContaining(noHead), 2);
    EXPECT_EQ(CountContaining(failedMag), 2); // the preparation of each open
    EXPECT_EQ(CountContaining(QStringLiteral("magnetic read not prepared (KVO_ERR_NOT_SUPPORTED (50))")), 2);

    // Only the words differ: the session sends what it sends to a reader with a head.
    refuse = false;
    const QStringList answered = run();
    EXPECT_EQ(CountContaining(noHead), 0);
    EXPECT_EQ(answered, refused);
}

TEST_F(EventLogRun, AFailedDeviceCallIsLoggedWithItsCodeAndTheReaderAsLost)
{
    Connected("Tolvane M2");
    kvo.transportResult = 121;
    Tick();
    EXPECT_TRUE(Logged(
        QStringLiteral("Device call failed: Get component 130 property 0 -> KVO_ERR_NOT_RESPONDING (121)")));
    EXPECT_TRUE(Logged(QStringLiteral("Device lost: the transport status could not be read "
                                      "(KVO_ERR_NOT_RESPONDING (121)); connecting again")));
    kvo.transportResult = 0;
    Tick(3);
    EXPECT_EQ(CountContaining(QStringLiteral("Device re-opened \"Vantrel_COM1\"")), 1);
}

TEST_F(EventLogRun, AReaderThatWillNotOpenIsExplainedOnce)
{
    WriteSetting(QStringLiteral("ContRetry"), 1); // retry without the Setup dialog
    kvo.openResult = 2;
    Load();
    Tick(6);
    EXPECT_EQ(CountContaining(QStringLiteral("Could not open \"Vantrel_COM1\": KVO_ERR_NO_DEVICE (2).")), 1);
    EXPECT_EQ(CountContaining(QStringLiteral("The virtual reader uses ")), 1);
}

TEST_F(EventLogRun, APcscNameNotListedIsExplainedByWhatTheLibrarySaysOfPcscd)
{
    const struct {
        int32_t result;
        QList<QByteArray> readers;
        const char *says;
    } cases[] = {
        {KVO_ERR_NO_SERVICE,
         {},
         "\"PCSC: Gone 00 00\" is not listed. pcscd, the PC/SC service, cannot be reached"},
        {KVO_OK, {}, "\"PCSC: Gone 00 00\" is not listed. pcscd lists no reader at all"},
        {KVO_OK,
         {"PCSC: Desk 00 00", "PCSC: Pad 01 00"},
         "\"PCSC: Gone 00 00\" is not listed. pcscd lists no reader of that name, only \"PCSC: Desk 00 00\", "
         "\"PCSC: Pad 01 00\"."},
    };
    for (const auto &c : cases) {
        form.reset();
        Log().Clear();
        kvo.pcscResult = c.result;
        kvo.pcscReaders = c.readers;
        kvo.instances = {"Vantrel_COM1"};
        for (const QByteArray &name : c.readers)
            kvo.instances.push_back(name);
        WriteSetting(QStringLiteral("DeviceName"), QStringLiteral("PCSC: Gone 00 00"));
        Load();
        EXPECT_EQ(CountContaining(QString::fromLatin1(c.says)), 1) << Log().Lines().join(u'\n').toStdString();
    }

    // A name of the virtual reader's is explained without asking about pcscd.
    form.reset();
    kvo.pcscQueries = 0;
    WriteSetting(QStringLiteral("DeviceName"), QStringLiteral("Nowhere"));
    Load();
    EXPECT_EQ(CountContaining(QStringLiteral("\"Nowhere\" is not listed. The virtual reader uses ")), 1);
    EXPECT_EQ(kvo.pcscQueries, 0);
}

TEST_F(EventLogRun, TheCommandLineDeviceServesThisRunOnly)
{
    kvo.instances = {"Vantrel_COM1", "Other"};
    WriteSetting(QStringLiteral("DeviceName"), QStringLiteral("Vantrel_COM1"));
    form = std::make_unique<frmMain>(
        frmMain::Options{.runTimers = false, .deviceName = QStringLiteral("Other"), .library = &kvo});
    form->Form_Load();
    EXPECT_EQ(DeviceName, QStringLiteral("Other"));
    Tick(2);
    ASSERT_FALSE(kvo.calls.empty());
    EXPECT_TRUE(kvo.Lines().contains(QStringLiteral("Open Other")));
    form->close();
    EXPECT_EQ(ReadSetting(QStringLiteral("DeviceName"), QString()), QStringLiteral("Vantrel_COM1"));
}

class EventLogWindowTest : public EventLogRun {
protected:
    frmMain &Shown()
    {
        Connected("Tolvane M2");
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
};

TEST_F(EventLogWindowTest, OpensFromItsButtonAndFromCtrlLWithoutTakingTheFocus)
{
    frmMain &w = Shown();
    EXPECT_FALSE(w.EventLogButton()->toolTip().isEmpty());
    EXPECT_TRUE(w.EventLogButton()->toolTip().contains(QStringLiteral("Ctrl+L")));
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(w.EventLogView(), nullptr);
    EXPECT_TRUE(w.EventLogView()->isVisible());
    EXPECT_FALSE(w.EventLogView()->isModal());
    w.EventLogView()->close();
    QTest::mouseClick(w.EventLogButton(), Qt::LeftButton);
    EXPECT_TRUE(w.EventLogView()->isVisible());

    // The view holds the run so far; a new line arrives without moving the focus.
    EXPECT_EQ(w.EventLogView()->View()->toPlainText(), Log().Lines().join(u'\n'));
    QCoreApplication::processEvents();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    LogEvent(QStringLiteral("Card at the slot"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &w);
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == &w || w.isAncestorOf(focused));
    EXPECT_TRUE(w.EventLogView()->View()->toPlainText().endsWith(QStringLiteral("  Card at the slot")));
}

TEST_F(EventLogWindowTest, FollowsTheNewestLineUnlessScrolledUp)
{
    frmMain &w = Shown();
    w.ShowEventLog();
    QScrollBar *bar = w.EventLogView()->View()->verticalScrollBar();
    for (int i = 0; i < 300; ++i)
        LogEvent(QStringLiteral("line %1").arg(i));
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);
    LogEvent(QStringLiteral("while reading"));
    EXPECT_EQ(bar->value(), 10);

    bar->setValue(bar->maximum());
    LogEvent(QStringLiteral("following again"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(EventLogWindowTest, CopiesSavesAndClears)
{
    frmMain &w = Shown();
    w.ShowEventLog();
    EventLogWindow *v = w.EventLogView();
    LogEvent(QStringLiteral("track \"%B1\x01\""));
    const QString all = Log().Lines().join(u'\n') + u'\n';

    QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("btnCopyAll")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), all);
    EXPECT_TRUE(all.contains(QStringLiteral("track \"%B1\\x01\"")));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(v->SaveTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), all);

    QTest::mouseClick(v->findChild<QPushButton *>(QStringLiteral("btnClear")), Qt::LeftButton);
    EXPECT_EQ(Log().Count(), 0);
    EXPECT_TRUE(v->View()->toPlainText().isEmpty());
}

TEST_F(EventLogWindowTest, SavingOnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    SmallTmpfs disk(64);
    if (!disk.isValid())
        GTEST_SKIP() << disk.why().toStdString();
    const QString path = disk.filePath(QStringLiteral("events.txt"));
    const QByteArray old = "an earlier run's log\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    ASSERT_TRUE(disk.Fill());

    frmMain &w = Shown();
    w.ShowEventLog();
    // Well under a write buffer's size: nothing reaches the disk before the end.
    for (int i = 0; i < 20; ++i)
        LogEvent(QStringLiteral("line %1").arg(i));
    QString error;
    EXPECT_FALSE(w.EventLogView()->SaveTo(path, &error));
    EXPECT_EQ(error, QStringLiteral("No space left on device"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"events.txt", "filler"}));
}

// The window on a log of its own, shown and active, as a user who has
// clicked into it has it.
class EventLogWindowAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *line : {"Card at the slot", "Smart Card: ATR 3B 02 14 50", "Card removed",
                                 "Card at the slot", "Smart Card: no chip answered", "Card removed"})
            log.Add(QString::fromLatin1(line));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The line of the view's selection, and the selected text.
    int SelectedLine() const { return window.View()->textCursor().blockNumber(); }
    QString Selected() const { return window.View()->textCursor().selectedText(); }
    QLabel *FindStatus() const { return window.findChild<QLabel *>(QStringLiteral("lblFindStatus")); }

    EventLog log;
    EventLogWindow window{log};
};

TEST_F(EventLogWindowAlone, LongLinesWrapAndCopyWhole)
{
    window.resize(400, 300);
    const QString line = QStringLiteral("Smart Card: ATR ") + QString(600, u'A') + QStringLiteral(" end");
    log.Add(line);
    QCoreApplication::processEvents();
    QPlainTextEdit *view = window.View();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    const QTextBlock last = view->document()->lastBlock();
    EXPECT_GT(last.layout()->lineCount(), 1);
    // Selected from end to end, the wrapped line is one line again.
    QTextCursor cursor(last);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log.Lines().last());
}

TEST_F(EventLogWindowAlone, CtrlFFindsAndEnterAndF3GoRoundTheMatches)
{
    QLineEdit *field = window.FindField();
    EXPECT_FALSE(field->isVisible());
    QTest::keyClick(window.View(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(field->isVisible());
    EXPECT_TRUE(field->hasFocus());

    QTest::keyClicks(field, QStringLiteral("card at"));
    // Each key goes on to the next match, round from the last to the first;
    // the shifted keys go back.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int line;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, 0},   {Qt::Key_Return, Qt::NoModifier, 3},
        {Qt::Key_Return, Qt::NoModifier, 0},   {Qt::Key_Return, Qt::ShiftModifier, 3},
        {Qt::Key_F3, Qt::ShiftModifier, 0},    {Qt::Key_F3, Qt::NoModifier, 3},
        {Qt::Key_Enter, Qt::ShiftModifier, 0},
    };
    for (const auto &step : steps) {
        QTest::keyClick(field, step.key, step.modifiers);
        EXPECT_EQ(SelectedLine(), step.line) << int(step.key) << " " << int(step.modifiers);
        EXPECT_EQ(Selected(), QStringLiteral("Card at"));
        EXPECT_EQ(FindStatus()->text(), QString());
    }

    // No match: it says so and leaves the selection where it was.
    field->setText(QStringLiteral("photo"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(FindStatus()->text(), QStringLiteral("not found"));
    EXPECT_EQ(SelectedLine(), 0);
    EXPECT_EQ(Selected(), QStringLiteral("Card at"));

    // Ctrl+F from the log again: the field, its text ready to be replaced.
    window.View()->setFocus();
    QTest::keyClick(window.View(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("photo"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(window.View()->hasFocus());
}

TEST_F(EventLogWindowTest, TheButtonCoversNoControlOfTheWindowAtAnySize)
{
    frmMain &w = Shown();
    for (const QSize size : {QSize(1600, 1200), QSize(800, 600), QSize(1280, 720)}) {
        w.resize(size);
        w.Form_Resize();
        const QRect button = w.EventLogButton()->geometry();
        for (QWidget *other : w.centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other == w.EventLogButton() || !other->property("designRect").isValid())
                continue;
            EXPECT_FALSE(button.intersects(other->geometry()))
                << other->objectName().toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST_F(EventLogWindowTest, CopyCardDataGivesEveryValueShownWithItsLabel)
{
    frmMain &w = Shown();
    const MainControls &c = w.Controls();
    // A card as the window shows it, label by label; track 3 is empty.
    const std::pair<QLabel *, QString> shown[] = {
        {c.Label3, QStringLiteral("Good Read")},
        {c.Label23, QStringLiteral("ISO/ABA")},
        {c.lblTrack1_L1, QString(100, u'A')},
        {c.lblTrack1_L2, QStringLiteral("BC")},
        {c.lblTrack2_L1, QStringLiteral(";9999991234567890=99121011445?")},
        {c.Label19, QStringLiteral("SmartCard")},
        {c.Label15, QStringLiteral("Using IS0 7816 T=1 Protocol")},
        {c.Label20, QStringLiteral("3B  F2  13  00  FF  C0  0A  31  20  45  14  50  C4  ")},
        {c.Label34, QStringLiteral("3B")},
        {c.Label45, QStringLiteral("NA")},
        {c.Label68, QStringLiteral("05")},
        {c.Label53, QStringLiteral("14 50 ")},
        {c.Label35, QStringLiteral("F2")},
        {c.Label46, QStringLiteral("NA")},
        {c.Label69, QStringLiteral("04")},
        {c.Label55, QStringLiteral("Direct")},
        {c.Label36, QStringLiteral("13")},
        {c.Label47, QStringLiteral("0A")},
        {c.Label70, QStringLiteral("01")},
        {c.Label57, QStringLiteral("ISO 7816 T=0, T=1")},
        {c.Label37, QStringLiteral("00")},
        {c.Label48, QStringLiteral("31")},
        {c.Label71, QStringLiteral("03")},
        {c.Label59, QStringLiteral("5 Volt")},
        {c.Label38, QStringLiteral("FF")},
        {c.Label49, QStringLiteral("C4")},
        {c.Label72, QStringLiteral("FF")},
        {c.Label74, QStringLiteral("LRC")},
        {c.Label39, QStringLiteral("C0")},
        {c.Label51, QStringLiteral("02")},
        {c.Label73, QStringLiteral("0A")},
        {c.Label75, QStringLiteral("38400 bits/sec")},
    };
    for (const auto &[label, text] : shown)
        label->setText(text);
    // The cardholder panel keeps its sample texts while hidden: not copied.
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString card = QStringLiteral("Magnetic Read Status: Good Read\n"
                                        "Magnetic Format: ISO/ABA\n"
                                        "Track1 Data: ") +
                         QString(100, u'A') +
                         QStringLiteral("BC\n"
                                        "Track 2 Data: ;9999991234567890=99121011445?\n"
                                        "Smart Card Type: SmartCard\n"
                                        "Smart Card Status: Using IS0 7816 T=1 Protocol\n"
                                        "Smart Card ATR: 3B F2 13 00 FF C0 0A 31 20 45 14 50 C4\n"
                                        "TS: 3B\nT0: F2\n"
                                        "TA1: 13\nTB1: 00\nTC1: FF\nTD1: C0\n"
                                        "TA2: NA\nTB2: NA\nTC2: 0A\nTD2: 31\n"
                                        "HLen: 02\nHist Bytes: 14 50\nTCK: C4\n"
                                        "Convention: Direct\nProtocols: ISO 7816 T=0, T=1\n"
                                        "FI: 01\nDI: 03\nN: FF\nWI: 0A\nCWI: 05\nBWI: 04\nEDC: LRC\n"
                                        "Voltage: 5 Volt\nData Rate: 38400 bits/sec\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), card);

    // Shown, the name and the text under it make one line.
    c.Label26->setText(QStringLiteral("Marabel Quillon"));
    c.Label27->setText(QStringLiteral("Tobrin"));
    for (QLabel *l : {c.Label25, c.Label26, c.Label27})
        l->show();
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              card + QStringLiteral("CardHolder: Marabel Quillon Tobrin\n"));

    // What a card sends stays on its value's line, escaped as the log does.
    c.Label26->setText(QStringLiteral("Mara\x01") + QStringLiteral("bel\nQuillon"));
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              card + QStringLiteral("CardHolder: Mara\\x01bel\\x0AQuillon Tobrin\n"));

    EXPECT_EQ(c.Label3->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(c.Label20->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(c.Label75->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(c.Label21->contextMenuPolicy(), Qt::DefaultContextMenu); // a caption
}

} // namespace
