// The smart-card side of the main window on a scripted reader: the command
// exchange, slot processing, the ATR display and the cardholder transfer.

#include "base/eventlog.h"
#include "smartcard/cardholder.h"
#include "support/current_folder.h"
#include "support/main_fixture.h"
#include "support/small_tmpfs.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

using namespace pelmora;

namespace {

QByteArray Byte(int v)
{
    return QByteArray(1, char(v));
}

// The reader's decoded ATR for the scripted card: TA1 present, TB1 absent,
// two historical bytes, T=0 and T=1, 5 V, LRC.
QByteArray ParamRecord()
{
    QByteArray r(67, '\0');
    const std::pair<int, int> bytes[] = {{0, 0x3B},  {1, 0x02},  {2, 1},     {3, 0x11},  {4, 0},
                                         {5, 0x77},  {20, 2},    {21, 0x14}, {22, 0x50}, {37, 1},
                                         {38, 1},    {49, 0x01}, {50, 0x01}, {60, 0x0A}, {62, 1},
                                         {64, 0x0D}, {65, 0x04}, {66, 0}};
    for (auto [at, v] : bytes)
        r[at] = char(v);
    return r;
}

// A small picture as the card would carry it.
QByteArray PictureBytes()
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    image.save(&buffer, jpeg ? "JPG" : "PNG");
    return bytes;
}

// `length` bytes that are no picture.
QByteArray NoPicture(int length)
{
    QByteArray b(length, '\0');
    for (int i = 0; i < length; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// The photo file: a 2-byte length, most significant first, then the bytes.
QByteArray PhotoFile(const QByteArray &photo, int length = -1)
{
    const int l = length < 0 ? int(photo.size()) : length;
    return Byte(l >> 8) + Byte(l & 0xFF) + photo;
}

QByteArray PersonalFile(const char *text)
{
    return QByteArray(text).leftJustified(kPersonalRecordBytes, ' ');
}

// The card in the reader as the program sees it through component 2: its
// ATR, what the reader decoded from it, and elementary files that answer
// SELECT and READ BINARY.
struct ScriptedCard {
    QByteArray atr = FromHex("3B 02 14 50");
    QByteArray params = ParamRecord();
    QByteArray clocksPerBit = FromHex("74 01 00 00"); // 372
    QByteArray protocol = FromHex("01");
    // By file identifier; a file's short identifier is its identifier.
    std::map<int, QByteArray> files = {{0x0001, PersonalFile("Marabel^Quillon^Tobrin^1999^")},
                                       {0x0009, PhotoFile(PictureBytes())}};
    // A command APDU whose exchange fails (completion status 1).
    QByteArray refused;
    int selected = -1;

    QByteArray Respond(const QByteArray &apdu)
    {
        const auto u = [&apdu](int i) { return int(uint8_t(apdu.at(i))); };
        if (apdu.size() == 7 && apdu.startsWith(FromHex("00 A4 02 0C 02"))) {
            const int id = u(5) * 256 + u(6);
            if (!files.count(id))
                return FromHex("6A 82"); // file not found
            selected = id;
            return FromHex("90 00");
        }
        if (apdu.size() != 5 || u(0) != 0x00 || u(1) != 0xB0)
            return FromHex("6D 00"); // instruction not supported
        int offset = 0;
        if (u(2) & 0x80) {
            const int sfi = u(2) & 0x1F;
            if (!files.count(sfi))
                return FromHex("6A 82");
            selected = sfi;
            offset = u(3);
        } else {
            if (selected < 0)
                return FromHex("69 86"); // no current file
            offset = u(2) * 256 + u(3);
        }
        const QByteArray &file = files[selected];
        const int le = u(4) ? u(4) : 256;
        if (offset > file.size())
            return FromHex("6B 00"); // offset beyond the file
        const QByteArray data = file.mid(offset, le);
        return data + (data.size() == le ? FromHex("90 00") : FromHex("62 82")); // end of file
    }

    void InsertInto(ScriptedKvo &kvo)
    {
        kvo.On("Call", 2, 128, [this](DeviceRecord &r) {
            SetReply(r, atr);
            r.Status = 0;
            return 0;
        });
        kvo.On("Call", 2, 133, [this](DeviceRecord &r) {
            const QByteArray apdu = r.InData.left(r.InLength);
            r.Status = apdu == refused ? 1 : 0;
            if (r.Status == 0)
                SetReply(r, Respond(apdu));
            return 0;
        });
        const auto property = [&kvo](int id, QByteArray *value) {
            kvo.On("Get", 2, id, [value](DeviceRecord &r) {
                SetReply(r, *value);
                return 0;
            });
        };
        property(64, &params);
        property(58, &clocksPerBit);
        property(56, &protocol);
    }
};

class SmartCardTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Load();
        PersonalEnabled = 1;
        PhotoEnabled = 1;
        card.InsertInto(kvo);
        kvo.Clear();
    }
    const MainControls &c() { return form->Controls(); }

    // Presses the slot's button.
    void Press(uint8_t slot)
    {
        kvo.Clear();
        form->ShowSlot(slot);
    }

    // The card's photo file with `photo` as its picture.
    void CardPhoto(const QByteArray &photo) { card.files[0x0009] = PhotoFile(photo); }

    QStringList Requests() const { return kvo.Lines({"Wait"}); }

    // The APDU exchanges by name; a run of chunk reads shows as one "chunk".
    QStringList Steps() const
    {
        static const std::map<QString, QString> names = {{"00 A4 02 0C 02 00 01", "select 0001"},
                                                         {"00 B0 81 00 64", "read record"},
                                                         {"00 A4 02 0C 02 00 09", "select 0009"},
                                                         {"00 B0 00 00 02", "read length"}};
        QStringList out;
        for (const QString &l : kvo.Lines({"Wait"})) {
            if (!l.startsWith(QStringLiteral("Call c2 f133 in=")))
                continue;
            const auto it = names.find(l.mid(16));
            const QString step = it != names.end() ? it->second : QStringLiteral("chunk");
            if (out.isEmpty() || out.back() != step || step != QStringLiteral("chunk"))
                out << step;
        }
        return out;
    }

    QStringList ChunkLines() const
    {
        QStringList out;
        for (const QString &l : kvo.Lines({"Wait"}))
            if (l.startsWith(QStringLiteral("Call c2 f133 in=00 B0")) &&
                l != QStringLiteral("Call c2 f133 in=00 B0 81 00 64") &&
                l != QStringLiteral("Call c2 f133 in=00 B0 00 00 02"))
                out << l;
        return out;
    }

    QString PhotoPath() const { return dir_.filePath(QStringLiteral("timage1.jpg")); }
    bool PhotoWritten() const { return QFile::exists(PhotoPath()); }
    QByteArray PhotoOnDisk() const
    {
        QFile f(PhotoPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool NamesVisible()
    {
        return !c().Label25->isHidden() && !c().Label26->isHidden() && !c().Label27->isHidden();
    }
    bool NamesHidden()
    {
        return c().Label25->isHidden() && c().Label26->isHidden() && c().Label27->isHidden();
    }
    bool PhotoShown() { return !c().Picture1->isHidden() && !c().Picture1->pixmap().isNull(); }
    bool ProgressShown()
    {
        return !c().PictureProgress->isHidden() && !c().PictureAmount->isHidden() && !c().Label5->isHidden();
    }

    ScriptedCard card;

private:
    TemporaryCurrentFolder dir_;
};

// --- the command exchange ---

struct ExchangeCase {
    const char *what;
    int32_t callResult;
    int32_t callStatus;
    // The completion wait (used only after status 128).
    int32_t waitResult = 0;
    int32_t doneStatus = 0;
    int32_t doneFunction = 133;
    int32_t doneComponent = 2;
    bool completed = false;
};

void PrintTo(const ExchangeCase &c, std::ostream *os)
{
    *os << c.what;
}

class SendSCCommandTest : public SmartCardTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(SendSCCommandTest, CompletesOnlyAsThisCommand)
{
    const ExchangeCase &p = GetParam();
    kvo.On("Call", 2, 133, [p](DeviceRecord &r) {
        r.Status = p.callStatus;
        return p.callResult;
    });
    kvo.On("Wait", -1, -1, [p](DeviceRecord &r) {
        if (r.Timeout == 1)
            return 259; // nothing queued
        r.Status = p.doneStatus;
        r.Function = p.doneFunction;
        r.Component = p.doneComponent;
        return p.waitResult;
    });
    Link().Record().Control = 5;
    Link().Record().Timeout = 77;
    Link().Record().Component = 130;

    const QByteArray apdu = FromHex("00 B0 00 00 02");
    EXPECT_EQ(form->Session().SmartCard().SendSCCommand(133, 5, apdu).has_value(), p.completed);

    QStringList want = {"Wait ctl1 to1", "Call c2 f133 in=00 B0 00 00 02"};
    if (p.callResult == 0 && p.callStatus == 128)
        want << "Wait ctl0 to5000";
    EXPECT_EQ(kvo.Lines(), want);
    // The completion wait's own result is not kept.
    EXPECT_EQ(Link().LastResult(), p.callResult);
    ASSERT_GE(kvo.calls.size(), 2u);
    EXPECT_EQ(kvo.calls[1].request.InLength, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, SendSCCommandTest,
    ::testing::Values(ExchangeCase{"done", 0, 0, 0, 0, 133, 2, true},
                      ExchangeCase{"done with status 2", 0, 2, 0, 0, 133, 2, true},
                      ExchangeCase{"failed status", 0, 1},
                      ExchangeCase{"call error though status done", 121, 0},
                      ExchangeCase{"pending then done with 2", 0, 128, 0, 2, 133, 2, true},
                      ExchangeCase{"pending then done", 0, 128, 0, 0, 133, 2, true},
                      ExchangeCase{"pending then another function", 0, 128, 0, 0, 128, 2, false},
                      ExchangeCase{"pending then another component", 0, 128, 0, 0, 133, 1, false},
                      ExchangeCase{"pending then the wait fails", 0, 128, 1460, 0, 133, 2, false},
                      ExchangeCase{"pending then failed", 0, 128, 0, 1, 133, 2, false},
                      ExchangeCase{"pending then still pending", 0, 128, 0, 128, 133, 2, false}),
    [](const auto &test) { return CaseName(test.param.what); });

// --- slots ---

TEST_F(SmartCardTest, SamButtonsNameTheirSlotAndClearBothAreas)
{
    for (uint8_t slot = 1; slot <= 7; ++slot) {
        const QString n = QString::number(slot);
        c().lblTrack1_L1->setText(QStringLiteral("%B4000"));
        c().Label3->setText(QStringLiteral("Good Read"));
        Press(slot);
        EXPECT_EQ(c().Label13->text(), "SAM " + n + " Data");
        EXPECT_EQ(c().Label18->text(), "SAM " + n + " Type");
        EXPECT_EQ(c().Label14->text(), "SAM " + n + " Status");
        EXPECT_EQ(c().Label21->text(), "SAM " + n + " ATR");
        EXPECT_EQ(c().lblTrack1_L1->text(), QString()) << slot;
        EXPECT_EQ(c().Label3->text(), QString()) << slot;
        ASSERT_FALSE(Requests().isEmpty());
        EXPECT_EQ(Requests().front(), "Call c2 f134 in=0" + n);
    }

    c().lblTrack1_L1->setText(QStringLiteral("%B4000"));
    Press(0);
    EXPECT_EQ(c().Label13->text(), QStringLiteral("Smart Card Data"));
    EXPECT_EQ(c().Label18->text(), QStringLiteral("Smart Card Type"));
    EXPECT_EQ(c().Label14->text(), QStringLiteral("Smart Card Status"));
    EXPECT_EQ(c().Label21->text(), QStringLiteral("Smart Card ATR"));
    EXPECT_EQ(c().lblTrack1_L1->text(), QStringLiteral("%B4000"));
    EXPECT_EQ(Requests().front(), QStringLiteral("Call c2 f134 in=00"));
}

TEST_F(SmartCardTest, FailedSelectSendsNothingMore)
{
    kvo.On("Call", 2, 134, [](DeviceRecord &r) {
        r.Status = 1;
        return 0;
    });
    Press(4);
    EXPECT_EQ(Requests(), QStringList({"Call c2 f134 in=04"}));
    EXPECT_EQ(c().Label18->text(), QStringLiteral("SAM 4 Type"));
    EXPECT_EQ(c().Label19->text(), QString());
    EXPECT_EQ(c().Label20->text(), QString());
}

TEST_F(SmartCardTest, FailedActivationShowsIncompatibleCardAndDeactivates)
{
    kvo.On("Call", 2, 128, [](DeviceRecord &r) {
        r.Status = 1;
        return 0;
    });
    Press(0);
    EXPECT_EQ(Requests(), QStringList({"Call c2 f134 in=00", "Call c2 f128 in=", "Call c2 f129 in="}));
    EXPECT_EQ(c().Label19->text(), QStringLiteral("Incompatible Card"));
    EXPECT_EQ(c().Label20->text(), QString());
    EXPECT_EQ(c().Label15->text(), QString());
    EXPECT_TRUE(NamesHidden());
}

TEST_F(SmartCardTest, CardIsShownAndDeactivated)
{
    const QByteArray picture = PictureBytes();
    Press(0);

    const QStringList r = Requests();
    ASSERT_GE(r.size(), 10);
    EXPECT_EQ(r.mid(0, 5), QStringList({"Call c2 f134 in=00", "Call c2 f128 in=", "Get c2 p64 t4",
                                        "Get c2 p58 t1", "Get c2 p56 t4"}));
    EXPECT_EQ(r.back(), QStringLiteral("Call c2 f129 in="));
    EXPECT_EQ(Steps(), QStringList({"select 0001", "read record", "select 0009", "read length", "chunk"}));
    // Every command is preceded by its flush wait.
    EXPECT_EQ(kvo.Lines().mid(0, 2), QStringList({"Wait ctl1 to1", "Call c2 f134 in=00"}));

    EXPECT_EQ(c().Label19->text(), QStringLiteral("SmartCard"));
    EXPECT_EQ(c().Label20->text(), QStringLiteral("3B  02  14  50  "));
    EXPECT_EQ(form->Session().SmartCard().Card().AtrText, FromHex("3B 02 14 50"));
    EXPECT_EQ(form->Session().SmartCard().Card().AtrLength, 4);
    EXPECT_EQ(form->Session().SmartCard().Card().AtrParams, ParamRecord());
    const std::pair<QLabel *, const char *> grid[] = {{c().Label34, "3B"},
                                                      {c().Label35, "02"},
                                                      {c().Label36, "11"},
                                                      {c().Label37, "NA"},
                                                      {c().Label38, "NA"},
                                                      {c().Label49, "NA"},
                                                      {c().Label51, "02"},
                                                      {c().Label53, "14 50 "},
                                                      {c().Label55, "Direct"},
                                                      {c().Label57, "ISO 7816 T=0, T=1"},
                                                      {c().Label59, "5 Volt"},
                                                      {c().Label68, "0D"},
                                                      {c().Label69, "04"},
                                                      {c().Label70, "01"},
                                                      {c().Label71, "01"},
                                                      {c().Label72, "00"},
                                                      {c().Label73, "0A"},
                                                      {c().Label74, "LRC"},
                                                      {c().Label75, "9600 bits/sec"},
                                                      {c().Label15, "Using IS0 7816 T=1 Protocol"}};
    for (auto [label, text] : grid)
        EXPECT_EQ(label->text(), QString::fromLatin1(text)) << label->objectName().toStdString();

    EXPECT_EQ(c().Label26->text(), QStringLiteral("Marabel Quillon"));
    EXPECT_EQ(c().Label27->text(), QStringLiteral("Tobrin"));
    EXPECT_TRUE(NamesVisible());
    EXPECT_EQ(form->Session().SmartCard().Card().PersonalRecord,
              PersonalFile("Marabel^Quillon^Tobrin^1999^"));
    EXPECT_TRUE(PhotoShown());
    EXPECT_FALSE(c().PictureProgress->isVisibleTo(form.get()));
    EXPECT_FALSE(c().Label5->isVisibleTo(form.get()));
    EXPECT_EQ(form->Session().SmartCard().Card().PhotoData, picture);
    EXPECT_EQ(PhotoOnDisk(), picture);
}

// --- what the reader reports about the card ---

struct ReportCase {
    const char *what;
    std::function<void(ScriptedCard &, ScriptedKvo &)> setup;
    const char *ts;       // Label34, standing for the grid
    const char *rate;     // Label75
    const char *protocol; // Label15
};

void PrintTo(const ReportCase &c, std::ostream *os)
{
    *os << c.what;
}

class ReportTest : public SmartCardTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, ShowsWhatCameAndGivesUpSilentlyOnTheRest)
{
    const ReportCase &p = GetParam();
    p.setup(card, kvo);
    Press(0);
    EXPECT_EQ(c().Label34->text(), QString::fromLatin1(p.ts));
    EXPECT_EQ(c().Label57->text().isEmpty(), QByteArray(p.ts).isEmpty());
    EXPECT_EQ(c().Label75->text(), QString::fromLatin1(p.rate));
    EXPECT_EQ(c().Label15->text(), QString::fromLatin1(p.protocol));
    // The rest of the run goes on.
    EXPECT_EQ(c().Label19->text(), QStringLiteral("SmartCard"));
    EXPECT_TRUE(PhotoShown());
    EXPECT_EQ(Requests().back(), QStringLiteral("Call c2 f129 in="));
}

const auto kFails = [](int property) {
    return [property](ScriptedCard &, ScriptedKvo &kvo) {
        kvo.On("Get", 2, property, [](DeviceRecord &) { return 50; });
    };
};

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTest,
    ::testing::Values(
        ReportCase{"all read", [](ScriptedCard &, ScriptedKvo &) {}, "3B", "9600 bits/sec",
                   "Using IS0 7816 T=1 Protocol"},
        ReportCase{"protocol 0", [](ScriptedCard &k, ScriptedKvo &) { k.protocol = FromHex("00 00 00 00"); },
                   "3B", "9600 bits/sec", "Using IS0 7816 T=0 Protocol"},
        ReportCase{"parameter read fails", kFails(64), "", "9600 bits/sec", "Using IS0 7816 T=1 Protocol"},
        ReportCase{"short parameter record", [](ScriptedCard &k, ScriptedKvo &) { k.params.chop(1); }, "",
                   "9600 bits/sec", "Using IS0 7816 T=1 Protocol"},
        ReportCase{"clock read fails", kFails(58), "3B", "", "Using IS0 7816 T=1 Protocol"},
        ReportCase{"one clock byte", [](ScriptedCard &k, ScriptedKvo &) { k.clocksPerBit = FromHex("74"); },
                   "3B", "", "Using IS0 7816 T=1 Protocol"},
        ReportCase{"no clock cycles",
                   [](ScriptedCard &k, ScriptedKvo &) { k.clocksPerBit = FromHex("00 00"); }, "3B", "",
                   "Using IS0 7816 T=1 Protocol"},
        ReportCase{"high speed card",
                   [](ScriptedCard &k, ScriptedKvo &) { k.clocksPerBit = FromHex("1F 00"); }, "3B",
                   "115200 bits/sec", "Using IS0 7816 T=1 Protocol"},
        ReportCase{"protocol read fails", kFails(56), "3B", "9600 bits/sec", ""},
        ReportCase{"no protocol byte", [](ScriptedCard &k, ScriptedKvo &) { k.protocol.clear(); }, "3B",
                   "9600 bits/sec", ""}),
    [](const auto &test) { return CaseName(test.param.what); });

// --- the photo transfer ---

struct LengthCase {
    int length;
    int chunks;
    const char *firstChunk, *lastChunk;
    const char *amount;
    int progressMaximum;
    bool read;
};

void PrintTo(const LengthCase &c, std::ostream *os)
{
    *os << c.length;
}

class PhotoLengthTest : public SmartCardTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PhotoLengthTest, ReadsAcceptedLengthsInChunks)
{
    const LengthCase &p = GetParam();
    const QByteArray photo = NoPicture(p.length);
    CardPhoto(photo);
    Press(0);

    const QStringList chunks = ChunkLines();
    ASSERT_EQ(chunks.size(), p.chunks);
    if (p.chunks > 0) {
        EXPECT_EQ(chunks.front(), QString::fromLatin1(p.firstChunk));
        EXPECT_EQ(chunks.back(), QString::fromLatin1(p.lastChunk));
    }
    EXPECT_EQ(c().PictureAmount->text(), QString::fromLatin1(p.amount));
    EXPECT_EQ(c().PictureProgress->maximum(), p.progressMaximum);
    EXPECT_EQ(c().PictureProgress->value(), p.chunks * kProgressStep);
    EXPECT_TRUE(NamesVisible());
    EXPECT_EQ(Requests().back(), QStringLiteral("Call c2 f129 in="));
    if (p.read) {
        EXPECT_FALSE(ProgressShown());
        EXPECT_EQ(form->Session().SmartCard().Card().PhotoData, photo);
        EXPECT_EQ(PhotoOnDisk(), photo);
    } else {
        // Stopped with the progress display up and nothing written.
        EXPECT_TRUE(ProgressShown());
        EXPECT_FALSE(PhotoWritten());
        EXPECT_FALSE(PhotoShown());
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, PhotoLengthTest,
                         ::testing::Values(LengthCase{9, 0, "", "", "0.0 K", 1080, false},
                                           LengthCase{10, 1, "Call c2 f133 in=00 B0 00 02 0A",
                                                      "Call c2 f133 in=00 B0 00 02 0A", "0 K", 1089, true},
                                           LengthCase{112, 1, "Call c2 f133 in=00 B0 00 02 70",
                                                      "Call c2 f133 in=00 B0 00 02 70", "0.1 K", 2000, true},
                                           LengthCase{113, 2, "Call c2 f133 in=00 B0 00 02 70",
                                                      "Call c2 f133 in=00 B0 00 72 01", "0.1 K", 2009, true},
                                           LengthCase{3000, 27, "Call c2 f133 in=00 B0 00 02 70",
                                                      "Call c2 f133 in=00 B0 0B 62 58", "3 K", 27786, true},
                                           LengthCase{5000, 45, "Call c2 f133 in=00 B0 00 02 70",
                                                      "Call c2 f133 in=00 B0 13 42 48", "5 K", 45643, true},
                                           LengthCase{5001, 0, "", "", "0.0 K", 45652, false}),
                         [](const auto &test) { return std::to_string(test.param.length); });

struct HalvesCase {
    const char *what;
    uint8_t personal, photo;
    std::function<void(ScriptedCard &)> setup;
    QStringList steps;
    bool names;
    bool picture;
};

void PrintTo(const HalvesCase &c, std::ostream *os)
{
    *os << c.what;
}

class HalvesTest : public SmartCardTest, public ::testing::WithParamInterface<HalvesCase> {};

TEST_P(HalvesTest, ReadsWhatIsEnabledAndStopsAtTheFirstFailure)
{
    const HalvesCase &p = GetParam();
    card.files[0x0001] = PersonalFile("A^B^C^D^1999");
    p.setup(card);
    PersonalEnabled = p.personal;
    PhotoEnabled = p.photo;
    Press(0);

    EXPECT_EQ(Steps(), p.steps);
    EXPECT_EQ(p.names ? NamesVisible() : NamesHidden(), true);
    if (p.names) {
        EXPECT_EQ(c().Label26->text(), QStringLiteral("A B"));
        EXPECT_EQ(c().Label27->text(), QStringLiteral("C"));
    }
    EXPECT_EQ(PhotoShown(), p.picture);
    EXPECT_EQ(PhotoWritten(), p.picture);
    EXPECT_FALSE(ProgressShown());
    EXPECT_EQ(Requests().back(), QStringLiteral("Call c2 f129 in="));
}

const auto kAsIs = [](ScriptedCard &) {};
const QStringList kBoth = {"select 0001", "read record", "select 0009", "read length", "chunk"};
const QStringList kPersonal = {"select 0001", "read record"};

INSTANTIATE_TEST_SUITE_P(
    Halves, HalvesTest,
    ::testing::Values(HalvesCase{"both", 1, 1, kAsIs, kBoth, true, true},
                      HalvesCase{"any non-zero setting is on", 2, 255, kAsIs, kBoth, true, true},
                      HalvesCase{"personal only", 1, 0, kAsIs, kPersonal, true, false},
                      HalvesCase{
                          "photo only", 0, 1, kAsIs, {"select 0009", "read length", "chunk"}, false, true},
                      HalvesCase{"neither", 0, 0, kAsIs, {}, false, false},
                      HalvesCase{"three separators", 1, 1,
                                 [](ScriptedCard &k) { k.files[0x0001] = PersonalFile("A^B^C^D"); },
                                 kPersonal, false, false},
                      HalvesCase{"no personal file",
                                 1,
                                 1,
                                 [](ScriptedCard &k) { k.files.erase(0x0001); },
                                 {"select 0001"},
                                 false,
                                 false},
                      HalvesCase{"personal file shorter than the record", 1, 1,
                                 [](ScriptedCard &k) { k.files[0x0001] = QByteArray("A^B^C^D^"); }, kPersonal,
                                 false, false},
                      HalvesCase{"no photo file hides the names",
                                 1,
                                 1,
                                 [](ScriptedCard &k) { k.files.erase(0x0009); },
                                 {"select 0001", "read record", "select 0009"},
                                 false,
                                 false},
                      HalvesCase{"photo file without its length",
                                 1,
                                 1,
                                 [](ScriptedCard &k) { k.files[0x0009] = Byte(1); },
                                 {"select 0001", "read record", "select 0009", "read length"},
                                 false,
                                 false}),
    [](const auto &test) { return CaseName(test.param.what); });

struct StopCase {
    const char *what;
    std::function<void(ScriptedCard &)> setup;
    bool asksReader; // property 0 read after the failed command
    const char *amount;
};

void PrintTo(const StopCase &c, std::ostream *os)
{
    *os << c.what;
}

class PhotoStopTest : public SmartCardTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PhotoStopTest, LeavesTheProgressUpAndWritesNothing)
{
    const StopCase &p = GetParam();
    CardPhoto(NoPicture(300));
    p.setup(card);
    Press(0);

    const QStringList r = Requests();
    const qsizetype second = r.indexOf(QStringLiteral("Call c2 f133 in=00 B0 00 72 70"));
    ASSERT_GE(second, 0);
    QStringList after = {"Call c2 f129 in="};
    if (p.asksReader)
        after.prepend(QStringLiteral("Get c2 p0 t0"));
    EXPECT_EQ(r.mid(second + 1), after);

    EXPECT_TRUE(ProgressShown());
    EXPECT_EQ(c().PictureAmount->text(), QString::fromLatin1(p.amount));
    EXPECT_TRUE(NamesVisible());
    EXPECT_FALSE(PhotoShown());
    EXPECT_FALSE(PhotoWritten());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, PhotoStopTest,
    ::testing::Values(StopCase{"chunk command fails",
                               [](ScriptedCard &k) { k.refused = FromHex("00 B0 00 72 70"); }, true, "0.1 K"},
                      // The file ends 88 bytes into the second chunk: no 90 00 after 112 bytes.
                      StopCase{"chunk without its status",
                               [](ScriptedCard &k) { k.files[0x0009] = PhotoFile(NoPicture(200), 300); },
                               false, "0.2 K"}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST_F(SmartCardTest, ProgressDisplayStaysUntilAPhotoIsRead)
{
    CardPhoto(NoPicture(9));
    Press(0);
    ASSERT_TRUE(ProgressShown());
    PhotoEnabled = 0;
    Press(0);
    EXPECT_TRUE(ProgressShown());
    PhotoEnabled = 1;
    CardPhoto(PictureBytes());
    Press(0);
    EXPECT_FALSE(ProgressShown());
    EXPECT_TRUE(PhotoShown());
}

TEST_F(SmartCardTest, AtrLabelNamesTheCardFromTheListOfKnownCards)
{
    const QString sample = QStringLiteral(PELMORA_CARD_LIST_SAMPLE);
    const struct {
        const char *what;
        QString list;
        const char *atr;
        QString tip;
        const char *logged; // the log's last line once the names are looked up
    } cases[] = {
        {"known card", sample, "3B 02 14 50",
         Qt::convertFromPlainText(QStringLiteral("Schlumberger Multiflex 3k"), Qt::WhiteSpaceNormal),
         "Smart Card: the ATR is known as \"Schlumberger Multiflex 3k\""},
        {"card the list does not know", sample, "3B 02 14 51", QString(), nullptr},
        {"no list installed", QDir::current().filePath(QStringLiteral("missing.txt")), "3B 02 14 50",
         QString(), nullptr},
    };
    for (const auto &k : cases) {
        form->SCView().KnownCards().UseList(k.list);
        card.atr = FromHex(k.atr);
        Log().Clear();
        Press(0);
        const QString shown = c().Label20->text();
        // The list is read after the card step, so its line follows the card's.
        const int cardLines = Log().Count();
        QApplication::processEvents();
        EXPECT_EQ(c().Label20->toolTip(), k.tip) << k.what;
        ASSERT_EQ(Log().Count(), cardLines + (k.logged ? 1 : 0)) << k.what;
        if (k.logged) {
            EXPECT_EQ(Log().Lines().last().mid(14), QString::fromLatin1(k.logged));
        }
        EXPECT_EQ(form->SCView().ShownCardNames().size(), k.logged ? 1 : 0) << k.what;
        EXPECT_EQ(c().Label20->text(), shown) << k.what;
        EXPECT_EQ(shown, QString::fromLatin1(k.atr).replace(QLatin1Char(' '), QStringLiteral("  ")) +
                             QStringLiteral("  "))
            << k.what;
    }
    form->ClearSCData();
    EXPECT_EQ(c().Label20->toolTip(), QString());
    EXPECT_TRUE(form->SCView().ShownCardNames().isEmpty());
}

TEST_F(SmartCardTest, PhotoReplacesTheWholeFile)
{
    {
        QFile old(PhotoPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    const QByteArray photo = NoPicture(4000);
    CardPhoto(photo);
    Press(0);
    EXPECT_EQ(PhotoOnDisk().size(), 4000);
    EXPECT_EQ(PhotoOnDisk(), photo);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(QDir::currentPath()).entryList(QDir::Files), QStringList({"timage1.jpg"}));
}

TEST_F(SmartCardTest, BytesThatAreNoPictureShowNoPhoto)
{
    Press(0);
    ASSERT_TRUE(PhotoShown());

    const QByteArray garbage = NoPicture(500);
    CardPhoto(garbage);
    Press(0);
    EXPECT_TRUE(c().Picture1->pixmap().isNull());
    EXPECT_TRUE(c().Picture1->isHidden());
    EXPECT_EQ(PhotoOnDisk(), garbage);
    EXPECT_TRUE(NamesVisible());
    EXPECT_FALSE(ProgressShown());
}

TEST_F(SmartCardTest, PhotoReplacesALinkAtItsNameAndLeavesTheTargetAlone)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_TRUE(QFile::link(victim, PhotoPath()));
    const QByteArray photo = NoPicture(700);
    CardPhoto(photo);
    Press(0);

    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(PhotoPath()).isSymLink());
    EXPECT_TRUE(QFileInfo(PhotoPath()).isFile());
    EXPECT_EQ(PhotoOnDisk(), photo);
}

QString NotSaved(int error)
{
    return SmartCardReader::kPhotoNotSaved + QString::fromLocal8Bit(std::strerror(error));
}

TEST_F(SmartCardTest, PhotoIsShownEvenWhenTheFileCannotBeWritten)
{
    ASSERT_TRUE(QDir::current().mkdir(QStringLiteral("timage1.jpg")));
    Press(0);
    EXPECT_TRUE(PhotoShown());
    EXPECT_TRUE(QFileInfo(PhotoPath()).isDir());
    EXPECT_EQ(Requests().back(), QStringLiteral("Call c2 f129 in="));
    EXPECT_EQ(form->PanelText(1), NotSaved(EISDIR));
    // Nothing of the failed write is left beside it.
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"timage1.jpg"}));
}

TEST_F(SmartCardTest, FullDiskNeverLeavesAnEmptyOrPartialPhoto)
{
    SmallTmpfs disk(8);
    if (!disk.isValid()) {
        GTEST_SKIP() << disk.why().toStdString();
    }
    // Back to the test's own folder before the disk goes, however it ends.
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{QDir::currentPath()};
    ASSERT_TRUE(QDir::setCurrent(disk.path()));
    const QString photoFile = disk.filePath(QStringLiteral("timage1.jpg"));
    const auto onDisk = [&photoFile] {
        QFile f(photoFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray expected = NoPicture(3000);
    {
        QFile old(photoFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(expected), expected.size());
    }
    ASSERT_TRUE(disk.Fill());

    // Two pages of 4 KiB: while the filler lasts nothing fits; after it,
    // photos of one page fit beside the old one and photos of two do not.
    const int lengths[] = {4000, 5000, 13, 2500, 4096, 5000, 4097, 3000, 4500, 100};
    int failed = 0;
    int saved = 0;
    for (int round = 0; round < 4; ++round) {
        if (round == 2) {
            ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        }
        for (int length : lengths) {
            const QByteArray photo = NoPicture(length - round);
            CardPhoto(photo);
            form->ShowStatus(QString());
            Press(0);
            const bool notSaved = form->PanelText(1) == NotSaved(ENOSPC);
            if (notSaved) {
                ++failed;
            } else {
                ++saved;
                EXPECT_EQ(form->PanelText(1), QString()) << length;
                expected = photo;
            }
            EXPECT_EQ(onDisk(), expected) << "round " << round << ", " << length << " bytes";
            EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                      QStringList());
            if (round < 2) {
                EXPECT_TRUE(notSaved) << "no room, yet " << length << " bytes were saved";
            }
        }
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(saved, 0);
}

} // namespace
