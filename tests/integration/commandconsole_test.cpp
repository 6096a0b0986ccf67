// The "Commands" window on the virtual reader: APDUs to a SAM with their
// status words, what is refused before anything is sent, scripts that stop
// at the first unexpected status word, raw device requests, and requests
// that wait while a card step holds the record.

#include "app/commandconsole.h"
#include "base/eventlog.h"
#include "integration/virtual_reader_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace pelmora;

namespace {

const char *kConfig = R"json({
  "hand": { "insertDelayMs": 60000 },
  "models": [ { "name": "Tolvane M3", "transport": "motorised" } ],
  "cards": [
    { "id": "transit", "label": "Transit SAM",
      "chip": { "atr": "3B 9C 96 80 1F 03 80 5A 53 41 4D 20 54 52 41 4E 53 31 58" } },
    { "id": "keys", "label": "Key SAM",
      "chip": { "atr": "3B 02 14 50", "exactLe": true,
                "files": [ { "fid": "5101", "text": "SAM KEYS" } ] } },
    { "id": "id", "label": "Chip ID card",
      "chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 61 B0 67",
                "personal": "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471 0093^" } }
  ],
  "instances": [ { "name": "Motor", "model": "Tolvane M3", "sams": { "1": "transit", "3": "keys" }, "deck": ["id"] } ]
})json";

class CommandConsoleTest : public VirtualReaderTest {
protected:
    CommandConsoleTest() : VirtualReaderTest(kConfig) {}

    CommandConsole &Open()
    {
        Start("Motor");
        for (int i = 0; i < 20 && StateOf(form->Session()) != 3; ++i)
            Tick();
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
        CommandConsole *console = form->Commands();
        EXPECT_NE(console, nullptr);
        EXPECT_TRUE(console->isVisible());
        EXPECT_EQ(console->windowTitle(), QStringLiteral("Commands"));
        return *console;
    }

    static QStringList LogLines()
    {
        QStringList lines;
        for (const QString &l : Log().Lines())
            if (l.contains(QStringLiteral("Commands: ")))
                lines << l;
        return lines;
    }
};

TEST_F(CommandConsoleTest, AnApduToASamShowsTheAtrTheExchangeAndItsMeaning)
{
    CommandConsole &console = Open();
    console.SetTarget(1);
    console.SendText(QStringLiteral("0x00 0xA4 0x04 0x00 0x00"));
    const QString t = console.Transcript();
    EXPECT_TRUE(
        t.contains(QStringLiteral("SAM 1: ATR 3B 9C 96 80 1F 03 80 5A 53 41 4D 20 54 52 41 4E 53 31 58")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("> 00 A4 04 00 00"))) << t.toStdString();
    EXPECT_TRUE(
        t.contains(QRegularExpression(QStringLiteral("\n< [0-9A-F]{2} [0-9A-F]{2}  \\S.*\\(\\d+ ms\\)"))))
        << t.toStdString();
    const QStringList log = LogLines();
    EXPECT_FALSE(log.filter(QStringLiteral("Commands: SAM 1: 00 A4 04 00 00 -> ")).isEmpty())
        << log.join(u'\n').toStdString();

    // The card cycle goes on meanwhile, and the next command needs no new activation.
    Tick();
    console.SendText(QStringLiteral("00A4040000"));
    EXPECT_EQ(console.Transcript().count(QStringLiteral("SAM 1: ATR")), 1);
}

TEST_F(CommandConsoleTest, ASamKeepsItsSelectedFileWhileACardGoesThroughTheCycle)
{
    CommandConsole &console = Open();
    console.SetTarget(3);
    console.SendText(QStringLiteral("00 A4 02 0C 02 51 01"));
    ASSERT_TRUE(console.Transcript().contains(QStringLiteral("< 90 00  Normal processing")))
        << console.Transcript().toStdString();

    // A card arrives, is read (the contact interface's slot 0 selected,
    // activated, read and deactivated) and goes.
    ASSERT_TRUE(RunUntilProcessed(6, 90));

    console.SendText(QStringLiteral("00 B0 00 00 08"));
    const QString t = console.Transcript();
    EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("< 53 41 4D 20 4B 45 59 53 +SAM KEYS"))))
        << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("69 86"))) << t.toStdString();
    EXPECT_EQ(t.count(QStringLiteral("SAM 3: ATR")), 1) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("powered up again"))) << t.toStdString();

    // A target that slot processing powered down (the SAM 1 button) comes
    // back with a line of its own and its new ATR.
    console.SetTarget(1);
    console.SendText(QStringLiteral("00 A4 00 0C"));
    form->ShowSlot(1);
    console.SendText(QStringLiteral("00 A4 00 0C"));
    EXPECT_TRUE(console.Transcript().contains(QStringLiteral(
        "SAM 1: powered up again, ATR 3B 9C 96 80 1F 03 80 5A 53 41 4D 20 54 52 41 4E 53 31 58")))
        << console.Transcript().toStdString();
}

// What a script run in the window and the same script run by pelmora-cli
// apdu decide, line by line: one runner with one rule for => SW.
TEST_F(CommandConsoleTest, TheWindowAndTheCommandLineToolGiveAScriptTheSameVerdict)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("vreader.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(kConfig);
    config.close();

    const struct {
        const char *script;
        bool passes;
    } cases[] = {
        // The SAM answers 6C 08 for a read past its file's end: the
        // command's own status word meets the expectation...
        {"00 A4 02 0C 02 51 01\n00 B0 00 00 20 => 6C XX\n", true},
        // ...and so does the follow-up's, as it does with no expectation.
        {"00 A4 02 0C 02 51 01\n00 B0 00 00 20 => 90 00\n", true},
        {"00 A4 02 0C 02 51 01\n00 B0 00 00 20\n", true},
        // Neither matches.
        {"00 A4 02 0C 02 51 01\n00 B0 00 00 20 => 61 XX\n", false},
        // A line without an expectation must end in 90 00.
        {"00 A4 02 0C 02 99 99\n00 B0 00 00 08\n", false},
        {"00 A4 02 0C 02 99 99 => 6A 82\nreset\n00 A4 02 0C 02 51 01 => 90 00\n", true},
    };
    CommandConsole &console = Open();
    console.SetTarget(3);
    for (const auto &c : cases) {
        const QString script = QString::fromLatin1(c.script);
        console.ResetTarget();
        EXPECT_EQ(console.RunScript(script), c.passes) << c.script << console.Transcript().toStdString();

        QFile file(dir.filePath(QStringLiteral("script.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.script);
        file.close();
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELMORA_VREADER_CONFIG"), config.fileName());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(PELMORA_CLI_BINARY),
                  {QStringLiteral("apdu"), QStringLiteral("--device"), QStringLiteral("Motor"),
                   QStringLiteral("--slot"), QStringLiteral("sam3"), QStringLiteral("--script"),
                   file.fileName()});
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitCode() == 0, c.passes) << c.script << cli.readAllStandardOutput().toStdString()
                                                 << cli.readAllStandardError().toStdString();
    }
}

TEST_F(CommandConsoleTest, WhatIsNoCommandIsOneLineAndNothingIsSent)
{
    CommandConsole &console = Open();
    const struct {
        const char *typed;
        const char *says;
    } cases[] = {
        {"00 A4 04 00 05 01 02", "Lc says 5 bytes of data but 2 follow"},
        {"00 A4 0", "odd number of hex digits"},
        {"00 A4", "4"},
        {"hello", "not a hex digit"},
    };
    for (const auto &c : cases) {
        const int before = int(LogLines().size());
        console.SendText(QString::fromLatin1(c.typed));
        const QString last = console.Transcript().split(u'\n').constLast();
        EXPECT_TRUE(last.startsWith(QStringLiteral("! "))) << c.typed << ": " << last.toStdString();
        EXPECT_TRUE(last.contains(QString::fromLatin1(c.says))) << c.typed << ": " << last.toStdString();
        EXPECT_TRUE(last.endsWith(QStringLiteral("nothing sent"))) << last.toStdString();
        EXPECT_EQ(LogLines().size(), before) << c.typed;
    }
}

TEST_F(CommandConsoleTest, AScriptStopsAtTheFirstUnexpectedStatusWordAndSaysWhere)
{
    CommandConsole &console = Open();
    console.SetTarget(1);
    const QString script = QStringLiteral("# a SAM\n"
                                          "reset\n"
                                          "00 A4 04 00 00 => 6A XX\n"
                                          "00 A4 04 00 00 => 12 34\n"
                                          "00 A4 04 00 00\n");
    EXPECT_FALSE(console.RunScript(script));
    const QString t = console.Transcript();
    EXPECT_TRUE(t.contains(
        QRegularExpression(QStringLiteral("! line 4: expected 12 34, got [0-9A-F]{2} [0-9A-F]{2}"))))
        << t.toStdString();
    EXPECT_EQ(t.count(QStringLiteral("> 00 A4 04 00 00")), 2);

    EXPECT_FALSE(console.RunScript(QStringLiteral("00 A4\nzz\n")));
    EXPECT_TRUE(console.Transcript().endsWith(QStringLiteral("! The script was not run")));
}

TEST_F(CommandConsoleTest, ARequestAskedForDuringACardStepWaitsUntilItIsOver)
{
    CommandConsole &console = Open();
    console.SetTarget(1);
    const qsizetype logged = LogLines().size();
    {
        RequestGate::Hold step(form->Gate());
        console.SendText(QStringLiteral("00A4040000"));
        EXPECT_FALSE(console.Transcript().contains(QStringLiteral("> 00 A4 04 00 00")));
        EXPECT_EQ(LogLines().size(), logged);
    }
    EXPECT_TRUE(console.Transcript().contains(QStringLiteral("> 00 A4 04 00 00")));
}

TEST_F(CommandConsoleTest, RawDeviceRequestsNameTheirResult)
{
    CommandConsole &console = Open();
    console.SendDeviceRequest({RequestOperation::Get, 130, 0, 1, {}});
    const QString t = console.DeviceTranscript();
    EXPECT_TRUE(t.contains(QStringLiteral("Get transport (130) / status (0), type int32 (1)")))
        << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("-> KVO_OK (0), Status 0, OutLength 4"))) << t.toStdString();

    console.SendDeviceRequest({RequestOperation::Call, 77, 5, 0, {}});
    EXPECT_FALSE(console.DeviceTranscript().contains(QStringLiteral("KVO_OK (0)\n-> KVO_OK")));
    EXPECT_EQ(console.DeviceTranscript().count(QStringLiteral("-> KVO_OK (0)")), 1)
        << console.DeviceTranscript().toStdString();

    // Names come from the contract: the transport's eject is listed by name.
    auto *op = console.findChild<QComboBox *>(QStringLiteral("operationBox"));
    auto *component = console.findChild<QComboBox *>(QStringLiteral("componentBox"));
    auto *member = console.findChild<QComboBox *>(QStringLiteral("memberBox"));
    op->setCurrentIndex(op->findText(QStringLiteral("Call")));
    component->setCurrentIndex(component->findText(QStringLiteral("transport (130)")));
    EXPECT_GE(member->findText(QStringLiteral("eject (129)")), 0);
}

TEST_F(CommandConsoleTest, TheFormsDefaultRequestSucceedsAndARefusedOneShowsNoData)
{
    CommandConsole &console = Open();
    auto *send = console.findChild<QPushButton *>(QStringLiteral("sendRequestButton"));
    auto *component = console.findChild<QComboBox *>(QStringLiteral("componentBox"));
    auto *member = console.findChild<QComboBox *>(QStringLiteral("memberBox"));
    auto *type = console.findChild<QComboBox *>(QStringLiteral("typeBox"));
    ASSERT_TRUE(send && component && member && type);

    // The form as it opens: the reader's model, read as text.
    send->click();
    EXPECT_TRUE(console.DeviceTranscript().contains(
        QStringLiteral("Get device (0) / model (0), type text (2)\n-> KVO_OK (0)")))
        << console.DeviceTranscript().toStdString();

    // The Type box follows the property chosen.
    component->setCurrentIndex(component->findText(QStringLiteral("transport (130)")));
    member->setCurrentIndex(member->findText(QStringLiteral("status (0)")));
    EXPECT_EQ(type->currentText(), QStringLiteral("int32 (1)"));
    component->setCurrentIndex(component->findText(QStringLiteral("smart card (2)")));
    member->setCurrentIndex(member->findText(QStringLiteral("ATR record (64)")));
    EXPECT_EQ(type->currentText(), QStringLiteral("bytes (4)"));

    // A request the library refuses, right after one that brought data back,
    // shows its code and nothing of the earlier reply.
    console.SendDeviceRequest({RequestOperation::Get, 130, 0, 1, {}});
    console.SendDeviceRequest({RequestOperation::Get, 0, 0, 0, {}});
    const QString t = console.DeviceTranscript();
    const QString refused = t.mid(t.lastIndexOf(QStringLiteral("Get device (0) / model (0), type once (0)")));
    EXPECT_TRUE(refused.contains(QStringLiteral("-> KVO_ERR_BAD_ARGUMENT (87)"))) << t.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("\n   "))) << t.toStdString();
}

TEST_F(CommandConsoleTest, UpAndDownRecallWhatWasSent)
{
    CommandConsole &console = Open();
    QLineEdit *line = console.CommandLine();
    for (const char *typed : {"00A4040000", "00 B0 00 00 02"}) {
        line->setText(QString::fromLatin1(typed));
        QTest::keyClick(line, Qt::Key_Return);
    }
    EXPECT_TRUE(line->text().isEmpty());
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("00 B0 00 00 02"));
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(line->text(), QStringLiteral("00A4040000"));
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_TRUE(line->text().isEmpty());
}

} // namespace
