// The About dialog: its texts, the attached reader's identification as it
// was when the dialog opened, and the ways it closes.

#include "dialog_fixture.h"
#include "dialogs/frmabout.h"
#include "support/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace pelmora;

namespace {

class AboutDialogTest : public DialogTest {
protected:
    static QString Text(const frmAbout &dlg, const char *label)
    {
        const auto *l = dlg.findChild<QLabel *>(QLatin1String(label));
        EXPECT_NE(l, nullptr) << label;
        return l ? l->text() : QString();
    }
};

TEST_F(AboutDialogTest, WindowShowsTheProgramAndItsVersion)
{
    frmAbout dlg(nullptr, ReaderIdentity{});
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Pelmora"));
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_FALSE(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.minimumSize(), QSize(377, 282)); // 5655 x 4230 units
    EXPECT_EQ(dlg.maximumSize(), QSize(377, 282));

    ExpectControls(
        &dlg, {
                  {"picIcon", "", "", 240, 150, 540, 540},
                  {"lblTitle", "", "Tolvane Picture Demonstration Program", 1080, 240, 4365, 360},
                  {"lblVersion", "", "Version 02.07.00", 885, 840, 3285, 255},
                  {"Label3", "", "Software part number : 48815290", 885, 1140, 3255, 255},
                  {"Label6", "", "See www.tolvane.example for updates.", 885, 1440, 3255, 255},
                  {"lblDescription", "",
                   "This program exercises the Tolvane Readers using the Tobrin Communications Protocol.",
                   885, 1920, 3885, 465},
                  {"Line2", "", "", 540, 2520, 4545, 2},
                  {"Frame1", "", "Attached Device Information", 540, 2640, 4575, 855},
                  {"Label1", "Frame1", "Model:", 120, 240, 1215, 255},
                  {"Label2", "Frame1", "Software ID:", 120, 480, 1215, 255},
                  {"lblModel", "Frame1", "", 1560, 240, 2895, 255},
                  {"lblSoftwareID", "Frame1", "", 1560, 480, 2895, 255},
                  {"cmdOK", "", "OK", 2100, 3720, 1260, 345},
              });
    EXPECT_TRUE(dlg.findChild<QLabel *>(QStringLiteral("lblDescription"))->wordWrap());

    const auto *icon = dlg.findChild<QLabel *>(QStringLiteral("picIcon"));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->size(), icon->pixmap().deviceIndependentSize().toSize());
    EXPECT_EQ(icon->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(AboutDialogTest, DeviceLinesShowTheReaderAsLastRead)
{
    const struct {
        const char *what;
        QString model;
        QString softwareId;
    } cases[] = {
        {"before the first attempt", QString(), QString()},
        {"attempt under way or failed", QStringLiteral("None"), QStringLiteral("None")},
        {"identified", QStringLiteral("Tolvane M4"), QStringLiteral("<b>V1.2</b> & up")},
    };
    for (const auto &c : cases) {
        const ReaderIdentity reader{.Model = c.model, .SoftwareId = c.softwareId};
        frmAbout dlg(nullptr, reader);
        EXPECT_EQ(Text(dlg, "lblModel"), c.model) << c.what;
        EXPECT_EQ(Text(dlg, "lblSoftwareID"), c.softwareId) << c.what;
    }
}

TEST_F(AboutDialogTest, DoesNotFollowLaterChanges)
{
    ReaderIdentity reader{.Model = QStringLiteral("None"), .SoftwareId = QString()};
    frmAbout dlg(nullptr, reader);
    reader.Model = QStringLiteral("Tolvane M2");
    EXPECT_EQ(Text(dlg, "lblModel"), QStringLiteral("None"));
}

TEST_F(AboutDialogTest, OkEnterEscapeAndCloseBoxCloseIt)
{
    const struct {
        const char *how;
        void (*act)(QWidget *);
    } ways[] = {
        {"OK", [](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("cmdOK"), Qt::LeftButton); }},
        {"Enter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close box", [](QWidget *w) { w->close(); }},
    };
    for (const auto &way : ways) {
        const QStringList before = Snapshot();
        frmAbout dlg(nullptr, ReaderIdentity{});
        bool acted = false;
        OnNextModal([&](QWidget *w) {
            acted = true;
            way.act(w);
        });
        dlg.exec();
        EXPECT_TRUE(acted) << way.how;
        EXPECT_FALSE(dlg.isVisible()) << way.how;
        EXPECT_EQ(Snapshot(), before) << way.how;
    }
    frmAbout dlg(nullptr, ReaderIdentity{});
    EXPECT_TRUE(dlg.findChild<QPushButton *>(QStringLiteral("cmdOK"))->isDefault());
}

} // namespace
