// Start-up: create the main window, run its load step and show it
// maximised; the program ends when the window has closed.

#include "app/frmmain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Qt aborts when no display can be reached; say so plainly instead.
bool DisplayReachable()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string_view(platform).substr(0, 3) != "xcb")
        return true; // offscreen, wayland, vnc ... : Qt decides
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

int main(int argc, char **argv)
{
    if (!DisplayReachable()) {
        std::fprintf(stderr, "pelmora: no display found (set DISPLAY, or run it under xvfb-run).\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationVersion(QStringLiteral("2.7.0"));

    frmMain form;
    form.Form_Load();
    // Without a window manager "maximised" means nothing: start at the
    // screen's size, which a window manager then turns into maximised.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        form.setGeometry(screen->availableGeometry());
    form.showMaximized();
    return app.exec();
}
