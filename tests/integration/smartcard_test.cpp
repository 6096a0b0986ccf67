// The smart-card side on the virtual reader, through its C interface: a
// whole card cycle shows the chip's answer-to-reset, its analysis, the
// cardholder's name and photo; the SAM buttons show each socket.

#include "integration/virtual_reader_fixture.h"

#include "base/eventlog.h"
#include "support/modal.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>

using namespace pelmora;

namespace {

const char *kConfig = R"json({
  "models": [ { "name": "Tolvane M3", "transport": "motorised" } ],
  "cards": [
    { "id": "chip", "label": "chip ID card",
      "chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 65 B0 63",
                "personal": "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471 0093^",
                "photo": {} } },
    { "id": "transit", "label": "transit SAM", "chip": { "atr": "3B 02 14 50" } },
    { "id": "bank", "label": "bank SAM",
      "chip": { "atr": "3B 8B 81 71 20 45 01 53 41 4D 20 42 41 4E 4B 20 30 33 45" } },
    { "id": "stripe", "label": "stripe only", "stripe": { "track1": "%B1^A/B^1?" } },
    { "id": "mute", "label": "mute chip", "chip": { "mute": true } }
  ],
  "instances": [
    { "name": "Chip", "model": "Tolvane M3", "deck": ["chip"],
      "sams": { "1": "transit", "3": "bank" } },
    { "name": "NoChip", "model": "Tolvane M3", "deck": ["stripe", "mute"] }
  ]
})json";

class VirtualReaderChip : public VirtualReaderTest {
protected:
    VirtualReaderChip() : VirtualReaderTest(kConfig) {}

    void SetUp() override
    {
        VirtualReaderTest::SetUp();
        WriteSetting(QStringLiteral("EjectEnable"), 0); // the card stays in the reader
        Start("Chip");
    }
};

TEST_F(VirtualReaderChip, ACardCycleShowsTheChipTheNameAndThePhoto)
{
    ASSERT_TRUE(RunUntilProcessed(6));
    const MainControls &c = form->Controls();
    EXPECT_EQ(c.Label13->text(), QStringLiteral("Smart Card Data"));
    EXPECT_EQ(c.Label19->text(), QStringLiteral("SmartCard"));
    EXPECT_EQ(c.Label20->text(), QStringLiteral("3B  95  18  80  31  FE  45  80  31  80  65  B0  63  "));
    const std::pair<QLabel *, const char *> grid[] = {
        {c.Label34, "3B"},     {c.Label35, "95"},
        {c.Label36, "18"},     {c.Label37, "NA"},
        {c.Label38, "NA"},     {c.Label39, "80"},
        {c.Label48, "31"},     {c.Label49, "63"},
        {c.Label51, "05"},     {c.Label53, "80 31 80 65 B0 "},
        {c.Label55, "Direct"}, {c.Label57, "ISO 7816 T=0, T=1"},
        {c.Label70, "01"},     {c.Label71, "08"},
        {c.Label72, "00"},     {c.Label73, "0A"},
        {c.Label74, "LRC"},
    };
    for (const auto &[label, text] : grid)
        EXPECT_EQ(label->text(), QLatin1String(text)) << label->objectName().toStdString();
    EXPECT_EQ(c.Label75->text(), QStringLiteral("115200 bits/sec"));
    EXPECT_EQ(c.Label15->text(), QStringLiteral("Using IS0 7816 T=0 Protocol"));

    EXPECT_EQ(c.Label26->text(), QStringLiteral("QUILLON MARABEL"));
    EXPECT_EQ(c.Label27->text(), QStringLiteral("Tobrin"));
    EXPECT_FALSE(c.Label26->isHidden());
    EXPECT_FALSE(c.Picture1->isHidden());
    EXPECT_FALSE(c.Picture1->pixmap().isNull());
    EXPECT_TRUE(c.PictureProgress->isHidden());

    QFile photo(QStringLiteral("timage1.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const QByteArray bytes = photo.readAll();
    EXPECT_EQ(bytes, form->Session().SmartCard().Card().PhotoData);
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8"));
    EXPECT_TRUE(bytes.endsWith("\xFF\xD9"));
}

TEST_F(VirtualReaderChip, EachSamButtonShowsItsSocket)
{
    ASSERT_TRUE(RunUntilProcessed(6));
    QPushButton *buttons[] = {form->Controls().btnSAM1, form->Controls().btnSAM2, form->Controls().btnSAM3,
                              form->Controls().btnSAM4, form->Controls().btnSAM5, form->Controls().btnSAM6,
                              form->Controls().btnSAM7};
    for (int n = 1; n <= 7; ++n) {
        form->Controls().lblTrack1_L1->setText(QStringLiteral("stripe"));
        buttons[n - 1]->click();
        const MainControls &c = form->Controls();
        EXPECT_EQ(c.Label13->text(), QStringLiteral("SAM %1 Data").arg(n));
        EXPECT_EQ(c.Label21->text(), QStringLiteral("SAM %1 ATR").arg(n));
        EXPECT_EQ(c.lblTrack1_L1->text(), QString()) << n;
        if (n == 1) {
            EXPECT_EQ(c.Label19->text(), QStringLiteral("SmartCard"));
            EXPECT_EQ(c.Label20->text(), QStringLiteral("3B  02  14  50  "));
            EXPECT_EQ(c.Label57->text(), QStringLiteral("ISO 7816 T=0"));
        } else if (n == 3) {
            EXPECT_EQ(c.Label19->text(), QStringLiteral("SmartCard"));
            EXPECT_EQ(c.Label57->text(), QStringLiteral("ISO 7816 T=1"));
            EXPECT_EQ(c.Label15->text(), QStringLiteral("Using IS0 7816 T=1 Protocol"));
        } else {
            EXPECT_EQ(c.Label19->text(), QStringLiteral("Incompatible Card")) << n;
            EXPECT_EQ(c.Label20->text(), QString()) << n;
        }
        // A SAM has no cardholder panel.
        EXPECT_TRUE(c.Label26->isHidden()) << n;
    }
    form->Controls().btnUser0->click();
    EXPECT_EQ(form->Controls().Label13->text(), QStringLiteral("Smart Card Data"));
    EXPECT_EQ(form->Controls().Label26->text(), QStringLiteral("QUILLON MARABEL"));
}

class VirtualReaderNoChip : public VirtualReaderTest {
protected:
    VirtualReaderNoChip() : VirtualReaderTest(kConfig) {}
};

TEST_F(VirtualReaderNoChip, ACardWithoutAnAnsweringChipReadsAsNoChipAnswered)
{
    Log().Clear();
    Start("NoChip");
    for (const char *card : {"stripe only", "mute chip"}) {
        ASSERT_TRUE(RunUntilProcessed(6)) << card;
        EXPECT_EQ(form->Controls().Label19->text(), QStringLiteral("Incompatible Card")) << card;
    }
    const QStringList lines = Log().Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("Smart Card: no chip answered")).size(), 2)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("could not activate")).isEmpty());
}

// The shipped configuration, as the library builds it in.
const std::string &ShippedConfig()
{
    static const std::string text = [] {
        QFile f(QStringLiteral(PELMORA_DEFAULT_CONFIG));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }();
    return text;
}

class ShippedDeck : public VirtualReaderTest {
protected:
    ShippedDeck() : VirtualReaderTest(ShippedConfig().c_str()) {}
};

TEST_F(ShippedDeck, TheDefaultReaderShowsACardThatTheListOfKnownCardsNames)
{
    Log().Clear();
    Start("Vantrel_COM1");
    form->SCView().KnownCards().UseList(QStringLiteral(PELMORA_CARD_LIST_SAMPLE));
    const QString atrLine = QStringLiteral("Smart Card: ATR 3B EF 00 FF 81 31 42 45 80 5D ");
    const auto shown = [&] { return !Log().Lines().filter(atrLine).isEmpty(); };
    // The deck's swipe and tap come before it: the notification poll runs
    // too, and the tapped card's box is closed.
    ModalCloser closer;
    for (int i = 0; i < 5 * 120 && !shown(); ++i) {
        Tick();
        form->Timer2_Timer();
    }
    ASSERT_TRUE(shown());
    QApplication::processEvents();
    EXPECT_EQ(Log().Lines().last().mid(14), QStringLiteral("Smart Card: the ATR is known as \"UNI-Card\""));
    EXPECT_FALSE(form->Controls().Label20->toolTip().isEmpty());

    // Copy card data names it as well, after the ATR.
    form->CopyCardData();
    const QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    const auto atr = std::find_if(copied.begin(), copied.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("Smart Card ATR: 3B EF"));
    });
    ASSERT_NE(atr, copied.end()) << copied.join(u'|').toStdString();
    ASSERT_NE(atr + 1, copied.end());
    EXPECT_EQ(*(atr + 1), QStringLiteral("Known as: \"UNI-Card\""));
}

} // namespace
