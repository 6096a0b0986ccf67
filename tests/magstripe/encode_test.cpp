// Writing the fixed sample tracks with the Encode button on a scripted
// reader: the requests byte for byte, the outcome on the button, and the
// button's return to idle once the card has gone.

#include "mag_fixture.h"

#include <QApplication>

using namespace pelmora;

namespace {

const QByteArray kTrack1 = "B99991234567890^QUILLON/MARABEL^99121011445";
const QByteArray kTrack2 = "9999991234567890=99121011445";
const QByteArray kTrack3 = "019999991234567890=00101220100005095016020000005030001991210123456789";
const QString kInsert = QStringLiteral("  Please  Insert  A  Card ...");
const QColor kYellow(255, 255, 0), kGreen(0, 255, 0), kRed(255, 0, 0);

class EncodeTest : public MagTest {
protected:
    // The completion the transport reports after the write.
    void Completion(int32_t result, int32_t status, const QByteArray &reply, int outLength = -1)
    {
        kvo.On("Wait", -1, -1, [=](DeviceRecord &r) {
            r.Status = status;
            SetReply(r, reply);
            if (outLength >= 0)
                r.OutLength = outLength;
            return result;
        });
    }

    QPushButton *Button() const { return form->Controls().btnEncode; }
    static QColor Face(const QPushButton *b) { return b->palette().color(QPalette::Button); }
};

TEST_F(EncodeTest, WritesTheThreeTracksByteForByte)
{
    Connected("Tolvane M4");
    ENCCoercivity = 2;
    Completion(0, 0, Bytes({0x00, 0x00, 0x00}));
    struct Seen {
        QString caption;
        QColor face;
        bool enabled = true;
        QString status;
    } atWrite, atWait;
    kvo.On("Call", 1, 132, [&](DeviceRecord &) {
        atWrite = {Button()->text(), Face(Button()), Button()->isEnabled(), form->Status().StatusText};
        return 0;
    });
    kvo.On(
        "Wait", -1, -1,
        [&](DeviceRecord &r) {
            atWait.status = form->Status().StatusText;
            r.Status = 0;
            SetReply(r, Bytes({0, 0, 0}));
            return 0;
        },
        1);
    Button()->click();

    const auto write = [](int track, const QByteArray &text) {
        return QStringLiteral("Call c1 f132 in=") +
               QString::fromLatin1(Hex(QByteArray(1, char(track)) + QByteArray(1, '\0') + text));
    };
    EXPECT_EQ(kvo.Lines(), QStringList({
                               "Set c1 p2 t1 in=02 00 00 00",
                               "Set c130 p2 t1 in=20 00 00 00",
                               write(1, kTrack1),
                               write(2, kTrack2),
                               write(3, kTrack3),
                               "Call c130 f131 in=",
                               "Wait ctl1 to15000",
                           }));
    EXPECT_TRUE(kvo.Lines()[2].startsWith(QStringLiteral("Call c1 f132 in=01 00 42 39 39")));
    ASSERT_EQ(kvo.calls.size(), 7u);
    EXPECT_EQ(kvo.calls[2].request.InLength, 45);
    EXPECT_EQ(kvo.calls[3].request.InLength, 30);
    EXPECT_EQ(kvo.calls[4].request.InLength, 71);
    EXPECT_EQ(kvo.calls[5].request.InLength, 0);
    EXPECT_EQ(Link().Record().Control, 0);

    EXPECT_EQ(atWrite.caption, QStringLiteral("Please wait, encoding card..."));
    EXPECT_EQ(atWrite.face, kYellow);
    EXPECT_FALSE(atWrite.enabled);
    EXPECT_EQ(atWrite.status, QStringLiteral("  Encoding Mag-Stripe ..."));
    EXPECT_EQ(atWait.status, QStringLiteral("  Processing  The  Card ... "));

    EXPECT_EQ(Button()->text(), QStringLiteral("Encode successful, remove the card..."));
    EXPECT_EQ(Face(Button()), kGreen);
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_EQ(StateOf(form->Session()), 6);
    EXPECT_EQ(form->Status().StatusText, kInsert);
}

TEST_F(EncodeTest, CoercivitySettingGoesFirstAsFourBytes)
{
    Connected("Tolvane M4");
    Completion(0, 0, Bytes({0, 0, 0}));
    for (int coercivity : {0, 1, 2}) {
        ENCCoercivity = uint8_t(coercivity);
        kvo.Clear();
        form->btnEncode_Click();
        EXPECT_EQ(kvo.Lines().value(0), QStringLiteral("Set c1 p2 t1 in=0%1 00 00 00").arg(coercivity));
    }
}

TEST_F(EncodeTest, OutcomeOfTheCompletionDecidesTheButton)
{
    struct Case {
        const char *what;
        int32_t result;
        int32_t status;
        QByteArray reply;
        int outLength; // -1: the reply's size
        bool failed;
    };
    const Case cases[] = {
        {"all clear", 0, 0, Bytes({0x00, 0x00, 0x00}), -1, false},
        {"other bits of byte 2 set", 0, 0, Bytes({0xFF, 0xFF, 0xBF, 0xFF}), -1, false},
        {"write-failure bit", 0, 0, Bytes({0x00, 0x00, 0x40}), -1, true},
        {"write-failure bit among others", 0, 0, Bytes({0x00, 0x00, 0xFF}), -1, true},
        {"wait failed or timed out", 259, 0, Bytes({0x00, 0x00, 0x00}), -1, true},
        {"transport status", 0, 3, Bytes({0x00, 0x00, 0x00}), -1, true},
        {"reply of two bytes", 0, 0, Bytes({0x00, 0x00}), -1, true},
        {"empty reply", 0, 0, QByteArray(), -1, true},
        {"third byte beyond OutLength", 0, 0, Bytes({0x00, 0x00, 0x00}), 2, true},
    };
    Connected("Tolvane M4");
    for (const Case &c : cases) {
        form->MagView().RestoreEncodeButton();
        form->Session().SetState(SessionStep(3));
        Completion(c.result, c.status, c.reply, c.outLength);
        form->btnEncode_Click();
        EXPECT_EQ(Button()->text(), c.failed ? QStringLiteral("Encode failed, remove the card...")
                                             : QStringLiteral("Encode successful, remove the card..."))
            << c.what;
        EXPECT_EQ(Face(Button()), c.failed ? kRed : kGreen) << c.what;
        EXPECT_EQ(Link().LastResult(), c.result) << c.what;
        EXPECT_EQ(StateOf(form->Session()), 6) << c.what;
    }
}

TEST_F(EncodeTest, ButtonKeepsItsOutcomeUntilTheCardHasGone)
{
    Connected("Tolvane M4");
    Completion(0, 0, Bytes({0x00, 0x00, 0x40}));
    Button()->click();
    ASSERT_EQ(StateOf(form->Session()), 6);

    kvo.transportStatus = 0x06; // still inside the reader
    Tick(2);
    EXPECT_EQ(StateOf(form->Session()), 6);
    EXPECT_EQ(Button()->text(), QStringLiteral("Encode failed, remove the card..."));
    EXPECT_EQ(Face(Button()), kRed);

    kvo.transportStatus = 0x00;
    Tick();
    EXPECT_EQ(StateOf(form->Session()), 3);
    EXPECT_EQ(Button()->text(), QStringLiteral("E&ncode fixed data"));
    EXPECT_EQ(Face(Button()), QApplication::palette(Button()).color(QPalette::Button));
}

TEST_F(EncodeTest, ManualReaderWritesNothing)
{
    Connected("Tolvane M1");
    form->ShowStatus(QStringLiteral("  something else"));
    form->btnEncode_Click();
    EXPECT_TRUE(kvo.Lines().isEmpty());
    EXPECT_EQ(form->Status().StatusText, kInsert);
    EXPECT_EQ(Button()->text(), QStringLiteral(" E&ncode Fixed Data "));
    EXPECT_TRUE(Button()->isEnabled());
    EXPECT_EQ(StateOf(form->Session()), 3);
}

} // namespace
