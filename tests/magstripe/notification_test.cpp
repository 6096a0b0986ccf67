// The reader's notifications on a scripted reader: the poll, magnetic track
// text, contactless card data with its identifier box, and notifications
// whose handling is interleaved with other requests.

#include "base/eventlog.h"
#include "mag_fixture.h"
#include "support/modal.h"
#include "support/session_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace pelmora;

namespace {

const QString kPoll = QStringLiteral("Wait ctl0 to0");
const QString kContactlessCommand = QStringLiteral("Call c14 f129 in=3E DF 7E 01 01");

class NotificationTest : public MagTest {
protected:
    // The next poll delivers a notification from `component`.
    void Deliver(int component, const QByteArray &data, int32_t result = 0, int32_t status = 0)
    {
        kvo.On(
            "Wait", -1, -1,
            [=](DeviceRecord &r) {
                r.Component = component;
                r.Status = status;
                SetReply(r, data);
                return result;
            },
            1);
    }

    // What the message box of a poll showed.
    struct Box {
        QString text;
        QString title;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::StandardButtons buttons;
    };

    // One poll that opens a message box: the box is closed, what it showed
    // kept in `box`. (Only for polls that do open one: the watch outlives a
    // test whose box never comes, so it holds no pointer into the test.)
    void PollClosingTheBox()
    {
        auto seen = box;
        OnNextModal([seen](QWidget *w) {
            if (auto *mb = qobject_cast<QMessageBox *>(w))
                *seen = {mb->text(), mb->windowTitle(), mb->textFormat(), mb->standardButtons()};
            w->close();
        });
        form->Timer2_Timer();
    }

    std::shared_ptr<Box> box = std::make_shared<Box>();
};

// --- the poll ---

TEST_F(NotificationTest, PollsOnlyWhileTheDeviceIsOpenAndWithoutWaiting)
{
    Connected("Tolvane M2");
    Link().Record().Control = 1;
    Link().Record().Timeout = 15000;
    form->Timer2_Timer();
    EXPECT_EQ(kvo.Lines(), QStringList({kPoll}));

    form->Session().Flags().DeviceOpen = false;
    kvo.Clear();
    form->Timer2_Timer();
    EXPECT_TRUE(kvo.Lines().isEmpty());
}

TEST_F(NotificationTest, UndeliveredOrForeignNotificationsAreDropped)
{
    struct Case {
        const char *what;
        int component;
        int32_t result;
        int32_t status;
    };
    const Case cases[] = {
        {"failed wait", 13, 259, 0},
        {"status not zero", 13, 0, 1},
        {"contactless status not zero", 14, 0, 7},
        {"other component", 12, 0, 0},
    };
    Connected("Tolvane M2");
    for (const Case &c : cases) {
        SetTrackLines(QStringLiteral("kept"));
        kvo.Clear();
        Deliver(c.component, QByteArray("\0\0%A?;1?", 8) + Bytes({0xDF, 0x0D, 0x01, 0x04}), c.result,
                c.status);
        ModalCloser closer;
        form->Timer2_Timer();
        EXPECT_EQ(kvo.Lines(), QStringList({kPoll})) << c.what;
        EXPECT_EQ(TrackLines(), QStringList(6, QStringLiteral("kept"))) << c.what;
        EXPECT_EQ(closer.closed(), 0) << c.what;
    }
}

// --- magnetic track text ---

TEST_F(NotificationTest, MagneticTextFillsTheTracksBetweenTheirSentinels)
{
    Connected("Tolvane M2");
    form->Controls().Label3->setText(QStringLiteral("Good Read"));
    const QByteArray track1 = "%B" + QByteArray(120, '1') + "^DOE?";
    Deliver(13, QByteArray("\0\1", 2) + track1 + ";12=34?#777?");
    ModalCloser closer;
    form->Timer2_Timer();
    EXPECT_EQ(closer.closed(), 0);

    EXPECT_EQ(kvo.Lines(), QStringList({kPoll}));
    EXPECT_EQ(TrackLines(), QStringList({QString::fromLatin1(track1.left(100)),
                                         QString::fromLatin1(track1.mid(100)), ";12=34?", "", "#777?", ""}));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("AAMVA Drivers License"));
    EXPECT_EQ(form->Controls().Label3->text(), QString()); // cleared, never written
}

TEST_F(NotificationTest, TextWithoutSentinelsLeavesTheLinesBlank)
{
    Connected("Tolvane M2");
    SetTrackLines(QStringLiteral("old"));
    Deliver(13, "%no end sentinel");
    ModalCloser closer;
    form->Timer2_Timer();
    EXPECT_EQ(closer.closed(), 0);
    EXPECT_EQ(TrackLines(), QStringList(6, QString()));
    EXPECT_EQ(form->Controls().Label23->text(), QString()); // "n" (110) is no format code
}

TEST_F(NotificationTest, DataTooShortForAFormatByteAreHandledQuietly)
{
    Connected("Tolvane M2");
    for (int component : {13, 14}) {
        for (const QByteArray &data : {QByteArray(), QByteArray(1, '\0')}) {
            SetTrackLines(QStringLiteral("old"));
            form->Controls().Label23->setText(QStringLiteral("old"));
            kvo.Clear();
            Deliver(component, data);
            ModalCloser closer;
            form->Timer2_Timer();
            EXPECT_EQ(TrackLines(), QStringList(6, QString())) << component << " " << data.size();
            EXPECT_EQ(form->Controls().Label23->text(), QString()) << component << " " << data.size();
            EXPECT_EQ(closer.closed(), 0);
            EXPECT_EQ(kvo.Lines(), QStringList({kPoll}));
        }
    }
}

// --- contactless card data ---

TEST_F(NotificationTest, ContactlessCardShowsTracksAndItsIdentifierThenCommandsTheUnit)
{
    Connected("Tolvane M2"); // handled whatever the model
    const QByteArray data = Bytes({0xDF, 0x23, 0x05}) + "B1234" + Bytes({0xC1, 0x01, 0x00}) +
                            Bytes({0xDF, 0x22, 0x03, 0x12, 0xD3, 0x4F}) +
                            Bytes({0xDF, 0x0D, 0x03, 0x04, 0xA1, 0x0A});
    Deliver(14, data);
    PollClosingTheBox();

    EXPECT_EQ(box->text, QStringLiteral("Read Mifare card ID = 04 A1 0A ."));
    EXPECT_EQ(box->title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(box->format, Qt::PlainText);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(kvo.Lines(), QStringList({kPoll, kContactlessCommand}));
    EXPECT_EQ(TrackLines(), QStringList({"B1234", "", "12=34", "", "", ""}));
}

TEST_F(NotificationTest, ContactlessCardWithoutIdentifierOpensNoBoxAndSendsNothing)
{
    Connected("Tolvane M1");
    ModalCloser closer;
    Deliver(14, Bytes({0xDF, 0x22, 0x02, 0x98, 0x7D}) + Bytes({0xDF, 0x23, 0x09}) + "%AB");
    form->Timer2_Timer();
    EXPECT_EQ(closer.closed(), 0);
    EXPECT_EQ(kvo.Lines(), QStringList({kPoll}));
    EXPECT_EQ(TrackLines(), QStringList({"%AB", "", "987=", "", "", ""}));
}

// --- a request during the handler's pause ---

TEST_F(NotificationTest, MagneticHandlerShowsItsOwnDataAfterARequestDuringItsPause)
{
    Connected("Tolvane M2");
    // Another request, made while the handler pauses, gets a contactless
    // style reply in the shared record.
    kvo.On("Call", 14, 129, [](DeviceRecord &r) {
        r.Status = 0;
        SetReply(r, Bytes({0x00, 0x03, 0xDF, 0x0D, 0x01, 0x55}) + "%OTHER?");
        return 0;
    });
    kvo.On(
        "Wait", -1, -1,
        [this](DeviceRecord &r) {
            r.Component = 13;
            r.Status = 0;
            SetReply(r, QByteArray("\0\0%MINE?;1?", 11));
            QTimer::singleShot(0, form.get(), [this] { form->Session().Mag().ContactlessCommand(true); });
            return 0;
        },
        1);
    ModalCloser closer;
    form->Timer2_Timer();

    EXPECT_EQ(kvo.Lines(), QStringList({kPoll, kContactlessCommand}));
    EXPECT_EQ(TrackLines(), QStringList({"%MINE?", "", ";1?", "", "", ""}));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("ISO/ABA"));
    // The other request's reply is not taken for a contactless notification.
    EXPECT_EQ(closer.closed(), 0);
}

TEST_F(NotificationTest, ContactlessHandlerShowsItsOwnIdentifierAfterARequestDuringItsPause)
{
    Connected("Tolvane M2");
    kvo.On("Call", 14, 129, [](DeviceRecord &r) {
        SetReply(r, Bytes({0xDF, 0x0D, 0x01, 0xEE, 0xDF, 0x23, 0x01}) + "X");
        return 0;
    });
    kvo.On(
        "Wait", -1, -1,
        [this](DeviceRecord &r) {
            r.Component = 14;
            r.Status = 0;
            SetReply(r, Bytes({0xDF, 0x23, 0x02}) + "AB" + Bytes({0xDF, 0x0D, 0x02, 0x00, 0x7F}));
            QTimer::singleShot(0, form.get(), [this] { form->Session().Mag().ContactlessCommand(true); });
            return 0;
        },
        1);
    PollClosingTheBox();

    EXPECT_EQ(kvo.Lines(), QStringList({kPoll, kContactlessCommand, kContactlessCommand}));
    EXPECT_EQ(box->text, QStringLiteral("Read Mifare card ID = 00 7F ."));
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QStringLiteral("AB"));
}

// --- taps while an identifier box is up ---

// The message boxes on screen, the one on top (the latest) first.
QList<QMessageBox *> BoxesUp()
{
    QList<QMessageBox *> up;
    auto *top = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (top && top->isVisible())
        up.append(top);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mb = qobject_cast<QMessageBox *>(w); mb && mb != top && mb->isVisible())
            up.append(mb);
    return up;
}

TEST_F(NotificationTest, ASecondTapIsHandledWhileTheFirstBoxIsUp)
{
    kvo.model = "Tolvane M2";
    kvo.transportStatus = 0;
    form = std::make_unique<frmMain>(
        frmMain::Options{.runTimers = false, .runNotificationTimer = true, .library = &kvo});
    form->Form_Load();
    for (int i = 0; i < 10 && StateOf(form->Session()) != 3; ++i)
        Tick();
    ASSERT_EQ(StateOf(form->Session()), 3);
    kvo.Clear();

    const auto tap = [this](int id) {
        Deliver(14, Bytes({0xDF, 0x23, 0x02}) + "T" + QByteArray::number(id) +
                        Bytes({0xDF, 0x0D, 0x02, 0x04, id}));
    };
    const auto commands = [this] { return kvo.Lines().count(kContactlessCommand); };
    const QString first = QStringLiteral("Read Mifare card ID = 04 01 .");
    const QString second = QStringLiteral("Read Mifare card ID = 04 02 .");

    // The user's side, run from whichever event loop is turning: sees the
    // first box, the second over it, closes the second, then the first.
    // A box that waits for a second one that never comes is closed after a
    // while, so that a failure ends the test.
    QStringList seen;
    bool done = false;
    QElapsedTimer waited;
    waited.start();
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        const QList<QMessageBox *> up = BoxesUp();
        if (waited.elapsed() > 5000) {
            for (QMessageBox *mb : up)
                mb->close();
            done = up.isEmpty();
        } else if (seen.isEmpty() && up.size() == 1) {
            seen << up[0]->text();
            QTimer::singleShot(700, [&] { tap(2); });
        } else if (seen.size() == 1 && up.size() == 2) {
            seen << up[1]->text() << up[0]->text() << QString::number(commands());
            up[0]->close();
        } else if (seen.size() == 4 && up.size() == 1) {
            seen << up[0]->text() << QString::number(commands());
            up[0]->close();
        } else if (seen.size() == 6 && up.isEmpty()) {
            done = true;
            user.stop();
        }
    });
    user.start();
    tap(1);

    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    // Both boxes up at once, each with its own identifier; each close sent
    // its own command.
    EXPECT_EQ(seen, QStringList({first, first, second, "0", first, "1"}));
    EXPECT_EQ(commands(), 2);
    QStringList polled = kvo.Lines();
    polled.removeAll(kPoll);
    EXPECT_EQ(polled, QStringList({kContactlessCommand, kContactlessCommand}));
}

} // namespace

namespace {

// Taps nobody answers: each poll runs in the loop of the box before it.
TEST_F(NotificationTest, IdentifierBoxesNestNoDeeperThanTheirBound)
{
    Connected("Tolvane M2");
    const QByteArray tap = Bytes({0xDF, 0x23, 0x02}) + "AB" + Bytes({0xDF, 0x0D, 0x02, 0x12, 0x34});
    const int taps = kMaxIdentifierBoxes + 3;
    kvo.On(
        "Wait", -1, -1,
        [tap](DeviceRecord &r) {
            r.Component = 14;
            r.Status = 0;
            SetReply(r, tap);
            return 0;
        },
        taps);
    const qsizetype notShownBefore =
        Log().Lines().filter(QStringLiteral("identifier box not shown: 8 already open")).size();
    int polls = 0;
    int deepest = 0;
    QSet<QWidget *> seen;
    const auto boxesUp = [] {
        int up = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            up += qobject_cast<QMessageBox *>(w) && w->isVisible();
        return up;
    };
    // Each new box gets the next poll inside its own loop, as the window's
    // timer would; once the bound is reached the remaining taps come, then
    // everyone answers at last.
    std::function<void()> watch = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || seen.contains(modal)) {
            QTimer::singleShot(5, form.get(), watch);
            return;
        }
        seen.insert(modal);
        deepest = std::max(deepest, boxesUp());
        if (seen.size() < kMaxIdentifierBoxes) {
            QTimer::singleShot(5, form.get(), watch);
            ++polls;
            form->Timer2_Timer();
            return;
        }
        while (polls < taps) {
            ++polls;
            form->Timer2_Timer();
        }
        deepest = std::max(deepest, boxesUp());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *up = qobject_cast<QMessageBox *>(w); up && up->isVisible())
                up->done(QMessageBox::Ok);
    };
    QTimer::singleShot(5, form.get(), watch);
    ++polls;
    form->Timer2_Timer();

    EXPECT_EQ(deepest, kMaxIdentifierBoxes);
    // Every tap is answered once: the unit hears its command for each.
    EXPECT_EQ(kvo.Lines().count(kContactlessCommand), taps);
    EXPECT_EQ(Log().Lines().filter(QStringLiteral("identifier box not shown: 8 already open")).size(),
              notShownBefore + 3);
}

} // namespace
