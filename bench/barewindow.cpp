// The baseline: an empty Qt Widgets window with the program's two timers
// (200 and 250 ms, doing nothing), placed and shown the way the program
// shows its main window.
//
// With --blink it is a reference for the program's idle instead: the window
// also has a status bar whose one sunken panel blinks a message against a
// blank about once a second, driven from the 200 ms timer the way the
// program blinks its status line.
//
// With --photo BYTES it is a reference for the program's card cycle instead:
// the window also has a progress bar and an amount label, plain Qt widgets,
// and about once a second it steps them through one photo transfer of BYTES
// in chunks of at most 112, repainting the amount at once after each step
// as the program must, and nothing else. It prints "transfer" after each.

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool blink = args.contains(QStringLiteral("--blink"));
    const qsizetype photoAt = args.indexOf(QStringLiteral("--photo"));
    const int photoBytes = photoAt > 0 && photoAt + 1 < args.size() ? args[photoAt + 1].toInt() : 0;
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

    QProgressBar *bar = nullptr;
    QLabel *amount = nullptr;
    if (photoBytes > 0) {
        bar = new QProgressBar(&bare);
        bar->setTextVisible(false);
        bar->setAutoFillBackground(true);
        bar->setGeometry(650, 370, 140, 17);
        bar->hide();
        amount = new QLabel(QStringLiteral("0.0 K"), &bare);
        amount->setTextFormat(Qt::PlainText);
        amount->setAlignment(Qt::AlignCenter);
        amount->setAutoFillBackground(true);
        QFont font = amount->font();
        font.setPointSize(12);
        font.setBold(true);
        amount->setFont(font);
        amount->setGeometry(650, 392, 140, 25);
        amount->hide();
    }
    constexpr int kChunkBytes = 112;

    QTimer first;
    QTimer second;
    qint64 toggled = QDateTime::currentMSecsSinceEpoch();
    QObject::connect(&first, &QTimer::timeout, &window, [&] {
        if (!panel && !bar)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (now - toggled < 1000)
            return;
        toggled = now;
        if (panel)
            panel->setText(panel->text().isEmpty() ? QStringLiteral("  Please insert card") : QString());
        if (!bar)
            return;
        bar->setRange(0, photoBytes / kChunkBytes + 1);
        bar->setValue(0);
        bar->show();
        amount->setText(QStringLiteral("0.0 K"));
        amount->show();
        amount->repaint();
        for (int offset = 0; offset < photoBytes; offset += kChunkBytes) {
            const int read = std::min(offset + kChunkBytes, photoBytes);
            bar->setValue(bar->value() + 1);
            amount->setText(QString::number(std::round(read / 100.0) / 10) + QStringLiteral(" K"));
            amount->repaint();
        }
        bar->hide();
        amount->hide();
        std::printf("transfer\n");
        std::fflush(stdout);
    });
    QObject::connect(&second, &QTimer::timeout, &window, [] {});
    first.start(200);
    second.start(250);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    return app.exec();
}
