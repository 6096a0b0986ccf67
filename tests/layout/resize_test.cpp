// The main window's layout at other sizes: the handler's rules for the
// banner, the photo and the cardholder panel, and the proportional scaling.

#include "app/mainforminventory.h"
#include "layout/mainresize.h"
#include "support/main_fixture.h"

#include <QApplication>
#include <cmath>

using namespace pelmora;

namespace {

struct ResizeCase {
    const char *what;
    float W, H;
    float imageWidth, imageHeight, imageTop, imageLeft;
    float photoWidth, photoHeight;
};

void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.what;
}

class HandlerTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(HandlerTest, FitsBannerPhotoAndPanel)
{
    const ResizeCase &c = GetParam();
    MainResizeInput in;
    in.W = c.W;
    in.H = c.H;
    in.picture1 = {9720, 4800, 2055, 2295};
    in.label26 = {9720, 7095, 2055, 615};
    in.label27 = {9720, 7710, 2055, 390};
    const MainResizeOutput out = ComputeMainResize(in);
    EXPECT_NEAR(out.image1.width, c.imageWidth, 0.01f);
    EXPECT_NEAR(out.image1.height, c.imageHeight, 0.01f);
    EXPECT_NEAR(out.image1.top, c.imageTop, 0.01f);
    EXPECT_NEAR(out.image1.left, c.imageLeft, 0.01f);
    EXPECT_NEAR(out.picture1.width, c.photoWidth, 0.01f);
    EXPECT_NEAR(out.picture1.height, c.photoHeight, 0.01f);

    // The panel hangs under the photo at the photo's width; the photo's own
    // place and the panel's heights are left alone.
    EXPECT_EQ(out.picture1.left, 9720);
    EXPECT_EQ(out.picture1.top, 4800);
    for (const UnitRect *r :
         {&out.label25, &out.label26, &out.label27, &out.label5, &out.progress, &out.amount})
        EXPECT_EQ(r->width, out.picture1.width);
    EXPECT_EQ(out.label26.top, out.picture1.top + out.picture1.height);
    EXPECT_EQ(out.label26.height, 615);
    EXPECT_EQ(out.label27.top, out.label26.top + 615);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HandlerTest,
    ::testing::Values(ResizeCase{"width driven", 12000, 9600, 2035, 254.375f, 150, 9695, 2055, 2295},
                      ResizeCase{"just above the threshold", 12000, 9030, 2240, 280, 150, 9490, 2055, 2295},
                      ResizeCase{"height driven", 15360, 11520, 2856, 357, 191.3621f, 12159.548f, 2621.804f,
                                 2928},
                      ResizeCase{"square", 9000, 9000, 1526, 190.75f, 112.5f, 7271.5f, 1541, 1720.9708f}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST(RoundToInt16, HalvesGoToTheEvenNeighbour)
{
    EXPECT_EQ(RoundToInt16(2034.5f), 2034);
    EXPECT_EQ(RoundToInt16(2035.5f), 2036);
    EXPECT_EQ(RoundToInt16(2035.49f), 2035);
    EXPECT_EQ(RoundToInt16(-0.5f), 0);
    EXPECT_EQ(RoundToInt16(40000.0f), 32767);
    EXPECT_EQ(RoundToInt16(NAN), -32768);
}

TEST(Handler, AQuotientOnAHalfRoundsToEven)
{
    // W / 5.897 = 2034.5 exactly would give 2034; pick W to land on it.
    MainResizeInput in;
    in.H = 100000; // width-driven
    in.W = 2034.5f * 5.897f;
    ASSERT_EQ(in.W / 5.897f, 2034.5f);
    EXPECT_EQ(ComputeMainResize(in).image1.width, 2034);
}

class ScalingTest : public MainWindowTest {};

TEST_F(ScalingTest, ControlsAndFontsFollowTheWindow)
{
    Load();
    form->show();
    for (double factor : {0.5, 2.0}) {
        const QSize client = form->centralWidget()->size();
        const int sb = form->findChild<QStatusBar *>(QStringLiteral("sbStatusBar"))->height();
        // Grow or shrink the client area (status bar strip included) by `factor`.
        const QSize target(int(client.width() * factor), int((client.height() + sb) * factor) - sb);
        form->resize(form->size() + (target - client));
        QApplication::processEvents();
        const double sx = form->centralWidget()->width() * 15.0 / kMainDesignWidth;
        const double sy = (form->centralWidget()->height() + sb) * 15.0 / kMainDesignHeight;
        for (QWidget *w : {static_cast<QWidget *>(form->Controls().Label1),
                           static_cast<QWidget *>(form->Controls().lblTrack3_L2),
                           static_cast<QWidget *>(form->Controls().btnSAM6)}) {
            const QRect d = w->property("designRect").toRect();
            const QRectF u = form->Layout().Units(w);
            EXPECT_NEAR(u.left(), d.left() * sx, 0.01) << factor;
            EXPECT_NEAR(u.top(), d.top() * sy, 0.01) << factor;
            EXPECT_NEAR(u.width(), d.width() * sx, 0.01) << factor;
            EXPECT_NEAR(u.height(), d.height() * sy, 0.01) << factor;
            EXPECT_NEAR(w->geometry().left(), d.left() * sx / 15, 1.0);
        }
        EXPECT_NEAR(form->Controls().Label1->font().pointSizeF(), 12 * std::min(sx, sy), 0.01);
        // The handler had the last word on the photo.
        const QRectF photo = form->Layout().Units(form->Controls().Picture1);
        EXPECT_NEAR(photo.width() / photo.height(), 0.895424837, 0.001);
    }
}

} // namespace
