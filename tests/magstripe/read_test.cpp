// Fetching a magnetic read on a scripted reader and showing it: status,
// format, track placement, the one re-read of a motorised reader, and
// replies that end early.

#include "mag_fixture.h"

#include <memory>
#include <vector>

using namespace pelmora;

namespace {

const QString kFetch = QStringLiteral("Call c1 f129 in=");
const QColor kRed(255, 0, 0);

class ReadTest : public MagTest {
protected:
    struct Fetch {
        int32_t code;
        QByteArray reply;
    };

    // Answers the fetches in turn (the last answer repeats) and notes the
    // status line at each fetch.
    void AnswerFetches(std::vector<Fetch> answers)
    {
        auto queue = std::make_shared<std::vector<Fetch>>(std::move(answers));
        auto next = std::make_shared<size_t>(0);
        kvo.On("Call", 1, 129, [this, queue, next](DeviceRecord &r) {
            statusAtFetch.push_back(form->Status().StatusText);
            const Fetch &f = (*queue)[std::min(*next, queue->size() - 1)];
            ++*next;
            SetReply(r, f.reply);
            return f.code;
        });
    }

    void Read(const QByteArray &reply)
    {
        AnswerFetches({{0, reply}});
        form->Session().ReadStripe();
    }

    QStringList statusAtFetch;
};

TEST_F(ReadTest, PlacesPresentTracksBackToBackAndLeavesAbsentOnesAlone)
{
    Connected("Tolvane M2");
    SetTrackLines(QStringLiteral("old"));
    const QByteArray track3(150, 'T');
    Read(Bytes({0, 0, 0, 3, 150}) + "abc" + track3);

    EXPECT_EQ(kvo.Lines(), QStringList({kFetch}));
    EXPECT_EQ(TrackLines(), QStringList({"old", "old", "abc", "old", QString(100, 'T'), QString(50, 'T')}));
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("Good Read"));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("ISO/ABA"));
}

TEST_F(ReadTest, TwoLineRuleAtHundredCharacters)
{
    Connected("Tolvane M2");
    for (int length : {99, 100, 255}) {
        SetTrackLines(QStringLiteral("old"));
        kvo.Clear();
        Read(Bytes({0, 0, length, 0, 0}) + QByteArray(length, 'x'));
        EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QString(std::min(length, 100), 'x')) << length;
        EXPECT_EQ(form->Controls().lblTrack1_L2->text(),
                  length < 100 ? QStringLiteral("old") : QString(length - 100, 'x'))
            << length;
    }
}

TEST_F(ReadTest, GoodReadKeepsTheStatusColours)
{
    Connected("Tolvane M2");
    const QColor before = Foreground(form->Controls().Label3);
    Read(Bytes({0, 3, 1, 0, 0}) + "z");
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("Good Read"));
    EXPECT_EQ(Foreground(form->Controls().Label3), before);
    EXPECT_EQ(Foreground(form->Controls().Label3), QColor(0, 64, 0));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("Blank"));
}

TEST_F(ReadTest, ManualReaderShowsDecodeErrorsWithoutReReading)
{
    struct Case {
        int errors;
        int cardType;
        const char *status;
        const char *format;
    };
    const Case cases[] = {
        {5, 0, "Track Decode Error: Track 1, Track 3", "ISO/ABA"},
        {4, 1, "Track Decode Error: Track3", "AAMVA Drivers License"},
        {9, 9, "Track Decode Error: ", "kept"}, // unknown format: label untouched
    };
    Connected("Tolvane M1");
    for (const Case &c : cases) {
        form->ClearMagData();
        kvo.Clear();
        form->Controls().Label23->setText(QStringLiteral("kept"));
        const QString statusBefore = form->Status().StatusText;
        Read(Bytes({c.errors, c.cardType, 0, 2, 0}) + "12");

        EXPECT_EQ(kvo.Lines(), QStringList({kFetch})) << c.errors;
        EXPECT_EQ(form->Status().StatusText, statusBefore) << c.errors;
        EXPECT_EQ(form->Controls().Label3->text(), QString::fromLatin1(c.status));
        EXPECT_EQ(Foreground(form->Controls().Label3), QColor(Qt::white));
        EXPECT_EQ(Background(form->Controls().Label3), kRed);
        EXPECT_EQ(form->Controls().lblTrack2_L1->text(), QStringLiteral("12")); // shown despite the errors
        EXPECT_EQ(form->Controls().Label23->text(), QString::fromLatin1(c.format));
    }
}

TEST_F(ReadTest, NothingReadShowsOnlyTheError)
{
    Connected("Tolvane M2");
    Read(Bytes({0, 6, 3, 0, 0}) + "abc");
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("No Read Occured"));
    EXPECT_EQ(Background(form->Controls().Label3), kRed);
    EXPECT_EQ(Foreground(form->Controls().Label3), QColor(Qt::white));
    EXPECT_EQ(form->Controls().Label23->text(), QString());
    EXPECT_EQ(TrackLines(), QStringList(6, QString()));
}

TEST_F(ReadTest, FailedFetchShowsNothingAndDoesNotReRead)
{
    Connected("Tolvane M2");
    AnswerFetches({{31, Bytes({1, 0, 1, 0, 0}) + "a"}});
    form->Session().ReadStripe();
    EXPECT_EQ(kvo.Lines(), QStringList({kFetch}));
    EXPECT_EQ(form->Controls().Label3->text(), QString());
    EXPECT_EQ(TrackLines(), QStringList(6, QString()));
}

// --- the re-read of a motorised reader ---

struct ReReadCase {
    const char *what;
    QByteArray first;
    int32_t secondCode;
    QByteArray second;
    const char *status;
    const char *track1;
    const char *format;
};

void PrintTo(const ReReadCase &c, std::ostream *os)
{
    *os << c.what;
}

class ReReadTest : public ReadTest, public ::testing::WithParamInterface<ReReadCase> {};

TEST_P(ReReadTest, PassesTheCardOnceMoreAndShowsTheNewRead)
{
    const ReReadCase &c = GetParam();
    Connected("Tolvane M4");
    std::vector<QString> statusAtReadMode;
    kvo.On("Set", 1, 4, [&](DeviceRecord &) {
        statusAtReadMode.push_back(form->Status().StatusText);
        return 0;
    });
    AnswerFetches({{0, c.first}, {c.secondCode, c.second}});
    form->Session().ReadStripe();

    EXPECT_EQ(kvo.Lines(), QStringList({
                               kFetch,
                               "Set c1 p4 t1 in=02 00 00 00",
                               "Call c1 f128 in=",
                               "Call c130 f129 in=",
                               "Call c130 f128 in=",
                               "Set c1 p4 t1 in=00 00 00 00",
                               kFetch,
                           }));
    const QString reReading = QStringLiteral("  Re-Reading Mag-Stripe ...");
    EXPECT_EQ(statusAtReadMode, std::vector<QString>({reReading, reReading}));
    ASSERT_EQ(statusAtFetch.size(), 2u);
    EXPECT_EQ(statusAtFetch[1], QStringLiteral("  Processing  The  Card ... "));
    EXPECT_EQ(form->Controls().Label3->text(), QString::fromLatin1(c.status));
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QString::fromLatin1(c.track1));
    EXPECT_EQ(form->Controls().Label23->text(), QString::fromLatin1(c.format));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReReadTest,
    ::testing::Values(ReReadCase{"clean on the second pass", Bytes({1, 0, 1, 0, 0}) + "a", 0,
                                 Bytes({0, 0, 2, 0, 0}) + "ab", "Good Read", "ab", "ISO/ABA"},
                      ReReadCase{"errors again are shown, no third pass", Bytes({3, 0, 1, 0, 0}) + "a", 0,
                                 Bytes({3, 1, 1, 0, 0}) + "q", "Track Decode Error: Track 1, Track 2", "q",
                                 "AAMVA Drivers License"},
                      ReReadCase{"nothing read first, re-read decides", Bytes({7, 6, 0, 0, 0}), 0,
                                 Bytes({0, 2, 1, 0, 0}) + "k", "Good Read", "k",
                                 "California Drivers Licence"},
                      ReReadCase{"nothing read on the second pass", Bytes({2, 0, 1, 0, 0}) + "a", 0,
                                 Bytes({0, 6, 0, 0, 0}), "No Read Occured", "", ""},
                      ReReadCase{"second fetch fails: nothing shown", Bytes({1, 0, 1, 0, 0}) + "a", 5,
                                 Bytes({0, 0, 1, 0, 0}) + "z", "", "", ""}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST_F(ReadTest, ReReadStepFailuresOnlyRecordTheirCode)
{
    Connected("Tolvane M2");
    kvo.On("Call", 130, 128, [](DeviceRecord &) { return 44; });
    AnswerFetches({{0, Bytes({1, 0, 1, 0, 0}) + "a"}, {0, Bytes({0, 0, 1, 0, 0}) + "b"}});
    form->Session().ReadStripe();
    EXPECT_EQ(kvo.Lines().size(), 7);
    EXPECT_EQ(Link().LastResult(), 0); // step 5 ran after the failed take-in
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QStringLiteral("b"));
}

// --- replies that end early, and literal display ---

TEST_F(ReadTest, ShortRepliesShowWhatIsThere)
{
    struct Case {
        const char *what;
        QByteArray reply;
        int outLength; // -1: the reply's size
        const char *status;
        const char *format;
        QStringList lines;
    };
    const QString o = QStringLiteral("old");
    const Case cases[] = {
        {"empty", QByteArray(), -1, "", "old", {o, o, o, o, o, o}},
        {"decode errors only", Bytes({0}), -1, "Good Read", "old", {o, o, o, o, o, o}},
        {"no track lengths", Bytes({0, 5}), -1, "Good Read", "Undetermined", {o, o, o, o, o, o}},
        {"track 1 cut short",
         Bytes({0, 0, 5, 0, 0}) + "ab",
         -1,
         "Good Read",
         "ISO/ABA",
         {"ab", o, o, o, o, o}},
        {"bytes past OutLength are not read",
         Bytes({0, 0, 3, 0, 0}) + "abc",
         6,
         "Good Read",
         "ISO/ABA",
         {"a", o, o, o, o, o}},
    };
    Connected("Tolvane M2");
    for (const Case &c : cases) {
        form->ClearMagData();
        kvo.Clear();
        SetTrackLines(o);
        form->Controls().Label23->setText(o);
        kvo.On("Call", 1, 129, [&c](DeviceRecord &r) {
            SetReply(r, c.reply);
            if (c.outLength >= 0)
                r.OutLength = c.outLength;
            return 0;
        });
        form->Session().ReadStripe();
        EXPECT_EQ(kvo.Lines(), QStringList({kFetch})) << c.what;
        EXPECT_EQ(form->Controls().Label3->text(), QString::fromLatin1(c.status)) << c.what;
        EXPECT_EQ(form->Controls().Label23->text(), QString::fromLatin1(c.format)) << c.what;
        EXPECT_EQ(TrackLines(), c.lines) << c.what;
    }
}

TEST_F(ReadTest, TrackBytesAreShownLiterally)
{
    Connected("Tolvane M2");
    const QByteArray data = QByteArray("<b>x</b>&", 9) + '\0' + Bytes({0xE9});
    Read(Bytes({0, 0, int(data.size()), 0, 0}) + data);
    const QString shown = form->Controls().lblTrack1_L1->text();
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown.left(9), QStringLiteral("<b>x</b>&"));
    EXPECT_EQ(shown.at(9), QChar(0));
    EXPECT_EQ(shown.at(10), QChar(0xE9));
    EXPECT_EQ(form->Controls().lblTrack1_L1->textFormat(), Qt::PlainText);
}

} // namespace
