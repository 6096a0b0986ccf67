// The photo progress bar paints from kept pictures; each must be exactly
// what the style paints for the same bar.

#include "layout/cachedprogressbar.h"

#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using pelmora::CachedProgressBar;

struct Bars {
    QWidget window;
    CachedProgressBar *cached = new CachedProgressBar(&window);
    QProgressBar *plain = new QProgressBar(&window);

    Bars(QSize size, bool textVisible = false)
    {
        for (QProgressBar *bar : {static_cast<QProgressBar *>(cached), plain}) {
            bar->setTextVisible(textVisible);
            bar->setAutoFillBackground(true);
            bar->resize(size);
        }
    }
    void Set(int minimum, int maximum, int value)
    {
        for (QProgressBar *bar : {static_cast<QProgressBar *>(cached), plain}) {
            bar->setRange(minimum, maximum);
            bar->setValue(value);
        }
    }
    // The cached bar painted like the plain one; a message when not.
    std::string Compare() const
    {
        const QImage a = cached->grab().toImage(), b = plain->grab().toImage();
        if (a == b)
            return {};
        return "differs at value " + std::to_string(plain->value()) + " of " +
               std::to_string(plain->minimum()) + ".." + std::to_string(plain->maximum()) + ", " +
               std::to_string(plain->width()) + "x" + std::to_string(plain->height());
    }
};

TEST(CachedProgressBar, PaintsEveryStepOfATransferAsTheStyleDoes)
{
    // The photo bar's own ranges (1000 a chunk), at the bar's usual size and
    // a few others, each value twice: once painted, once from what was kept.
    for (const QSize size : {QSize(137, 17), QSize(60, 9), QSize(300, 25), QSize(3, 3)}) {
        Bars bars(size);
        for (const int maximum : {1018, 31536, 45643}) {
            for (int pass = 0; pass < 2; ++pass) {
                for (int value = 0; value <= maximum; value += 1000) {
                    bars.Set(0, maximum, value);
                    EXPECT_EQ(bars.Compare(), "");
                }
                bars.Set(0, maximum, maximum);
                EXPECT_EQ(bars.Compare(), "");
            }
        }
    }
}

TEST(CachedProgressBar, PaintsAnyRangeAndOrderAsTheStyleDoes)
{
    Bars bars(QSize(137, 17));
    // Values a pixel apart, values just past the ends, negative ranges and
    // steps backwards.
    const struct {
        int minimum, maximum, value;
    } cases[] = {{0, 137, 0},   {0, 137, 1},    {0, 137, 136},      {0, 137, 137}, {-50, 50, -49},
                 {-50, 50, 49}, {0, 100000, 1}, {0, 100000, 99999}, {10, 11, 10},  {10, 11, 11},
                 {0, 137, 70},  {0, 137, 69},   {0, 274, 139},      {0, 274, 138}, {0, 1, 0}};
    for (const auto &c : cases) {
        bars.Set(c.minimum, c.maximum, c.value);
        EXPECT_EQ(bars.Compare(), "");
    }
}

TEST(CachedProgressBar, RepaintsAfterTheLookChanges)
{
    Bars bars(QSize(137, 17));
    bars.Set(0, 10, 4);
    ASSERT_EQ(bars.Compare(), "");
    for (QProgressBar *bar : {static_cast<QProgressBar *>(bars.cached), bars.plain}) {
        QPalette p = bar->palette();
        p.setColor(QPalette::Highlight, Qt::darkRed);
        p.setColor(QPalette::Window, Qt::yellow);
        bar->setPalette(p);
    }
    EXPECT_EQ(bars.Compare(), "");
    for (QProgressBar *bar : {static_cast<QProgressBar *>(bars.cached), bars.plain}) {
        bar->resize(90, 20);
        bar->setEnabled(false);
    }
    EXPECT_EQ(bars.Compare(), "");
}

TEST(CachedProgressBar, BarsItDoesNotKeepArePaintedByTheStyle)
{
    // Text, no range, partly outside its window, an unset value.
    Bars text(QSize(137, 17), true);
    text.Set(0, 100, 42);
    EXPECT_EQ(text.Compare(), "");
    Bars busy(QSize(137, 17));
    busy.Set(0, 0, 0);
    EXPECT_EQ(busy.Compare(), "");
    Bars outside(QSize(137, 17));
    for (QProgressBar *bar : {static_cast<QProgressBar *>(outside.cached), outside.plain})
        bar->move(-20, -5);
    outside.Set(0, 10, 5);
    EXPECT_EQ(outside.Compare(), "");
    Bars reset(QSize(137, 17));
    reset.Set(0, 10, 5);
    reset.cached->reset();
    reset.plain->reset();
    EXPECT_EQ(reset.Compare(), "");
}

TEST(CachedProgressBar, PaintsInItsWindowAsTheStyleDoes)
{
    // On the screen the style's gradients depend a shade on where the bar
    // sits in its window: each bar in a window of its own, at the same place
    // as the photo bar in a maximised window.
    struct Shown {
        QWidget window;
        QProgressBar *bar;
        explicit Shown(QProgressBar *b) : bar(b)
        {
            bar->setParent(&window);
            bar->setTextVisible(false);
            bar->setAutoFillBackground(true);
            bar->setGeometry(1047, 659, 219, 30);
            bar->setRange(0, 31536);
            window.resize(1280, 1000);
            window.show();
        }
        QImage Screen() const
        {
            return window.screen()->grabWindow(window.winId()).toImage().copy(bar->geometry());
        }
    };
    Shown plain(new QProgressBar), cached(new CachedProgressBar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain.window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cached.window));
    for (int pass = 0; pass < 2; ++pass) {
        for (int value = 0; value <= 31536; value += 1000) {
            for (const Shown *s : {&plain, &cached}) {
                s->bar->setValue(value);
                s->bar->repaint();
            }
            EXPECT_EQ(cached.Screen(), plain.Screen()) << "at value " << value;
        }
    }
}

TEST(CachedProgressBar, ShowsEveryNewValue)
{
    // A step the plain bar judges too small to repaint still changes what
    // this bar shows.
    Bars bars(QSize(137, 17));
    bars.Set(0, 137, 10);
    bars.cached->grab();
    bars.Set(0, 137, 11);
    EXPECT_EQ(bars.Compare(), "");
}

} // namespace
