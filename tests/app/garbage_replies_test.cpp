// Whatever a reader answers, the program carries on: a device that answers
// every request with random result codes, statuses, lengths and bytes is
// driven through many ticks, notification polls and button presses.

#include "support/current_folder.h"
#include "support/main_fixture.h"
#include "support/modal.h"
#include "support/session_state.h"

#include <random>

using namespace pelmora;

namespace {

class GarbageReplies : public MainWindowTest {
protected:
    // Mostly plausible, often not: the codes, statuses and lengths a broken
    // or hostile reader might send.
    int32_t Answer(DeviceRecord &r)
    {
        static const int32_t codes[] = {0, 0, 0, 0, 1, 62, 121, -1, 0x7FFFFFFF};
        static const int32_t statuses[] = {0, 0, 2, 128, 128, 1, -7, 255};
        std::uniform_int_distribution<int> pick(0, 1000);
        const int size = pick(rng_) % 3 == 0 ? pick(rng_) % 8 : pick(rng_) * 4;
        QByteArray bytes(std::min(size, 4096), '\0');
        for (char &b : bytes)
            b = char(pick(rng_) & 0xFF);
        // Now and then bytes the program looks for: 90 00, sentinels, tags.
        if (pick(rng_) % 4 == 0 && bytes.size() > 4) {
            const char *motifs[] = {"\x90\x00",     "%B1?", ";1=2?",   "\xDF\x0D\x05",
                                    "\xDF\x22\x80", "^^^^", "<b>x</b>"};
            const QByteArray m(motifs[pick(rng_) % 7]);
            bytes.replace(pick(rng_) % (bytes.size() - 4), m.size(), m);
        }
        r.OutData = bytes;
        const int lengthChoice = pick(rng_) % 6;
        r.OutLength = lengthChoice == 0   ? -pick(rng_)
                      : lengthChoice == 1 ? 100000
                      : lengthChoice == 2 ? int32_t(bytes.size()) + pick(rng_) % 50
                                          : int32_t(bytes.size());
        r.Status = statuses[pick(rng_) % 8];
        r.Component = pick(rng_) % 5 == 0 ? pick(rng_) : r.Component;
        r.Function = pick(rng_) % 5 == 0 ? pick(rng_) : r.Function;
        return codes[pick(rng_) % 9];
    }

    std::mt19937 rng_{20261216};

private:
    TemporaryCurrentFolder folder_;
};

TEST_F(GarbageReplies, TheProgramCarriesOn)
{
    for (const char *op : {"Get", "Set", "Call", "Wait"})
        kvo.On(op, -1, -1, [this](DeviceRecord &r) { return Answer(r); });
    // The transport mostly answers (random bits), so cards get processed.
    kvo.On("Get", 130, 0, [this](DeviceRecord &r) {
        std::uniform_int_distribution<int> pick(0, 255);
        if (pick(rng_) < 20)
            return Answer(r);
        SetReply(r, QByteArray(1, char(pick(rng_))) + QByteArray(3, '\0'));
        return 0;
    });
    // Slot commands mostly complete, with random bytes for an ATR.
    kvo.On("Call", 2, -1, [this](DeviceRecord &r) {
        std::uniform_int_distribution<int> pick(0, 255);
        if (pick(rng_) < 60)
            return Answer(r);
        QByteArray atr(pick(rng_) % 34, '\0');
        for (char &b : atr)
            b = char(pick(rng_));
        SetReply(r, atr);
        r.Status = 0;
        return 0;
    });
    // Card commands half the time look like a card's answers, so the
    // record and photo reads go on with random contents.
    kvo.On("Call", 2, 133, [this](DeviceRecord &r) {
        std::uniform_int_distribution<int> pick(0, 255);
        if (pick(rng_) < 128)
            return Answer(r);
        const QByteArray apdu = r.InData.left(std::max(r.InLength, 0));
        QByteArray data;
        if (apdu.size() == 5 && apdu[1] == char(0xB0)) {
            data.resize(uchar(apdu[4]));
            for (char &b : data)
                b = char(pick(rng_) < 40 ? '^' : pick(rng_));
            if (apdu.startsWith(QByteArray::fromHex("00B0000002")))
                data = QByteArray(1, char(pick(rng_) % 24)) + char(pick(rng_));
        }
        SetReply(r, data + QByteArray::fromHex("9000"));
        r.Status = pick(rng_) < 200 ? 0 : 2;
        return 0;
    });
    // The model is read properly, so each kind of reader gets its turn.
    QByteArray model;
    kvo.On("Get", 0, 0, [&model](DeviceRecord &r) {
        SetTextReply(r, model);
        return 0;
    });
    ModalCloser closer; // identifier boxes, a Setup dialog: closed as they come
    for (const char *m : {"Tolvane M4", "Tolvane M1", "Ostrel PX"}) {
        model = m;
        Load();
        form->Session().SetState(SessionStep(1));
        std::uniform_int_distribution<int> pick(0, 99);
        for (int i = 0; i < 400; ++i) {
            Tick();
            form->Timer2_Timer();
            switch (pick(rng_)) {
            case 0: form->Controls().btnEncode->click(); break;
            case 1: form->Controls().btnSAM3->click(); break;
            case 2: form->Controls().btnUser0->click(); break;
            case 3: form->btnEject_Click(); break;
            default: break;
            }
            // Whatever came back, the session is in one of its states.
            ASSERT_GE(StateOf(form->Session()), 1);
            ASSERT_LE(StateOf(form->Session()), 7);
        }
        form->close();
    }
    // The garbage reached the card's processing, not just the connection.
    const QStringList lines = kvo.Lines();
    EXPECT_GT(lines.filter(QStringLiteral("Call c1 f129")).size(), 20);
    EXPECT_GT(lines.filter(QStringLiteral("Call c2 f133 in=00 B0")).size(), 20);
    EXPECT_GT(lines.filter(QStringLiteral("Call c1 f132")).size(), 0);
}

} // namespace
