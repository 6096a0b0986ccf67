// Start-up: create the main window, run its load step and show it
// maximised; the program ends when the window has closed.

#include "app/commandline.h"
#include "app/frmmain.h"
#include "base/eventlog.h"
#include "base/globals.h"
#include "base/numeric.h"
#include "base/version.h"
#include "device/kvo.h"
#include "device/runoutputs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt aborts when no display can be reached; say so plainly instead. The
// platform is chosen as Qt chooses it: the last "-platform NAME" (or
// "--platform NAME") of the command line, else QT_QPA_PLATFORM. Qt takes no
// "-platform=NAME", so neither does this.
bool DisplayReachable(int argc, char **argv)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform")
            platform = argv[++i];
    }
    if (platform && *platform && std::string_view(platform).substr(0, 3) != "xcb")
        return true; // offscreen, wayland, vnc ... : Qt decides
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return true;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    // A local display ":N" or "unix:N" must have its server's socket.
    std::string_view d(display);
    if (d.substr(0, 5) == "unix:")
        d.remove_prefix(4);
    if (d.empty() || d.front() != ':')
        return true; // a remote display: let Qt try it
    d.remove_prefix(1);
    const std::string number(d.substr(0, d.find('.')));
    struct stat st {};
    return ::stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

// SIGTERM and SIGINT close the window the normal way, so the settings are
// saved and the reader is left as on any other exit.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

void CloseOnSignals(QWidget *window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        window->close();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// One line on stderr, whatever a file's name holds.
void Complain(const QString &text)
{
    std::fprintf(stderr, "pelmora: %s\n", pelmora::EscapeForLog(text).toLocal8Bit().constData());
}

int Fail(const QString &text)
{
    Complain(text);
    return 2;
}

// The files and folders the command line names, checked before any
// window opens; an error is one line on stderr and exit code 2. The photo
// folder, made absolute, goes to `photoFolder`.
int PrepareRun(const pelmora::CommandLine &line, QString &photoFolder)
{
    using namespace pelmora;
    if (!line.photoDir.isEmpty()) {
        if (!QDir(line.photoDir).exists())
            return Fail(QStringLiteral("--photo-dir: no such folder: ") + line.photoDir);
        photoFolder = QDir(line.photoDir).absolutePath();
    }
    if (const std::optional<QString> refused = OpenRunOutputs(line.log, line.trace, Complain))
        return Fail(*refused);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const pelmora::CommandLine line = pelmora::ParseCommandLine(arguments);
    switch (line.action) {
    case pelmora::CommandLine::Action::Help:
    case pelmora::CommandLine::Action::Version:
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        return 0;
    case pelmora::CommandLine::Action::Error: return Fail(line.text);
    case pelmora::CommandLine::Action::Run: break;
    }
    QString photoFolder;
    if (const int failed = PrepareRun(line, photoFolder))
        return failed;

    if (!DisplayReachable(argc, argv)) {
        std::fprintf(stderr, "pelmora: no display found (set DISPLAY, or run it under xvfb-run).\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationVersion(QString::fromLatin1(pelmora::kVersionString));

    // The device library runs on the program's clock from its first call.
    pelmora::HandClockToLibrary();
    pelmora::LogEvent(
        QStringLiteral("Pelmora %1 started at %2")
            .arg(pelmora::ProgramVersionText(), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
    pelmora::frmMain form(pelmora::frmMain::Options{.deviceName = line.device, .photoFolder = photoFolder});
    form.Form_Load();
    // Without a window manager "maximised" means nothing: start at the
    // screen's size, which a window manager then turns into maximised.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        form.setGeometry(screen->availableGeometry());
    form.showMaximized();
    CloseOnSignals(&form);
    return app.exec();
}
