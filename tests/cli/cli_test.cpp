// The built program's command line, run without a display: what it prints
// and how it exits.

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

Outcome Pelmora(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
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
    EXPECT_EQ(version.out, QStringLiteral("pelmora 02.07.00\n"));
    EXPECT_TRUE(version.err.isEmpty());

    const Outcome help = Pelmora({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: pelmora [options]\n")));
    for (const char *option : {"--device <name>", "--log <file>", "--trace <file>", "--photo-dir <folder>"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(option))) << option;
}

TEST(CommandLine, MistakesAreOneLineAndExitTwo)
{
    QTemporaryDir dir;
    const QStringList cases[] = {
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
