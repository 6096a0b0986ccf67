// The built command-line tool on the default virtual reader, run with no
// display and a private settings store: what it prints and how it exits.
// On a PC/SC reader (pcscd with vpcd, a demo card put in by vreader-vicc)
// its exchanges are held against those of pcsc-tools' scriptor.

#include "../../vreader/tests/pcsc_stack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

class PelmoraCli : public ::testing::Test {
protected:
    // Runs the tool in `work` with settings of its own under `config`, on
    // the virtual reader's configuration file `readerConfig` (none: the
    // built-in one).
    Outcome Run(const QStringList &arguments, int timeoutMs = 30000, const QString &readerConfig = {})
    {
        return RunProgram(QStringLiteral(PELMORA_CLI_BINARY), arguments, timeoutMs, readerConfig);
    }

    Outcome RunProgram(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
                       const QString &readerConfig = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PELMORA_VREADER_CONFIG"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        if (!readerConfig.isEmpty())
            env.insert(QStringLiteral("PELMORA_VREADER_CONFIG"), readerConfig);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(program, arguments);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    QString WriteFile(const QString &name, const QByteArray &text)
    {
        QFile f(work.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    static std::vector<nlohmann::json> JsonLines(const QString &out)
    {
        std::vector<nlohmann::json> objects;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            objects.push_back(nlohmann::json::parse(line.toStdString()));
        return objects;
    }

    QTemporaryDir config, work;
};

TEST_F(PelmoraCli, VersionAndHelpOfEveryCommand)
{
    const Outcome version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("pelmora-cli 2.7.0\n"));

    const Outcome help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pelmora-cli <command> [options]\n")));
    for (const char *command : {"list", "read", "watch", "apdu", "encode"}) {
        const QString name = QString::fromLatin1(command);
        const Outcome sub = Run({name, QStringLiteral("--help")});
        EXPECT_EQ(sub.exitCode, 0) << command;
        EXPECT_TRUE(help.out.contains(QStringLiteral("  ") + name + u' ')) << command;
        EXPECT_TRUE(sub.out.startsWith(QStringLiteral("Usage: pelmora-cli ") + name + u' ')) << command;
        EXPECT_TRUE(sub.out.contains(QStringLiteral("Exit status:"))) << command;
    }
}

TEST_F(PelmoraCli, UsageErrorsAreOneLineExitTwoAndSendNothing)
{
    const QString trace = work.filePath(QStringLiteral("trace.txt"));
    const QStringList cases[] = {
        {},
        {QStringLiteral("bogus")},
        {QStringLiteral("list"), QStringLiteral("stray")},
        {QStringLiteral("read"), QStringLiteral("--bogus")},
        {QStringLiteral("read"), QStringLiteral("--count"), QStringLiteral("0")},
        {QStringLiteral("read"), QStringLiteral("--timeout"), QStringLiteral("soon")},
        {QStringLiteral("read"), QStringLiteral("--photo-dir"), work.filePath(QStringLiteral("missing"))},
        {QStringLiteral("apdu")},
        {QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam8"),
         QStringLiteral("00A4000C")},
        {QStringLiteral("apdu"), QStringLiteral("--trace"), trace, QStringLiteral("00A4000C"),
         QStringLiteral("00A4ZZ")},
        {QStringLiteral("apdu"), QStringLiteral("--script"), work.filePath(QStringLiteral("missing.txt"))},
    };
    for (const QStringList &arguments : cases) {
        const Outcome run = Run(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("pelmora-cli: "))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
    // The bad second APDU stopped the run before the first reached the reader.
    EXPECT_EQ(QFileInfo(trace).size(), 0);

    // A script's mistakes are all listed, one line each.
    const QString script = WriteFile(QStringLiteral("bad.apdu"), "00 A4 00 0C\nzz\n00 A4 => 90\n");
    const Outcome bad = Run({QStringLiteral("apdu"), QStringLiteral("--script"), script});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err.count(u'\n'), 2) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("line 2: "))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QStringLiteral("line 3: "))) << bad.err.toStdString();
}

TEST_F(PelmoraCli, ListNamesTheDefaultReader)
{
    const Outcome text = Run({QStringLiteral("list")});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("^Vantrel_COM1 +Tolvane M4 +TOBRIN"),
                                                     QRegularExpression::MultilineOption)))
        << text.out.toStdString();

    const Outcome json = Run({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0);
    std::map<std::string, nlohmann::json> byName;
    for (const nlohmann::json &o : JsonLines(json.out))
        byName[o.at("name").get<std::string>()] = o;
    ASSERT_TRUE(byName.count("Vantrel_COM1"));
    EXPECT_EQ(byName["Vantrel_COM1"]["opened"], true);
    EXPECT_EQ(byName["Vantrel_COM1"]["model"], "Tolvane M4");
    ASSERT_TRUE(byName.count("Faulty_NoOpen"));
    EXPECT_EQ(byName["Faulty_NoOpen"]["opened"], false);
    EXPECT_FALSE(byName["Faulty_NoOpen"].contains("model"));
}

TEST_F(PelmoraCli, ReadPrintsOneJsonObjectPerCard)
{
    const Outcome run = Run({QStringLiteral("read"), QStringLiteral("--json"), QStringLiteral("--count"),
                             QStringLiteral("3"), QStringLiteral("--timeout"), QStringLiteral("50")},
                            60000);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const std::vector<nlohmann::json> cards = JsonLines(run.out);
    ASSERT_EQ(cards.size(), 3u) << run.out.toStdString();

    // The demo deck: a stripe, the chip ID card, a driving licence.
    for (size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]["card"], i + 1);
    const nlohmann::json &stripe = cards[0]["stripe"];
    EXPECT_EQ(stripe["status"], "Good Read");
    EXPECT_EQ(stripe["format"], "ISO/ABA");
    EXPECT_EQ(stripe["tracks"][0], "%B4000001234567899^QUILLON/MARABEL^2712101000000000000?");
    EXPECT_TRUE(stripe["tracks"][2].is_null());
    EXPECT_TRUE(cards[0]["atr"].is_null());

    const nlohmann::json &chip = cards[1];
    EXPECT_EQ(chip["atr"]["hex"], "3B 95 18 80 31 FE 45 80 31 80 61 B0 67");
    EXPECT_EQ(chip["atr"]["fields"]["TA1"], "18");
    EXPECT_EQ(chip["atr"]["fields"]["Protocols"], "T=0, T=1");
    EXPECT_EQ(chip["atr"]["fields"]["Result"], "ok");
    EXPECT_TRUE(chip["atr"]["names"].is_array());
    EXPECT_TRUE(chip["protocol"].is_string());
    EXPECT_EQ(chip["cardholder"], "QUILLON MARABEL");
    EXPECT_GT(chip["photo"]["bytes"].get<int>(), 1000);
    // Without --photo-dir the photo is counted but no file is written.
    EXPECT_TRUE(chip["photo"]["file"].is_null());
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());

    EXPECT_EQ(cards[2]["stripe"]["tracks"][2], "+0112207  C M600175BRNBLU?");
}

// A quick reader: a tap, a chip card, a swiped stripe card and a plain
// stripe card, each within a fraction of a second.
const QByteArray kQuickReader = R"json({
  "hand": { "insertDelayMs": 100, "seatMs": 100, "removeDelayMs": 100, "pullMs": 100 },
  "models": [ { "name": "Tolvane M4", "transport": "motorised", "encoder": true, "contactless": true,
                "intakeMs": 100, "ejectMs": 100 } ],
  "cards": [
    { "id": "plain", "label": "Plain card", "stripe": { "track2": ";3700002000000000=2609101?" } },
    { "id": "chip", "label": "Chip card", "chip": { "atr": "3B 02 14 50" } },
    { "id": "photo", "label": "Chip ID card",
      "chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 61 B0 67",
                "personal": "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471 0093^", "photo": {} } },
    { "id": "tap", "label": "Tap", "contactless": { "track2": "4000001234567899=2712101", "id": "04A1B2C3D4E580" } }
  ],
  "instances": [ { "name": "Quick", "model": "Tolvane M4",
                   "deck": [ { "tap": "tap" }, "chip", { "swipe": "plain" }, "plain" ] },
                 { "name": "Photos", "model": "Tolvane M4", "deck": [ "plain", "photo", "plain" ] } ]
})json";

// A tapped card is answered as watch answers it: the deck's next card,
// which waits for the contactless unit's command, still comes.
TEST_F(PelmoraCli, ReadAnswersATapSoTheNextCardComes)
{
    const Outcome run = Run({QStringLiteral("read"), QStringLiteral("--device"), QStringLiteral("Quick"),
                             QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--timeout"),
                             QStringLiteral("20"), QStringLiteral("--json")},
                            30000, WriteFile(QStringLiteral("vreader.json"), kQuickReader));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(JsonLines(run.out).size(), 2u) << run.err.toStdString();
}

// A batch: each photo in a file of its own, each record with its time and
// device; a wait for a card that is too long ends the run.
TEST_F(PelmoraCli, ABatchNamesEachPhotoAndTimesEachCard)
{
    const QString readerConfig = WriteFile(QStringLiteral("vreader.json"), kQuickReader);
    QTemporaryDir photos;
    const Outcome run =
        Run({QStringLiteral("read"), QStringLiteral("--device"), QStringLiteral("Photos"),
             QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--photo-dir"), photos.path(),
             QStringLiteral("--photo-name"), QStringLiteral("card-{n}.jpg"), QStringLiteral("--json")},
            30000, readerConfig);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(photos.path()).entryList(QDir::Files), QStringList{QStringLiteral("card-2.jpg")});
    const std::vector<nlohmann::json> cards = JsonLines(run.out);
    ASSERT_EQ(cards.size(), 3u);
    for (const nlohmann::json &card : cards) {
        EXPECT_EQ(card.at("device"), "Photos");
        EXPECT_FALSE(card.at("time").get<std::string>().empty());
    }
    EXPECT_EQ(cards[1].at("photo").at("file"),
              QDir(photos.path()).filePath(QStringLiteral("card-2.jpg")).toStdString());

    const struct {
        QStringList arguments;
        int exitCode;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--photo-name"), QStringLiteral("card.jpg")}, 2, "--photo-dir"},
        {{QStringLiteral("--photo-dir"), photos.path(), QStringLiteral("--photo-name"),
          QStringLiteral("../{n}")},
         2,
         "not a path"},
        {{QStringLiteral("--card-timeout"), QStringLiteral("0")}, 2, "--card-timeout"},
        // No card comes to an instance whose hand waits a minute.
        {{QStringLiteral("--device"), QStringLiteral("Slow"), QStringLiteral("--card-timeout"),
          QStringLiteral("0.5")},
         1,
         "no card for 0.5 s (--card-timeout): 0 of 1 cards read; no card was inserted"},
    };
    WriteFile(QStringLiteral("vreader.json"),
              QByteArray(kQuickReader)
                  .replace(R"("instances": [)",
                           R"("instances": [ { "name": "Slow", "model": "Tolvane M4", "deck": ["plain"],
                                                   "hand": { "insertDelayMs": 60000 } },)"));
    for (const auto &c : cases) {
        const Outcome bad = Run(QStringList{QStringLiteral("read")} + c.arguments, 30000, readerConfig);
        EXPECT_EQ(bad.exitCode, c.exitCode) << bad.err.toStdString();
        EXPECT_EQ(bad.err.count(u'\n'), 1) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains(QString::fromLatin1(c.says))) << bad.err.toStdString();
    }
}

// Every card event as it happens, each with its time and kind.
TEST_F(PelmoraCli, WatchPrintsEachCardEventWithItsTime)
{
    const Outcome run = Run({QStringLiteral("watch"), QStringLiteral("--device"), QStringLiteral("Quick"),
                             QStringLiteral("--timeout"), QStringLiteral("6"), QStringLiteral("--json")},
                            30000, WriteFile(QStringLiteral("vreader.json"), kQuickReader));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<std::string> events;
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
    for (const nlohmann::json &o : JsonLines(run.out)) {
        EXPECT_TRUE(iso.match(QString::fromStdString(o.at("time").get<std::string>())).hasMatch())
            << o.dump();
        events.push_back(o.at("event").get<std::string>());
        if (events.back() == "card-in" && !o.at("atr").is_null()) {
            EXPECT_EQ(o.at("atr"), "3B 02 14 50");
        }
        if (events.back() == "tap") {
            EXPECT_EQ(o.at("id"), "04 A1 B2 C3 D4 E5 80");
        }
    }
    // The deck goes round: its first turn in order.
    ASSERT_GE(events.size(), 6u) << run.out.toStdString();
    const std::vector<std::string> first(events.begin(), events.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"tap", "card-in", "card-out", "swipe", "card-in", "card-out"}))
        << run.out.toStdString();

    // The text form carries the same time stamp first.
    const Outcome text = Run({QStringLiteral("watch"), QStringLiteral("--device"), QStringLiteral("Quick"),
                              QStringLiteral("--timeout"), QStringLiteral("3")},
                             30000, WriteFile(QStringLiteral("vreader.json"), kQuickReader));
    const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << text.out.toStdString();
    EXPECT_TRUE(lines[1].contains(
        QRegularExpression(QStringLiteral("^\\S+ Card in: ATR 3B 02 14 50(, known as \".+)?$"))))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" Card out"))) << lines[2].toStdString();
}

// The README's table of exit codes, walked for every command: each failure
// is one line in the shell's terms (--device, never Setup), in the same
// words whichever command met it.
TEST_F(PelmoraCli, EveryFailureIsOneLineWithItsExitCode)
{
    const QString noOpen = QStringLiteral("Faulty_NoOpen");
    const QString nowhere = QStringLiteral("Nowhere");
    const struct {
        QStringList arguments;
        int exitCode;
        const char *says;
    } cases[] = {
        {{QStringLiteral("list"), QStringLiteral("--bogus")},
         2,
         "list: unknown option 'bogus' (see pelmora-cli list --help)"},
        {{QStringLiteral("read"), QStringLiteral("--count")}, 2, "read: missing value after '--count'"},
        {{QStringLiteral("read"), QStringLiteral("--device"), nowhere},
         1,
         "The device instance \"Nowhere\" is not listed."},
        {{QStringLiteral("watch"), QStringLiteral("--device"), nowhere},
         1,
         "The device instance \"Nowhere\" is not listed."},
        {{QStringLiteral("encode"), QStringLiteral("--device"), nowhere},
         1,
         "The device instance \"Nowhere\" is not listed."},
        {{QStringLiteral("apdu"), QStringLiteral("--device"), nowhere, QStringLiteral("00A4000C")},
         1,
         "The device instance \"Nowhere\" is not listed."},
        {{QStringLiteral("read"), QStringLiteral("--device"), noOpen},
         1,
         "Could not open \"Faulty_NoOpen\": KVO_ERR_NO_DEVICE (2)."},
        {{QStringLiteral("watch"), QStringLiteral("--device"), noOpen},
         1,
         "Could not open \"Faulty_NoOpen\": KVO_ERR_NO_DEVICE (2)."},
        {{QStringLiteral("encode"), QStringLiteral("--device"), noOpen},
         1,
         "Could not open \"Faulty_NoOpen\": KVO_ERR_NO_DEVICE (2)."},
        {{QStringLiteral("apdu"), QStringLiteral("--device"), noOpen, QStringLiteral("00A4000C")},
         1,
         "Could not open \"Faulty_NoOpen\": KVO_ERR_NO_DEVICE (2)."},
        // No card in the slot: the event log's words for it.
        {{QStringLiteral("apdu"), QStringLiteral("00A4000C")}, 1, "Smart Card: no chip answered"},
        {{QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
          QStringLiteral("00A4040000")},
         1,
         "APDU 1: expected 90 00, got 6A 86"},
        {{QStringLiteral("read"), QStringLiteral("--timeout"), QStringLiteral("0.3")},
         1,
         "timed out after 0.3 s: 0 of 1 cards read"},
    };
    for (const auto &c : cases) {
        const Outcome run = Run(c.arguments);
        const std::string what = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("pelmora-cli: ") + QString::fromLatin1(c.says)))
            << what << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Setup"))) << what << ": " << run.err.toStdString();
    }
}

TEST_F(PelmoraCli, AMissingPcscReaderIsExplainedByWhatPcscdSays)
{
    // Whatever pcscd does here, the reason is one of three.
    const QRegularExpression why(
        QStringLiteral("^pelmora-cli: The device instance \"PCSC: Nowhere 00 00\" is not listed\\. "
                       "(pcscd, the PC/SC service, cannot be reached|pcscd lists no reader at all|"
                       "pcscd lists no reader of that name, only \"PCSC: )"));
    const QString device = QStringLiteral("PCSC: Nowhere 00 00");

    const Outcome read = Run({QStringLiteral("read"), QStringLiteral("--device"), device});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err.count(u'\n'), 1) << read.err.toStdString();
    EXPECT_TRUE(read.err.contains(why)) << read.err.toStdString();

    const Outcome apdu =
        Run({QStringLiteral("apdu"), QStringLiteral("--device"), device, QStringLiteral("00A4040000")});
    EXPECT_EQ(apdu.exitCode, 1);
    EXPECT_TRUE(apdu.err.contains(why)) << apdu.err.toStdString();
    EXPECT_TRUE(apdu.out.isEmpty());
}

TEST_F(PelmoraCli, ApduToASamPrintsEachExchange)
{
    const Outcome select = Run({QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
                                QStringLiteral("00A4040000")});
    EXPECT_TRUE(select.exitCode == 0 || select.exitCode == 1) << select.err.toStdString();
    const QStringList lines = select.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << select.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ATR: 3B "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("> 00 A4 04 00 00"));
    EXPECT_TRUE(
        lines[2].contains(QRegularExpression(QStringLiteral("^< [0-9A-F]{2} [0-9A-F]{2} \\(.+\\) \\d+ ms$"))))
        << lines[2].toStdString();

    // The master file: 90 00, so the run succeeds.
    const Outcome mf = Run({QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("SAM1"),
                            QStringLiteral("00 A4 00 0C")});
    EXPECT_EQ(mf.exitCode, 0) << mf.err.toStdString();
    EXPECT_TRUE(mf.out.contains(QStringLiteral("\n< 90 00 (Normal processing) "))) << mf.out.toStdString();
}

// `--script -` answers each line as it arrives, and piped gives what the
// same script in a file gives.
TEST_F(PelmoraCli, AScriptOnStandardInputIsAnsweredLineByLine)
{
    const QByteArray script = "00A4000C\n00B0000004 => 69 86\n";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PELMORA_VREADER_CONFIG"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
    p.start(QStringLiteral(PELMORA_CLI_BINARY),
            {QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
             QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForStarted());
    const auto readUntil = [&p](const QString &text) {
        QString out;
        while (!out.contains(text) && p.waitForReadyRead(20000))
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
        return out;
    };
    const QStringList lines = QString::fromLatin1(script).split(u'\n', Qt::SkipEmptyParts);
    // The first line is answered while the second has not been written yet.
    p.write(lines[0].toLatin1() + '\n');
    QString out = readUntil(QStringLiteral("< 90 00 (Normal processing)"));
    ASSERT_TRUE(out.contains(QStringLiteral("< 90 00 (Normal processing)"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("00 B0"))) << out.toStdString();
    p.write(lines[1].toLatin1() + '\n');
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const Outcome file = Run({QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
                              QStringLiteral("--script"), WriteFile(QStringLiteral("s.apdu"), script)});
    EXPECT_EQ(file.exitCode, 0) << file.err.toStdString();
    static const QRegularExpression elapsed(QStringLiteral(" \\d+ ms$"), QRegularExpression::MultilineOption);
    EXPECT_EQ(QString(out).replace(elapsed, QString()), QString(file.out).replace(elapsed, QString()));

    // Piped, a bad line ends the run as a usage error; nothing after it goes out.
    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(QStringLiteral(PELMORA_CLI_BINARY),
              {QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
               QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(bad.waitForStarted());
    bad.write("00A4000C\nzz\n00B0000004\n");
    bad.closeWriteChannel();
    ASSERT_TRUE(bad.waitForFinished(20000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_EQ(QString::fromLocal8Bit(bad.readAllStandardError()),
              QStringLiteral("pelmora-cli: stdin: line 2: not a hex digit at column 1 ('z')\n"));
    EXPECT_FALSE(QString::fromLocal8Bit(bad.readAllStandardOutput()).contains(QStringLiteral("00 B0")));
}

TEST_F(PelmoraCli, AScriptStopsAtTheFirstWrongStatusWord)
{
    const QString script = WriteFile(QStringLiteral("mf.apdu"), "# the master file, twice\n"
                                                                "00 A4 00 0C => 90 00\n"
                                                                "reset\n"
                                                                "00A4000C => 6A XX\n"
                                                                "00A4000C\n");
    const Outcome run = Run({QStringLiteral("apdu"), QStringLiteral("--slot"), QStringLiteral("sam1"),
                             QStringLiteral("--script"), script});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("pelmora-cli: line 4: expected 6A XX, got 90 00\n"));
    // Activated twice (reset), two commands sent; the last line never ran.
    EXPECT_EQ(run.out.count(QStringLiteral("ATR: ")), 2) << run.out.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("> 00 A4 00 0C")), 2) << run.out.toStdString();
}

// The bytes of a run of two-digit hex tokens ("00 A4 02 0C"); nothing when
// any token is something else.
std::optional<QByteArray> HexTokens(const QString &text)
{
    QByteArray bytes;
    for (const QString &token : text.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = token.toUInt(&ok, 16);
        if (token.size() != 2 || !ok)
            return std::nullopt;
        bytes.append(char(value));
    }
    return bytes;
}

// A transcript as both tools can be held to: one entry per command sent,
// "command -> response bytes (data and status word)", or a note of what
// could not be read in the tool's output.
using Transcript = std::vector<std::string>;

std::string ExchangeText(const QByteArray &command, const std::optional<QByteArray> &response)
{
    const auto hex = [](const QByteArray &b) { return b.toHex(' ').toUpper().toStdString(); };
    return hex(command) + " -> " + (response ? hex(*response) : std::string("(unreadable)"));
}

// scriptor prints "> " and each command as it sends it, then "< " and the
// response's bytes, 16 to a line, the last line ending in " : " and the
// meaning of the status word. Given a file, it also echoes each line of
// the file, which starts with neither.
Transcript ScriptorTranscript(const QString &out)
{
    Transcript transcript;
    const QStringList lines = out.split(u'\n');
    std::optional<QByteArray> command;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("> "))) {
            if (command)
                transcript.push_back(ExchangeText(*command, std::nullopt));
            command = HexTokens(lines[i].mid(2)).value_or(QByteArray());
            continue;
        }
        if (!lines[i].startsWith(QStringLiteral("< ")))
            continue;
        QString response = lines[i].mid(2);
        while (!response.contains(QStringLiteral(" : ")) && i + 1 < lines.size())
            response += u' ' + lines[++i];
        response.truncate(response.indexOf(QStringLiteral(" : ")));
        transcript.push_back(ExchangeText(command.value_or(QByteArray()), HexTokens(response)));
        command.reset();
    }
    if (command)
        transcript.push_back(ExchangeText(*command, std::nullopt));
    return transcript;
}

// pelmora-cli apdu prints "> " and the command, "< " and rows of the
// response data (up to 16 bytes of hex, padded to 47 characters, then the
// same bytes as ASCII) and "< SW (meaning) n ms".
Transcript CliTranscript(const QString &out)
{
    static const QRegularExpression status(QStringLiteral("^< ([0-9A-F]{2} [0-9A-F]{2}) \\(.*\\) \\d+ ms$"));
    constexpr int kHexColumns = 16 * 3 - 1;
    Transcript transcript;
    std::optional<QByteArray> command, response;
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(QStringLiteral("> "))) {
            if (command)
                transcript.push_back(ExchangeText(*command, std::nullopt));
            command = HexTokens(line.mid(2)).value_or(QByteArray());
            response = QByteArray();
        } else if (const QRegularExpressionMatch m = status.match(line); m.hasMatch() && command) {
            const std::optional<QByteArray> sw = HexTokens(m.captured(1));
            transcript.push_back(
                ExchangeText(*command, response && sw ? std::optional(*response + *sw) : std::nullopt));
            command.reset();
        } else if (line.startsWith(QStringLiteral("< ")) && command) {
            const std::optional<QByteArray> row = HexTokens(line.mid(2, kHexColumns));
            response = response && row ? std::optional(*response + *row) : std::nullopt;
        }
    }
    if (command)
        transcript.push_back(ExchangeText(*command, std::nullopt));
    return transcript;
}

// One command of the comparison: as pelmora-cli's script has it, with the
// status word it expects of the card, and the follow-ups that status word
// calls for, which scriptor sends only when the script spells them out.
struct ScriptCommand {
    const char *command;
    const char *expects; // nullptr: 90 00
    std::vector<const char *> followUps;
};

struct ScriptorCase {
    const char *name;
    const char *mode; // vreader-vicc's option
    std::vector<ScriptCommand> commands;
};

void PrintTo(const ScriptorCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cardholder's files of the demo ID card, read as the card cycle reads
// them: the personal file (0001, a 100-byte record) and the photo file
// (0009, the photo's length in its first two bytes).
const char kSelectPersonal[] = "00 A4 02 0C 02 00 01";
const char kSelectPhoto[] = "00 A4 02 0C 02 00 09";

class PelmoraCliOnPcsc : public PelmoraCli, public ::testing::WithParamInterface<ScriptorCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = pcsc_stack::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        scriptor_ = QStandardPaths::findExecutable(QStringLiteral("scriptor"));
        if (scriptor_.isEmpty())
            GTEST_SKIP() << "scriptor (pcsc-tools) is not installed; scripts/setup.sh installs it";
        turn_.emplace();
    }

    QString scriptor_;
    std::optional<pcsc_stack::ReaderTurn> turn_;
    pcsc_stack::VirtualCard card; // pulled out before the turn ends
};

// The card's own 61 xx and 6C xx reach pelmora-cli, which sends the
// follow-ups itself and prints each as an exchange of its own: the very
// exchanges scriptor shows when the follow-ups are written into its script.
TEST_P(PelmoraCliOnPcsc, ExchangesMatchScriptorsWithTheFollowUpsWrittenOut)
{
    QByteArray cliScript, scriptorScript;
    for (const ScriptCommand &c : GetParam().commands) {
        cliScript += QByteArray(c.command) + (c.expects ? " => " + QByteArray(c.expects) : "") + '\n';
        // scriptor takes no comments or status words on a command's line.
        scriptorScript += QByteArray(c.command) + '\n';
        for (const char *followUp : c.followUps)
            scriptorScript += QByteArray(followUp) + '\n';
    }
    const QString cliFile = WriteFile(QStringLiteral("cli.apdu"), cliScript);
    const QString scriptorFile = WriteFile(QStringLiteral("scriptor.apdu"), scriptorScript);

    ASSERT_TRUE(card.Insert({GetParam().mode, "chip_id"}));
    ASSERT_TRUE(pcsc_stack::WithinRealTime(5s, pcsc_stack::CardSeen));

    const QString reader = QString::fromStdString(pcsc_stack::VpcdReader());
    const Outcome byScriptor = RunProgram(scriptor_, {QStringLiteral("-r"), reader, scriptorFile});
    ASSERT_EQ(byScriptor.exitCode, 0) << byScriptor.err.toStdString();
    const Outcome byCli =
        Run({QStringLiteral("apdu"), QStringLiteral("--device"),
             QString::fromStdString(pcsc_stack::VpcdInstance()), QStringLiteral("--script"), cliFile});
    // The reads' own status words were the 61 xx or 6C xx their lines
    // expect: the card's, not hidden by a library that fetched the rest.
    EXPECT_EQ(byCli.exitCode, 0) << byCli.err.toStdString() << byCli.out.toStdString();
    EXPECT_TRUE(byCli.err.isEmpty()) << byCli.err.toStdString();

    const Transcript scriptorTranscript = ScriptorTranscript(byScriptor.out);
    // scriptor sent every line of its script, and each was read back.
    const QList<QByteArray> sent = scriptorScript.trimmed().split('\n');
    ASSERT_EQ(scriptorTranscript.size(), size_t(sent.size())) << byScriptor.out.toStdString();
    for (size_t i = 0; i < scriptorTranscript.size(); ++i)
        EXPECT_TRUE(scriptorTranscript[i].starts_with(sent[qsizetype(i)].toStdString() + " -> "))
            << scriptorTranscript[i];
    EXPECT_EQ(CliTranscript(byCli.out), scriptorTranscript) << byCli.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pcsc, PelmoraCliOnPcsc,
                         ::testing::Values(
                             // READ BINARY answers 61 xx; GET RESPONSE fetches the data.
                             ScriptorCase{"CardAnnouncingItsDataWith61xx",
                                          "--get-response",
                                          {{kSelectPersonal, nullptr, {}},
                                           {"00 B0 81 00 64", "61 XX", {"00 C0 00 00 64"}},
                                           {kSelectPhoto, nullptr, {}},
                                           {"00 B0 00 00 02", "61 XX", {"00 C0 00 00 02"}}}},
                             // READ BINARY is refused once with 6C xx, xx the length the card
                             // has: sent again with that Le, whether it differs or not.
                             ScriptorCase{"CardRefusingTheLeWith6Cxx",
                                          "--resend-le",
                                          {{kSelectPersonal, nullptr, {}},
                                           {"00 B0 81 00 00", "6C XX", {"00 B0 81 00 64"}},
                                           {kSelectPhoto, nullptr, {}},
                                           {"00 B0 00 00 02", "6C XX", {"00 B0 00 00 02"}}}}),
                         [](const ::testing::TestParamInfo<ScriptorCase> &test) {
                             return std::string(test.param.name);
                         });

} // namespace
