// The baseline: an empty Qt Widgets window with the program's two timers
// (200 and 250 ms, doing nothing), placed and shown the way the program
// shows its main window.
//
// With --blink it is the floor of the program's idle instead: the window
// also has a status bar whose one sunken panel blinks a message against a
// blank about once a second, driven from the 200 ms timer the way the
// program blinks its status line.

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool blink = app.arguments().contains(QStringLiteral("--blink"));
    QMainWindow blinking;
    QWidget bare;
    QWidget &window = blink ? static_cast<QWidget &>(blinking) : bare;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));

    QLabel *panel = nullptr;
    if (blink) {
        blinking.setCentralWidget(new QWidget(&blinking));
        panel = new QLabel(QStringLiteral("  Please insert card"));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAutoFillBackground(true);
        blinking.statusBar()->setSizeGripEnabled(false);
        blinking.statusBar()->addWidget(panel, 1);
    }

    QTimer first;
    QTimer second;
    qint64 toggled = QDateTime::currentMSecsSinceEpoch();
    QObject::connect(&first, &QTimer::timeout, &window, [&] {
        if (!panel)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - toggled < 1000)
            return;
        toggled = now;
        panel->setText(panel->text().isEmpty() ? QStringLiteral("  Please insert card") : QString());
    });
    QObject::connect(&second, &QTimer::timeout, &window, [] {});
    first.start(200);
    second.start(250);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
