// A long run of the card session on the virtual reader, on the hand-stepped
// clock: a thousand card cycles over every reader model, with the reader's
// faults mixed in (a reader that stops answering, cards pulled out early or
// never taken in, a chip that does not answer, failed encodes). The cycle
// must keep going, the photo file must never be partial, and memory must
// not keep growing.

#include "integration/virtual_reader_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <map>
#include <string>

using namespace pelmora;

namespace {

constexpr int kCycles = 1000;
// Ticks one card cycle may take at most, faults included, before the
// cycle counts as stopped.
constexpr int kTicksPerCycle = 60;
constexpr long kMaxGrowthKb = 20 * 1024;
// AddressSanitizer holds freed memory back in its quarantine, so resident
// memory grows there without a leak; that build checks for leaks itself.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

// A picture of about `kb` kilobytes as a card would carry it (at most the
// 5000 bytes the program accepts).
QByteArray CardPhoto(int seed, int kb)
{
    QRandomGenerator random(uint32_t(seed) * 7919u + 1u);
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    for (int side = 24 + 8 * kb;; side -= 4) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(seed * 47 % 360, 160, 200));
        QPainter painter(&image);
        for (int i = 0; i < side; ++i)
            painter.fillRect(int(random.bounded(side)), int(random.bounded(side)), 3, 3,
                             QColor::fromRgb(random.generate()));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, jpeg ? "JPG" : "PNG", 60);
        if (bytes.size() <= 5000)
            return bytes;
    }
}

QByteArray FileHex(const QByteArray &photo)
{
    const int n = int(photo.size());
    return (QByteArray(1, char(n >> 8)) + QByteArray(1, char(n & 0xFF)) + photo).toHex(' ');
}

// The cards with a photo: the name the program shows for each, its picture.
struct PhotoCard {
    const char *id;
    const char *shownName; // fields 1 and 2 of its personal record
    QByteArray photo;
};

std::vector<PhotoCard> &PhotoCards()
{
    static std::vector<PhotoCard> cards = {{"p1", "SOAK ONE", CardPhoto(1, 1)},
                                           {"p2", "SOAK TWO", CardPhoto(2, 3)},
                                           {"p3", "SOAK THREE", CardPhoto(3, 5)}};
    return cards;
}

const std::string &Config()
{
    static const std::string config = [] {
        std::string cards;
        for (const PhotoCard &c : PhotoCards()) {
            const QByteArray name(c.shownName);
            const qsizetype blank = name.indexOf(' ');
            cards += std::string(R"({ "id": ")") + c.id + R"(", "label": "photo card", )" +
                     R"("stripe": { "tracks": ["%B1^SOAK?", ";1=2?", ""] }, )" +
                     R"("chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 65 B0 63", "personal": ")" +
                     name.left(blank).toStdString() + "^" + name.mid(blank + 1).toStdString() +
                     R"(^x^y^", "files": [ { "fid": "0009", "sfi": 9, "hex": ")" +
                     FileHex(c.photo).toStdString() + R"(" } ] } },)";
        }
        return R"({
  "hand": { "insertDelayMs": 1000, "seatMs": 400, "removeDelayMs": 200, "pullMs": 200, "earlyPullMs": 200 },
  "models": [
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true },
    { "name": "Tolvane M2", "transport": "motorised", "intakeMs": 200, "ejectMs": 200 },
    { "name": "Tolvane M3", "transport": "motorised", "intakeMs": 200, "ejectMs": 200 },
    { "name": "Tolvane M4", "transport": "motorised", "encoder": true, "contactless": true,
      "intakeMs": 200, "ejectMs": 200 },
    { "name": "Ostrel PX", "transport": "manual", "statusBits": { "slot": 5, "seated": 2 } },
    { "name": "Generic Insert Reader", "transport": "manual" }
  ],
  "cards": [ )" +
               cards +
               R"(
    { "id": "mute", "label": "mute chip", "chip": { "mute": true } },
    { "id": "stripe", "label": "stripe only", "stripe": { "tracks": ["%B2^ONLY?", "", ""] } },
    { "id": "hasty", "label": "pulled out early", "pulledEarly": true },
    { "id": "bent", "label": "never taken in", "neverTakenIn": true }
  ],
  "instances": [
    { "name": "M1", "model": "Tolvane M1", "deck": ["p1", "hasty", "p2", "mute", "p3", "stripe"],
      "faults": { "hangAfterRequests": 1500 } },
    { "name": "M2", "model": "Tolvane M2", "deck": ["p2", "bent", "p3", "mute", "p1"],
      "faults": { "hangAfterRequests": 1300 } },
    { "name": "M3", "model": "Tolvane M3", "deck": ["p3", "p1", "stripe", "mute", "p2"] },
    { "name": "M4", "model": "Tolvane M4", "deck": ["p1", "p2", "bent", "p3", "stripe"],
      "faults": { "hangAfterRequests": 1700 } },
    { "name": "PX", "model": "Ostrel PX", "deck": ["p2", "hasty", "p1", "mute", "p3"] },
    { "name": "GIR", "model": "Generic Insert Reader", "deck": ["p3", "p2", "stripe", "p1", "hasty"],
      "faults": { "hangAfterRequests": 1100 } }
  ]
})";
    }();
    return config;
}

long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

class Soak : public VirtualReaderTest {
protected:
    Soak() : VirtualReaderTest(Config().c_str()) {}

    // The photo file after a card: absent or exactly one card's photo; the
    // card just read when its photo was shown.
    void CheckPhotoFile(const char *instance, int cycle)
    {
        QFile file(QStringLiteral("timage1.jpg"));
        if (!file.exists())
            return;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        const PhotoCard *whole = nullptr;
        for (const PhotoCard &c : PhotoCards())
            if (onDisk == c.photo)
                whole = &c;
        ASSERT_NE(whole, nullptr) << instance << " cycle " << cycle << ": a photo file of " << onDisk.size()
                                  << " bytes that is no card's photo";
        const MainControls &c = form->Controls();
        if (!c.Picture1->isHidden()) {
            ++photosRead;
            EXPECT_EQ(c.Label26->text(), QString::fromLatin1(whole->shownName))
                << instance << " cycle " << cycle;
        }
    }

    int photosRead = 0;
};

TEST_F(Soak, AThousandCardCyclesOverEveryModelWithFaults)
{
    const char *instances[] = {"M1", "M2", "M3", "M4", "PX", "GIR"};
    const int perInstance = kCycles / int(std::size(instances)) + 1;
    int cycles = 0;
    int encodes = 0;
    int reconnects = 0;
    long warmKb = -1;
    for (const char *instance : instances) {
        form.reset();
        Start(instance);
        int done = 0;
        int ticks = 0;
        int16_t previous = StateOf(form->Session());
        while (done < perInstance) {
            ASSERT_LT(ticks++, (done + 1) * kTicksPerCycle)
                << instance << ": the cycle stopped after " << done << " in state "
                << StateOf(form->Session()) << ", " << form->PanelText(1).toStdString();
            // Now and then the Encode button while no card is in: a failed write.
            if (StateOf(form->Session()) == 3 &&
                form->Session().Reader().Model == QStringLiteral("Tolvane M4") && ticks % 97 == 0) {
                form->btnEncode_Click();
                ++encodes;
            }
            Tick();
            // A card left at the slot after an encode: the user does as asked.
            if (form->PanelText(1).contains(QStringLiteral("Press Eject Button")))
                form->btnEject_Click();
            if (previous != 1 && StateOf(form->Session()) == 1)
                ++reconnects;
            if (previous == 5 && StateOf(form->Session()) != 5) {
                ++done;
                ++cycles;
                CheckPhotoFile(instance, done);
                if (HasFatalFailure())
                    return;
                if (cycles == 100)
                    warmKb = ResidentKb();
            }
            previous = StateOf(form->Session());
        }
    }
    const long endKb = ResidentKb();

    EXPECT_GE(cycles, kCycles);
    EXPECT_GT(photosRead, kCycles / 3);
    EXPECT_GT(encodes, 0);
    EXPECT_GT(reconnects, 0);
    ASSERT_GT(warmKb, 0);
    if (kResidentMemoryMeaningful) {
        EXPECT_LT(endKb - warmKb, kMaxGrowthKb)
            << "resident " << warmKb << " kB after warm-up, " << endKb << " kB at the end";
    }
}

} // namespace
