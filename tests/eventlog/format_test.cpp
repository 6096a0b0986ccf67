// The event log's texts: time stamps, escaping, the bounded store and its
// file, result-code names, the reasons given for a missing reader, and the
// lines each subsystem writes.

#include "app/carddata.h"
#include "app/commandline.h"
#include "base/clock.h"
#include "base/eventlog.h"
#include "base/outputfile.h"
#include "device/kvo.h"
#include "device/resultname.h"
#include "device/runoutputs.h"
#include "magstripe/magevents.h"
#include "settings/settings.h"
#include "smartcard/scevents.h"
#include "support/manual_clock.h"
#include "support/small_tmpfs.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pelmora;

namespace {

TEST(EventLogFormat, ClockStamps)
{
    const struct {
        int64_t ms;
        const char *text;
    } cases[] = {
        {0, "00:00:00.000"},        {1, "00:00:00.001"},          {36000200, "10:00:00.200"},
        {86399999, "23:59:59.999"}, {86400000, "24:00:00.000"},   // the clock goes on counting past midnight
        {-5, "00:00:00.000"},       {360000000, "100:00:00.000"}, // a program left running for days
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClockStamp(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(EventLogFormat, EscapesWhatWouldBreakTheLine)
{
    const struct {
        QString in;
        const char *out;
    } cases[] = {
        {QStringLiteral("plain %B1234^A/B?"), "plain %B1234^A/B?"},
        {QStringLiteral("a\nb"), "a\\x0Ab"},
        {QStringLiteral("cr\rlf"), "cr\\x0Dlf"},
        {QString(QChar(0)) + QStringLiteral("z"), "\\x00z"},
        {QStringLiteral("tab\t"), "tab\\x09"},
        {QString(QChar(0x7F)), "\\x7F"},
        {QString(QChar(0x85)), "\\x85"},     // NEL, a C1 line break
        {QString(QChar(0x2028)), "\\u2028"}, // Unicode line separator
        {QStringLiteral("back\\slash"), "back\\\\slash"},
        {QString(QChar(0xE9)), "\xC3\xA9"}, // Latin-1 letters stay
        // A value's own double quotes are told from the ones around it;
        // the program's own quotes stay bare.
        {QStringLiteral("Cardholder: ") + Quoted(QStringLiteral("A \"B\", C")),
         "Cardholder: \"A \\\"B\\\", C\""},
        {Quoted(QStringLiteral("back\\\"")), "\"back\\\\\\\"\""},
        {QStringLiteral("Open \"x\""), "Open \"x\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeForLog(c.in), QString::fromUtf8(c.out)) << c.out;
}

class EventLogStore : public ::testing::Test {
protected:
    void SetUp() override { SetAppClock(&clock); }
    void TearDown() override { SetAppClock(nullptr); }
    ManualClock clock{36000000};
    EventLog log;
};

TEST_F(EventLogStore, StampsKeepsTheNewestAndCopiesToItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    ASSERT_TRUE(log.AppendTo(path));

    QStringList signalled;
    QObject::connect(&log, &EventLog::lineAdded, [&](const QString &l) { signalled << l; });
    log.Add(QStringLiteral("Card at the slot"));
    clock.AdvanceMs(1234);
    log.Add(QStringLiteral("track \"%B1\nX\""));
    EXPECT_EQ(log.Lines(), QStringList({QStringLiteral("10:00:00.000  Card at the slot"),
                                        QStringLiteral("10:00:01.234  track \"%B1\\x0AX\"")}));
    EXPECT_EQ(signalled, log.Lines());

    for (int i = 0; i < EventLog::kMaxLines + 5; ++i)
        log.Add(QString::number(i));
    EXPECT_EQ(log.Count(), EventLog::kMaxLines);
    EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("  5")));
    EXPECT_TRUE(log.Lines().last().endsWith(QString::number(EventLog::kMaxLines + 4)));

    log.CloseFile();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps every line, also those the memory has let go.
    EXPECT_EQ(f.readAll().count('\n'), EventLog::kMaxLines + 7);
}

TEST_F(EventLogStore, AHugeValueIsCutInTheWindowAndTheFileAlike)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    ASSERT_TRUE(log.AppendTo(path));
    const int size = 10 * 1024 * 1024;
    log.Add(QStringLiteral("Device opened \"") + QString(size, u'N') + u'"');
    const QString line = log.Lines().constLast();
    const QString kept = QStringLiteral("10:00:00.000  Device opened \"") +
                         QString(EventLog::kMaxLineChars - 15, u'N') +
                         QStringLiteral("\u2026 %1 more characters").arg(size + 16 - EventLog::kMaxLineChars);
    EXPECT_EQ(line, kept);
    log.CloseFile();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), (kept + u'\n').toUtf8());

    // A line at the bound is kept whole.
    log.Add(QString(EventLog::kMaxLineChars, u'x'));
    EXPECT_TRUE(log.Lines().constLast().endsWith(QString(EventLog::kMaxLineChars, u'x')));
}

TEST(RunOutputFiles, OnlyFilesAndTerminalsAreOpenedAndNothingWaits)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const struct {
        QString path;
        const char *error; // null: opened
    } cases[] = {
        {dir.filePath(QStringLiteral("new.log")), nullptr},
        {QStringLiteral("/dev/null"), nullptr},
        {QString::fromLocal8Bit(::ptsname(terminal)), nullptr},
        {fifo, "not a regular file or a terminal"}, // nobody reads it
        {dir.path(), "Is a directory"},
        {QStringLiteral("/dev/zero"), "not a regular file or a terminal"},
        {dir.filePath(QStringLiteral("no/such.log")), "No such file or directory"},
    };
    for (const auto &c : cases) {
        QString error;
        const int fd = OpenForAppending(c.path, &error);
        if (fd >= 0) {
            // Blocking again, for the writes that follow.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path.toStdString();
            ::close(fd);
        }
        EXPECT_EQ(fd >= 0, c.error == nullptr) << c.path.toStdString();
        EXPECT_EQ(error, c.error ? QString::fromLatin1(c.error) : QString()) << c.path.toStdString();
    }

    // A fifo that somebody reads is not taken either: a reader that stops
    // would hold the program.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_LT(OpenForAppending(fifo, nullptr), 0);
    ::close(reader);
    ::close(terminal);
}

// The disk under --log and --trace fills up: each tells the user once, in
// the window's log and on stderr, and the run goes on.
TEST(RunOutputFiles, AFullDiskIsReportedOnceForEachFile)
{
    SmallTmpfs disk(64);
    if (!disk.isValid())
        GTEST_SKIP() << disk.why().toStdString();
    const QString log = disk.filePath(QStringLiteral("events.log"));
    const QString trace = disk.filePath(QStringLiteral("trace.txt"));
    QStringList told;
    ASSERT_EQ(OpenRunOutputs(log, trace, [&](const QString &text) { told << text; }), std::nullopt);
    ASSERT_TRUE(disk.Fill());
    Log().Clear();

    LogEvent(QStringLiteral("first"));
    LogEvent(QStringLiteral("second"));
    for (int i = 0; i < 2; ++i) {
        int32_t handle = 0;
        ASSERT_EQ(KvoOpen("Vantrel_COM1", &handle), KVO_OK);
        KvoClose(handle); // a line of the trace each
    }
    SetLibraryTrace(QString());
    OnLibraryTraceFailure(nullptr);
    Log().CloseFile();
    QObject::disconnect(&Log(), &EventLog::fileWriteFailed, nullptr, nullptr);

    const QString logTold = QStringLiteral("Event log file \"") + log +
                            QStringLiteral("\": a line could not be written (No space left on device); "
                                           "later lines may be missing from it");
    const QString traceTold = QStringLiteral("Trace file \"") + trace +
                              QStringLiteral("\": a line could not be written (No space left on device); "
                                             "later lines may be missing from it");
    EXPECT_EQ(told, QStringList({logTold, traceTold}));
    QStringList lines;
    for (const QString &line : Log().Lines())
        lines << line.mid(14);
    EXPECT_EQ(lines, QStringList({QStringLiteral("first"), logTold, QStringLiteral("second"), traceTold}));
}

TEST_F(EventLogStore, AFileThatCannotBeOpenedSaysWhy)
{
    QString error;
    EXPECT_FALSE(log.AppendTo(QStringLiteral("/nonexistent-folder/events.log"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(EventLogFormat, ResultCodesByName)
{
    const struct {
        int32_t code;
        const char *text;
    } cases[] = {
        {0, "KVO_OK (0)"},
        {62, "KVO_END_OF_LIST (62)"},
        {2, "KVO_ERR_NO_DEVICE (2)"},
        {6, "KVO_ERR_BAD_HANDLE (6)"},
        {50, "KVO_ERR_NOT_SUPPORTED (50)"},
        {87, "KVO_ERR_BAD_ARGUMENT (87)"},
        {121, "KVO_ERR_NOT_RESPONDING (121)"},
        {122, "KVO_ERR_BUFFER_TOO_SMALL (122)"},
        {259, "KVO_ERR_NO_EVENT (259)"},
        {1460, "KVO_ERR_TIMEOUT (1460)"},
        {1062, "KVO_ERR_NO_SERVICE (1062)"},
        {-7, "code -7 (-7)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResultText(c.code), QString::fromLatin1(c.text)) << c.code;
}

TEST(EventLogFormat, AMissingReaderIsExplained)
{
    const QString origin = QStringLiteral("/home/u/.config/pelmora/vreader.json");
    const QString pcsc = OpenFailureText(QStringLiteral("PCSC: ACS ACR122U 00 00"), 2, origin);
    EXPECT_TRUE(pcsc.contains(QStringLiteral("KVO_ERR_NO_DEVICE (2)")));
    EXPECT_TRUE(pcsc.contains(QStringLiteral("pcscd")));
    EXPECT_TRUE(pcsc.contains(QStringLiteral("plugged in")));
    EXPECT_FALSE(pcsc.contains(origin));

    const QString virt = OpenFailureText(QStringLiteral("Flaky"), 2, origin);
    EXPECT_TRUE(virt.contains(origin));
    EXPECT_TRUE(virt.contains(QStringLiteral("openFails")));

    const QString missing = NotListedText(QStringLiteral("Nowhere"), origin, {});
    EXPECT_TRUE(missing.contains(QStringLiteral("\"Nowhere\" is not listed")));
    EXPECT_TRUE(missing.contains(origin));
}

TEST(EventLogFormat, APcscReaderNotListedIsExplainedByWhatPcscdSays)
{
    using Service = PcscReaders::Service;
    const QString origin = QStringLiteral("/home/u/.config/pelmora/vreader.json");
    const struct {
        const char *name;
        PcscReaders pcsc;
        QStringList says;
        QStringList neverSays;
    } cases[] = {
        {"PCSC: Desk 00 00",
         {Service::Unreachable, {}},
         {"The device instance \"PCSC: Desk 00 00\" is not listed.", "cannot be reached",
          "sudo systemctl start pcscd", "apt install pcscd"},
         {"lists no reader", origin}},
        {"PCSC: Desk 00 00",
         {Service::Running, {}},
         {"The device instance \"PCSC: Desk 00 00\" is not listed.", "pcscd lists no reader at all",
          "plugged in"},
         {"cannot be reached", "systemctl", origin}},
        {"PCSC: Desk 00 00",
         {Service::Running, {"PCSC: Tap pad 00 00", "PCSC: SAM box 01 00"}},
         {"pcscd lists no reader of that name", "\"PCSC: Tap pad 00 00\", \"PCSC: SAM box 01 00\"", "Setup"},
         {"cannot be reached", "no reader at all", origin}},
        // Plugged in between the enumeration and the question.
        {"PCSC: Desk 00 00",
         {Service::Running, {"PCSC: Desk 00 00"}},
         {"pcscd lists it now", "restart"},
         {"lists no reader", "cannot be reached"}},
        {"PCSC: Desk 00 00",
         {Service::NotServed, {}},
         {"is not listed.", "pcsc-lite", origin},
         {"cannot be reached", "lists no reader"}},
        // A name of the virtual reader is explained by its configuration,
        // whatever pcscd says.
        {"Nowhere",
         {Service::Unreachable, {}},
         {"The device instance \"Nowhere\" is not listed.", origin},
         {"pcscd"}},
    };
    for (const auto &c : cases) {
        const QString text = NotListedText(QString::fromLatin1(c.name), origin, c.pcsc);
        SCOPED_TRACE(text.toStdString());
        for (const QString &part : c.says)
            EXPECT_TRUE(text.contains(part)) << part.toStdString();
        for (const QString &part : c.neverSays)
            EXPECT_FALSE(text.contains(part)) << part.toStdString();
    }
}

TEST(EventLogFormat, MagneticReads)
{
    MagReadResult good;
    good.DecodeErrors = 0;
    good.CardType = 1;
    good.Tracks = {QByteArray("%B1234^DOE/J?"), std::nullopt, QByteArray(";12\r34?")};
    const QStringList lines = MagReadEvents(good);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Magnetic read: Good Read, format \"")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Magnetic track 1: \"%B1234^DOE/J?\""));
    EXPECT_EQ(lines[2], QStringLiteral("Magnetic track 3: \";12\r34?\"")); // escaped when logged

    MagReadResult errors;
    errors.DecodeErrors = 5;
    errors.CardType = 200;
    EXPECT_EQ(MagReadEvents(errors), QStringList{QStringLiteral("Magnetic read: ") + DecodeErrorText(5) +
                                                 QStringLiteral(", format code 200")});

    MagReadResult nothing;
    nothing.CardType = kCardTypeNothingRead;
    EXPECT_EQ(MagReadEvents(nothing), QStringList{QStringLiteral("Magnetic read: No Read Occured")});
    EXPECT_EQ(MagReadEvents(MagReadResult{}),
              QStringList{QStringLiteral("Magnetic read: no status, format none")});
}

TEST(EventLogFormat, EncodeOutcomes)
{
    const struct {
        bool failed;
        int32_t result, status;
        int outcome;
        const char *text;
    } cases[] = {
        {false, 0, 0, 0, "Encode successful"},
        {true, 1460, 0, -1, "Encode failed: the write did not complete, KVO_ERR_TIMEOUT (1460)"},
        {true, 0, 1, 0, "Encode failed: the transport reported status 1"},
        {true, 0, 0, -1, "Encode failed: the reply carries no outcome byte"},
        {true, 0, 0, 0x40, "Encode failed: the encoder reported a failed write (outcome byte 40)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeEvent(c.failed, c.result, c.status, c.outcome), QString::fromLatin1(c.text))
            << c.text;
}

TEST(EventLogFormat, SmartCardSlots)
{
    EXPECT_EQ(
        SlotEvent(0, QByteArray::fromHex("3B6E00"), QStringLiteral("Using IS0 7816 T=0 Protocol"),
                  QStringLiteral("9600 bits/sec")),
        QStringLiteral("Smart Card: ATR 3B 6E 00, protocol \"Using IS0 7816 T=0 Protocol\", bit rate 9600 "
                       "bits/sec"));
    EXPECT_EQ(SlotEvent(3, QByteArray(), QString(), QString()),
              QStringLiteral("SAM 3: ATR none, protocol not reported, bit rate not reported"));
    const struct {
        ScFailure failure;
        const char *text;
    } cases[] = {
        {{1460, 0, false}, "SAM 2: could not activate (KVO_ERR_TIMEOUT (1460))"},
        {{0, 1, false}, "SAM 2: could not activate (the reader reported status 1)"},
        {{0, 0, true}, "SAM 2: could not activate (the reader completed another command)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SlotFailureEvent(2, "activate", c.failure), QString::fromLatin1(c.text));
    // Only the card slot's activation that the reader reports as not done
    // says that no chip answered; real failures and SAMs keep their words.
    const struct {
        uint8_t slot;
        ScFailure failure;
        const char *text;
    } activations[] = {
        {0, {0, 1, false}, "Smart Card: no chip answered"},
        {0, {1460, 0, false}, "Smart Card: could not activate (KVO_ERR_TIMEOUT (1460))"},
        {0, {0, 0, true}, "Smart Card: could not activate (the reader completed another command)"},
        {0, {0, 7, false}, "Smart Card: could not activate (the reader reported status 7)"},
        {2, {0, 1, false}, "SAM 2: could not activate (the reader reported status 1)"},
    };
    for (const auto &a : activations)
        EXPECT_EQ(ActivateFailureEvent(a.slot, a.failure), QString::fromLatin1(a.text));
    EXPECT_EQ(KnownCardEvent(0, {QStringLiteral("YubiKey 4"), QStringLiteral("Yubico (PKI)")}),
              QStringLiteral("Smart Card: the ATR is known as \"YubiKey 4\", \"Yubico (PKI)\""));
    EXPECT_EQ(KnownCardEvent(1, {}), QString());
    EXPECT_EQ(PhotoSavedEvent(QStringLiteral("/tmp/p"), QStringLiteral("timage1.jpg"), 4321),
              QStringLiteral("Photo saved: folder \"/tmp/p\", file \"timage1.jpg\", 4321 bytes"));
}

TEST(EventLogFormat, SetupChanges)
{
    const QStringList before{QStringLiteral("DeviceName=A"), QStringLiteral("ContRetry=0")};
    const QStringList after{QStringLiteral("DeviceName=B=C"), QStringLiteral("ContRetry=0")};
    EXPECT_EQ(SettingChanges(before, after),
              QStringList{QStringLiteral("Setup changed DeviceName from \"A\" to \"B=C\"")});
    EXPECT_TRUE(SettingChanges(before, before).isEmpty());
}

TEST(CardData, LabelledLinesOfWhatIsShown)
{
    EXPECT_EQ(CardDataText({{QStringLiteral("Magnetic Read Status "), QStringLiteral("Good Read")},
                            {QStringLiteral("Magnetic Format "), QString()},
                            {QStringLiteral("TS "), QStringLiteral("3B")}}),
              QStringLiteral("Magnetic Read Status: Good Read\nTS: 3B\n"));
}

TEST(CommandLineTest, Options)
{
    const auto parse = [](QStringList args) {
        args.prepend(QStringLiteral("pelmora"));
        return ParseCommandLine(args);
    };
    using A = CommandLine::Action;
    EXPECT_EQ(parse({}).action, A::Run);
    EXPECT_EQ(parse({QStringLiteral("--help")}).action, A::Help);
    EXPECT_TRUE(parse({QStringLiteral("-h")}).text.startsWith(QStringLiteral("Usage: pelmora")));
    EXPECT_EQ(parse({QStringLiteral("--version")}).text, QStringLiteral("pelmora 2.7.0\n"));
    EXPECT_EQ(parse({QStringLiteral("--bogus")}).action, A::Error);
    EXPECT_EQ(parse({QStringLiteral("stray")}).action, A::Error);
    EXPECT_EQ(parse({QStringLiteral("--log")}).action, A::Error); // its value is missing

    const CommandLine run =
        parse({QStringLiteral("--device"), QStringLiteral("PCSC: X 00"), QStringLiteral("--log"),
               QStringLiteral("a.log"), QStringLiteral("--trace=t.txt"), QStringLiteral("--photo-dir"),
               QStringLiteral("/tmp"), QStringLiteral("-platform"), QStringLiteral("offscreen"),
               QStringLiteral("-reverse")});
    EXPECT_EQ(run.action, A::Run) << run.text.toStdString();
    EXPECT_EQ(run.device, QStringLiteral("PCSC: X 00"));
    EXPECT_EQ(run.log, QStringLiteral("a.log"));
    EXPECT_EQ(run.trace, QStringLiteral("t.txt"));
    EXPECT_EQ(run.photoDir, QStringLiteral("/tmp"));
}

} // namespace
