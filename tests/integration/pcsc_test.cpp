// The program on a real PC/SC stack: pcscd with vsmartcard's vpcd reader,
// found by the linked device library as "PCSC: Virtual PCD 00 00", with a
// demo card put in by vreader-vicc. A card's cycle shows what the same
// card shows in the virtual reader; a card pulled out in the middle of its
// photo leaves no photo file, and the cycle goes back to waiting. vpcd's
// second reader is the contactless field of the same instance: a card
// tapped there shows its identifier. Skipped where that stack is not
// running (scripts/pcscd-test-env.sh starts one).
//
// PC/SC runs in real time: the window's ticks are driven by hand with a
// short real pause between them, and every wait is bounded.

#include "../../vreader/tests/pcsc_stack.h"

#include "app/commandconsole.h"
#include "app/frmmain.h"
#include "base/eventlog.h"
#include "base/globals.h"
#include "device/devicerecord.h"
#include "kvo/contract.h"
#include "kvo/kvoapi.h"
#include "settings/settings.h"
#include "support/main_fixture.h"
#include "support/manual_clock.h"
#include "support/modal.h"
#include "support/session_state.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <map>
#include <optional>
#include <thread>

using namespace pelmora;

namespace {

using namespace std::chrono_literals;

// The demo cards as the virtual reader's built-in configuration has them,
// and manual virtual readers that hold them: the same file configures the
// virtual reader and the card tool, so both serve the very same card.
const char kConfig[] = R"json({
  "hand": { "insertDelayMs": 1500, "seatMs": 200, "removeDelayMs": 600000 },
  "models": [ { "name": "Generic Insert Reader", "transport": "manual" } ],
  "cards": [
    { "id": "chip_id", "label": "Chip ID card (Marabel Quillon)",
      "chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 65 B0 63",
                "personal": "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471 0093^",
                "photo": {} } },
    { "id": "chip_t1", "label": "Residence card, T=1 only (Olaf Estraven)",
      "chip": { "atr": "3B 88 81 31 FE 45 50 45 4C 4D 4F 52 41 31 FA",
                "personal": "ESTRAVEN^OLAF^Kessrin^1982-07-30^RESIDENCE 2231^",
                "photo": {} } }
  ],
  "instances": [
    { "name": "Holds_chip_id", "model": "Generic Insert Reader", "deck": ["chip_id"] },
    { "name": "Holds_chip_t1", "model": "Generic Insert Reader", "deck": ["chip_t1"] }
  ]
})json";

// The smart-card area's value labels.
const char *const kShownLabels[] = {"Label19", "Label20", "Label34", "Label35", "Label36", "Label37",
                                    "Label38", "Label39", "Label45", "Label46", "Label47", "Label48",
                                    "Label49", "Label51", "Label53", "Label55", "Label57", "Label59",
                                    "Label68", "Label69", "Label70", "Label71", "Label72", "Label73",
                                    "Label74", "Label75", "Label26", "Label27"};

// What the window shows of a processed card.
struct Shown {
    std::map<QString, QString> texts;
    QString protocolLine; // Label15
    bool photoShown = false;
    bool namesShown = false;
    QByteArray photoFile;
};

class ProgramOnPcsc : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearSettingsStore();
        ASSERT_TRUE(configFile_.open());
        configFile_.write(kConfig);
        configFile_.flush();
        ASSERT_EQ(KvoLoadConfigText(kConfig), 0);
        if (const std::string why = pcsc_stack::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        turn_.emplace();
        previous_ = QDir::currentPath();
    }
    void TearDown() override
    {
        form.reset();
        card.Pull();
        KvoReloadConfig(nullptr);
        SetAppClock(nullptr);
        if (!previous_.isEmpty())
            QDir::setCurrent(previous_);
    }

    // Opens the window on `instance`, working in `folder`.
    void Start(const QString &instance, const QTemporaryDir &folder)
    {
        form.reset();
        QDir::setCurrent(folder.path());
        WriteSetting(QStringLiteral("DeviceName"), instance);
        WriteSetting(QStringLiteral("ContRetry"), 1); // never a dialog: the open is retried
        form = std::make_unique<frmMain>(frmMain::Options{false});
        form->Form_Load();
        ASSERT_TRUE(form->Session().Flags().DeviceFound) << instance.toStdString() << " is not listed";
    }

    // What the virtual reader shows of `cardId`, on a hand-stepped clock.
    Shown OnTheVirtualReader(const char *cardId)
    {
        ManualClock clock(10 * 3600 * 1000);
        SetAppClock(&clock);
        Start(QStringLiteral("Holds_") + QLatin1String(cardId), virtualFolder_);
        bool processing = false, processed = false;
        for (int i = 0; i < 150 && !processed; ++i) {
            form->Timer1_Timer();
            clock.AdvanceMs(200);
            processing = processing || StateOf(form->Session()) == 5;
            processed = processing && StateOf(form->Session()) == 7;
        }
        EXPECT_TRUE(processed);
        Shown shown = Capture();
        form.reset();
        SetAppClock(nullptr);
        return shown;
    }

    // Starts the window on vpcd's reader (system clock) and ticks until it
    // reaches `state` (3: it waits for a card).
    void StartOnPcsc(int state = 3)
    {
        SetAppClock(nullptr);
        Start(QString::fromStdString(pcsc_stack::VpcdInstance()), pcscFolder_);
        ASSERT_TRUE(TickUntil(10s, [this, state] { return StateOf(form->Session()) == state; }));
    }

    // Runs Timer1 ticks, 10 ms of real time apart, until `done`.
    template <typename Condition> bool TickUntil(std::chrono::milliseconds limit, Condition done)
    {
        return pcsc_stack::WithinRealTime(limit, [&] {
            form->Timer1_Timer();
            return done();
        });
    }

    // A card inserted into vpcd's reader, processed: the session has gone
    // through state 5 to 7 (waiting for it to be pulled out).
    bool InsertAndProcess(const std::vector<std::string> &arguments)
    {
        if (!Insert(arguments))
            return false;
        bool processing = false;
        return TickUntil(20s, [&] {
            processing = processing || StateOf(form->Session()) == 5;
            return processing && StateOf(form->Session()) == 7;
        });
    }

    // A demo card put into vpcd's reader by the card tool.
    bool Insert(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> all = {"--config", configFile_.fileName().toStdString()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return card.Insert(all);
    }

    Shown Capture()
    {
        Shown shown;
        for (const char *name : kShownLabels) {
            const QLabel *label = form->findChild<QLabel *>(QLatin1String(name));
            EXPECT_TRUE(label) << name;
            shown.texts[QLatin1String(name)] = label ? label->text() : QString();
        }
        shown.protocolLine = form->Controls().Label15->text();
        shown.photoShown = !form->Controls().Picture1->isHidden();
        shown.namesShown = !form->Controls().Label26->isHidden();
        QFile photo(QStringLiteral("timage1.jpg"));
        if (photo.open(QIODevice::ReadOnly))
            shown.photoFile = photo.readAll();
        return shown;
    }

    QString PhotoPath() const { return pcscFolder_.filePath(QStringLiteral("timage1.jpg")); }

    pcsc_stack::VirtualCard card;
    std::unique_ptr<frmMain> form;

private:
    QTemporaryFile configFile_;
    QTemporaryDir virtualFolder_, pcscFolder_;
    std::optional<pcsc_stack::ReaderTurn> turn_;
    QString previous_;
};

struct CardCase {
    const char *name;
    const char *card;
    std::vector<std::string> options;
};

void PrintTo(const CardCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramOnPcscCard : public ProgramOnPcsc, public ::testing::WithParamInterface<CardCase> {};

TEST_P(ProgramOnPcscCard, ShowsTheCardAsTheVirtualReaderDoes)
{
    const CardCase &c = GetParam();
    const Shown expected = OnTheVirtualReader(c.card);
    ASSERT_EQ(expected.texts.at(QStringLiteral("Label19")), QStringLiteral("SmartCard"));
    ASSERT_FALSE(expected.photoFile.isEmpty());

    StartOnPcsc();
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.card);
    ASSERT_TRUE(InsertAndProcess(arguments));
    const Shown shown = Capture();
    for (const auto &[name, text] : expected.texts)
        EXPECT_EQ(shown.texts.at(name), text) << name.toStdString();
    EXPECT_TRUE(shown.namesShown);
    EXPECT_TRUE(shown.photoShown);
    EXPECT_EQ(shown.photoFile, expected.photoFile);
    // The protocol line names what pcscd negotiated: pcsc-lite runs T=1
    // where the card also offers it, the Tolvane readers T=0.
    const QString line = shown.protocolLine;
    EXPECT_TRUE(line == QStringLiteral("Using IS0 7816 T=0 Protocol") ||
                line == QStringLiteral("Using IS0 7816 T=1 Protocol"))
        << line.toStdString();
    if (expected.texts.at(QStringLiteral("Label57")) == QStringLiteral("ISO 7816 T=1")) {
        EXPECT_EQ(line, expected.protocolLine);
    }

    // Pulled out: the cycle waits for the next card.
    card.Pull();
    EXPECT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));
}

INSTANTIATE_TEST_SUITE_P(
    Pcsc, ProgramOnPcscCard,
    ::testing::Values(CardCase{"IdCard", "chip_id", {}}, CardCase{"T1Card", "chip_t1", {}},
                      CardCase{"T0CardFetchingWithGetResponse", "chip_id", {"--get-response"}},
                      CardCase{"T0CardInsistingOnTheExactLe", "chip_id", {"--resend-le"}}),
    [](const ::testing::TestParamInfo<CardCase> &test) { return std::string(test.param.name); });

TEST_F(ProgramOnPcsc, ACardPulledMidPhotoLeavesNoPhotoAndTheCycleWaitsAgain)
{
    StartOnPcsc();
    // Selects and reads of the name and the photo length are commands 1 to
    // 4; the card leaves at the fourth photo chunk.
    ASSERT_TRUE(InsertAndProcess({"--pull-after", "8", "chip_id"}));
    EXPECT_TRUE(pcsc_stack::WithinRealTime(2s, [&] { return card.Ended(); }));
    EXPECT_EQ(form->Controls().Label19->text(), QStringLiteral("SmartCard"));
    EXPECT_EQ(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));
    EXPECT_TRUE(form->Controls().Picture1->isHidden());
    // The photo's progress stays up where the transfer stopped.
    EXPECT_FALSE(form->Controls().PictureProgress->isHidden());
    EXPECT_FALSE(QFile::exists(PhotoPath()));

    EXPECT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));
    EXPECT_FALSE(QFile::exists(PhotoPath()));
}

TEST_F(ProgramOnPcsc, ACardAlreadyInTheReaderAtStartIsAskedOutAndReadWhenPutInAgain)
{
    Log().Clear();
    ASSERT_TRUE(Insert({"chip_id"}));
    ASSERT_TRUE(pcsc_stack::WithinRealTime(5s, pcsc_stack::CardSeen));
    StartOnPcsc(7);
    // It stays there, unread, for as long as the card stays in.
    pcsc_stack::WithinRealTime(1500ms, [&] {
        form->Timer1_Timer();
        return false;
    });
    EXPECT_EQ(StateOf(form->Session()), 7);
    const QString log = Log().Lines().join(u'\n');
    EXPECT_FALSE(log.contains(QStringLiteral("Smart Card: ATR"))) << log.toStdString();
    EXPECT_EQ(
        log.count(QStringLiteral("a card was in the reader when the session started; take it out and put "
                                 "it in again")),
        1)
        << log.toStdString();

    card.Pull();
    ASSERT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));
    ASSERT_TRUE(InsertAndProcess({"chip_id"}));
    EXPECT_EQ(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));
}

// On a PC/SC reader the Commands window gets the card's own 61 xx, shows its
// GET RESPONSE as an exchange of its own, and a line expecting 61 XX passes
// (as the same script does through pelmora-cli apdu).
TEST_F(ProgramOnPcsc, TheCommandsWindowSeesTheCardsOwnStatusWordsAndItsFollowUps)
{
    StartOnPcsc();
    ASSERT_TRUE(InsertAndProcess({"--get-response", "chip_id"}));
    form->ShowCommands();
    CommandConsole *console = form->Commands();
    ASSERT_NE(console, nullptr);
    console->SetTarget(0);
    EXPECT_TRUE(console->RunScript(QStringLiteral("00 A4 02 0C 02 00 01\n"
                                                  "00 B0 81 00 64 => 61 XX\n")));
    const QString t = console->Transcript();
    EXPECT_TRUE(t.contains(QStringLiteral("< 61 64"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("> 00 C0 00 00 64   (follow-up)"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("QUILLON^MARABEL"))) << t.toStdString();
    card.Pull();
}

TEST_F(ProgramOnPcsc, AReaderNotListedIsExplainedWithTheReadersPcscdHas)
{
    Log().Clear();
    WriteSetting(QStringLiteral("DeviceName"), QStringLiteral("PCSC: Nowhere 00 00"));
    form = std::make_unique<frmMain>(frmMain::Options{false});
    form->Form_Load();
    EXPECT_FALSE(form->Session().Flags().DeviceFound);
    const QStringList why = Log().Lines().filter(
        QStringLiteral("\"PCSC: Nowhere 00 00\" is not listed. pcscd lists no reader of that name, only "));
    ASSERT_EQ(why.size(), 1) << Log().Lines().join(u'\n').toStdString();
    EXPECT_TRUE(why[0].contains(QStringLiteral("\"") + QString::fromStdString(pcsc_stack::VpcdInstance()) +
                                QStringLiteral("\"")))
        << why[0].toStdString();
}

TEST_F(ProgramOnPcsc, TheLogSaysOnceThatThereIsNoMagneticHeadAndTellsOfCardsThatWereThere)
{
    Log().Clear();
    StartOnPcsc();
    const auto count = [](const QString &text) { return Log().Lines().filter(text).size(); };
    // The reader was empty at the start: nothing was released or removed.
    EXPECT_EQ(count(QStringLiteral("Card released")), 0) << Log().Lines().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("Card removed")), 0);

    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(InsertAndProcess({"chip_id"}));
        card.Pull();
        ASSERT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));
    }
    const QString log = Log().Lines().join(u'\n');
    EXPECT_EQ(count(QStringLiteral("Magnetic stripe: this reader has no magnetic head")), 1)
        << log.toStdString();
    // The preparation at the open is the one stripe request logged as failed.
    EXPECT_EQ(count(QStringLiteral("Device call failed: Call component 1 ")), 1) << log.toStdString();
    EXPECT_EQ(count(QStringLiteral("component 1 ")), 1);
    EXPECT_EQ(count(QStringLiteral("Card released")), 2);
    EXPECT_EQ(count(QStringLiteral("Card removed")), 2);
}

TEST_F(ProgramOnPcsc, TheCardButtonOnAnEmptyReaderSaysNoChipAnswered)
{
    Log().Clear();
    StartOnPcsc();
    form->Controls().btnUser0->click();
    EXPECT_EQ(form->Controls().Label19->text(), QStringLiteral("Incompatible Card"));
    EXPECT_EQ(Log().Lines().filter(QStringLiteral("Smart Card: no chip answered")).size(), 1)
        << Log().Lines().join(u'\n').toStdString();
}

// A card whose reply is longer than the program's 4096-byte buffer: the
// program is told once, logs it once and goes on; polling stays quiet, and
// the next card is read as usual.
TEST_F(ProgramOnPcsc, AReplyTooLongForTheProgramIsLoggedOnceAndTheNextCardIsRead)
{
    Log().Clear();
    StartOnPcsc();
    // The record's SELECT is command 1; its READ BINARY gets the long reply.
    ASSERT_TRUE(InsertAndProcess({"--long-reply", "2", "chip_id"}));
    EXPECT_NE(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));
    const auto tooLong = [] {
        const QStringList lines = Log().Lines();
        return std::count_if(lines.begin(), lines.end(), [](const QString &l) {
            return l.contains(QStringLiteral("KVO_ERR_BUFFER_TOO_SMALL"));
        });
    };
    pcsc_stack::WithinRealTime(1s, [&] {
        form->Timer2_Timer();
        return false;
    });
    EXPECT_EQ(tooLong(), 1) << Log().Lines().join(u'\n').toStdString();

    card.Pull();
    ASSERT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));
    ASSERT_TRUE(InsertAndProcess({"chip_id"}));
    EXPECT_EQ(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));
    EXPECT_FALSE(form->Controls().Picture1->isHidden());
    EXPECT_EQ(tooLong(), 1) << Log().Lines().join(u'\n').toStdString();
}

TEST_F(ProgramOnPcsc, ADualInterfaceReaderShowsTheContactCycleAndATappedCardsIdentifier)
{
    Log().Clear();
    StartOnPcsc();
    ASSERT_TRUE(InsertAndProcess({"chip_id"}));
    EXPECT_EQ(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));

    pcsc_stack::VirtualCard tapped(pcsc_stack::VpcdFieldPort());
    ASSERT_TRUE(tapped.Insert({"picc_classic_1k"}));
    QString box;
    OnNextModal(
        [&](QWidget *modal) {
            if (auto *message = qobject_cast<QMessageBox *>(modal))
                box = message->text();
            modal->close();
        },
        20000);
    // Notifications are polled by the window's second timer.
    ASSERT_TRUE(pcsc_stack::WithinRealTime(10s, [&] {
        form->Timer2_Timer();
        return !box.isEmpty();
    }));
    EXPECT_EQ(box, QStringLiteral("Read Mifare card ID = 5A 3C 91 E2 ."));
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QStringLiteral("MIFARE Classic 1K, ISO 14443 A part 3"));
    EXPECT_EQ(form->Controls().lblTrack2_L1->text(), QString());

    // Left on the reader: no second box. The contact card still waits to be
    // pulled out, and its cycle goes on when it is.
    ModalCloser closer;
    pcsc_stack::WithinRealTime(1500ms, [&] {
        form->Timer2_Timer();
        return false;
    });
    EXPECT_EQ(closer.closed(), 0);
    EXPECT_EQ(StateOf(form->Session()), 7);
    card.Pull();
    EXPECT_TRUE(TickUntil(10s, [this] { return StateOf(form->Session()) == 3; }));

    // The event log holds both: the contact card's slot and the tap.
    const QStringList lines = Log().Lines();
    const auto logged = [&](const QString &part) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(part); });
    };
    EXPECT_TRUE(logged(QStringLiteral("Smart Card: ATR 3B "))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(logged(QStringLiteral("Cardholder: ")));
    EXPECT_TRUE(logged(QStringLiteral("identifier 5A 3C 91 E2")));
}

} // namespace
