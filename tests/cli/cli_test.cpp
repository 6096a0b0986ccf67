// The built program's command line, run without a display: what it prints
// and how it exits.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// The program without a display; `platform` as QT_QPA_PLATFORM when given.
Outcome Pelmora(const QStringList &arguments, const char *platform = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (platform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELMORA_BINARY), arguments);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

TEST(CommandLine, VersionAndHelpNeedNoDisplay)
{
    const Outcome version = Pelmora({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("pelmora 2.7.0\n"));
    EXPECT_TRUE(version.err.isEmpty());

    const Outcome help = Pelmora({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pelmora [options]\n")));
    for (const char *option : {"--device <name>", "--log <file>", "--trace <file>", "--photo-dir <folder>"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
}

// Qt's platform, from its -platform option or QT_QPA_PLATFORM, decides
// whether a display is needed: with "offscreen" the program runs without
// DISPLAY, and SIGTERM then closes it the normal way.
TEST(CommandLine, PlatformOptionRunsWithoutADisplay)
{
    for (const char *option : {"-platform", "--platform"}) {
        QTemporaryDir home;
        const QString log = home.filePath(QStringLiteral("events.log"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path()); // the photo lands here
        p.start(QStringLiteral(PELMORA_BINARY),
                {QString::fromLatin1(option), QStringLiteral("offscreen"), QStringLiteral("--log"), log});
        ASSERT_TRUE(p.waitForStarted(10000)) << option;
        // Up and running: the session has opened the reader, so the window
        // and its signal handling are in place; then it stays up a while.
        QElapsedTimer opened;
        opened.start();
        QFile events(log);
        while (!(events.open(QIODevice::ReadOnly) && events.readAll().contains("(handle ")) &&
               p.state() == QProcess::Running && opened.elapsed() < 20000) {
            events.close();
            p.waitForFinished(100);
        }
        EXPECT_FALSE(p.waitForFinished(1500)) << option << ": " << p.readAllStandardError().toStdString();
        ASSERT_EQ(p.state(), QProcess::Running) << option;
        p.terminate(); // SIGTERM
        ASSERT_TRUE(p.waitForFinished(15000)) << option;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(p.exitCode(), 0) << option;
    }
}

// Where the platform needs a display and none is set, one line and exit 1;
// the command line's -platform wins over QT_QPA_PLATFORM, and Qt takes no
// "-platform=NAME", so that form chooses nothing.
TEST(CommandLine, NoDisplayForTheChosenPlatformExitsOne)
{
    const struct {
        QStringList arguments;
        const char *environment;
    } cases[] = {
        {{}, nullptr},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")}, "offscreen"},
        {{QStringLiteral("-platform=offscreen")}, nullptr},
    };
    for (const auto &c : cases) {
        const Outcome run = Pelmora(c.arguments, c.environment);
        const std::string what = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.err,
                  QStringLiteral("pelmora: no display found (set DISPLAY, or run it under xvfb-run).\n"))
            << what;
    }
}

TEST(CommandLine, MistakesAreOneLineAndExitTwo)
{
    QTemporaryDir dir;
    // A fifo nobody reads, and a folder: refused at once, not waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList cases[] = {
        {QStringLiteral("--log"), fifo},
        {QStringLiteral("--trace"), fifo},
        {QStringLiteral("--log"), dir.path()},
        {QStringLiteral("--trace"), dir.path()},
        {QStringLiteral("--bogus")},
        {QStringLiteral("stray")},
        {QStringLiteral("--log"), dir.filePath(QStringLiteral("no/such/folder/events.log"))},
        {QStringLiteral("--trace"), dir.filePath(QStringLiteral("no/such/folder/trace.txt"))},
        {QStringLiteral("--photo-dir"), dir.filePath(QStringLiteral("missing"))},
    };
    for (const QStringList &arguments : cases) {
        const Outcome run = Pelmora(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("pelmora: "))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
}

} // namespace
