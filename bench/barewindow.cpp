// The baseline: an empty Qt Widgets window with the program's two timers
// (200 and 250 ms, doing nothing), placed and shown the way the program
// shows its main window.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));

    QTimer first;
    QTimer second;
    QObject::connect(&first, &QTimer::timeout, &window, [] {});
    QObject::connect(&second, &QTimer::timeout, &window, [] {});
    first.start(200);
    second.start(250);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
