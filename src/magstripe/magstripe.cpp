#include "magstripe/magstripe.h"

#include "base/clock.h"
#include "base/eventlog.h"
#include "base/globals.h"
#include "base/hex.h"
#include "device/devicerecord.h"
#include "device/requests.h"
#include "host/sessionhost.h"
#include "kvo/contract.h"
#include "layout/formbuilder.h"
#include "magstripe/magevents.h"
#include "magstripe/tracks.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace pelmora {

namespace {

constexpr int32_t kWriteTimeoutMs = 15000;

// The handlers' pause before showing a notification.
constexpr int64_t kNotificationPauseMs = 100;
constexpr int32_t kPauseStepMs = 10;

// The tags of the contactless unit's items.
constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagCardId = 0x0D;

// The fixed sample tracks of the Encode button.
const QByteArray kSampleTrack1 = QByteArrayLiteral("B99991234567890^QUILLON/MARABEL^99121011445");
const QByteArray kSampleTrack2 = QByteArrayLiteral("9999991234567890=99121011445");
const QByteArray kSampleTrack3 =
    QByteArrayLiteral("019999991234567890=00101220100005095016020000005030001991210123456789");

const QString kProcessing = QStringLiteral("  Processing  The  Card ... ");
const QString kInsertCard = QStringLiteral("  Please  Insert  A  Card ...");

} // namespace

// --- read result ------------------------------------------------------------

void MagStripe::ProcessMagRead()
{
    const DeviceReply fetched = Call(KVO_COMP_MAGREADER, KVO_MAG_READ_RESULT, QByteArray(), Keep::Nothing);
    if (!fetched.ok())
        return;
    const std::optional<QByteArray> read = ReReadMagStripe(fetched.data);
    if (!read)
        return;
    const QByteArray &reply = *read;
    const MagReadResult result = ParseMagReadResult(reply);
    LogEvents(MagReadEvents(result));

    if (result.CardType == kCardTypeNothingRead) {
        DisplayMSRError(QStringLiteral("No Read Occured"));
        return;
    }
    // A reply without even the decode error byte says nothing about the
    // read: the status stays blank rather than claim a good read.
    if (result.DecodeErrors == 0)
        w_.Label3->setText(QStringLiteral("Good Read"));
    else if (result.DecodeErrors)
        DisplayMSRDecodeErrors(reply);

    QLabel *const lines[3][2] = {{w_.lblTrack1_L1, w_.lblTrack1_L2},
                                 {w_.lblTrack2_L1, w_.lblTrack2_L2},
                                 {w_.lblTrack3_L1, w_.lblTrack3_L2}};
    for (size_t track = 0; track < 3; ++track)
        if (result.Tracks[track])
            ShowTrack(lines[track][0], lines[track][1], BytesToText(*result.Tracks[track]));

    DisplayMSRCardType(reply);
    host_.RepaintWindow();
}

std::optional<QByteArray> MagStripe::ReReadMagStripe(const QByteArray &first)
{
    if (first.isEmpty() || first.at(0) == 0 || ManualReader)
        return first;

    LogEvent(MagReReadEvent(first));
    host_.ShowStatus(QStringLiteral("  Re-Reading Mag-Stripe ..."));
    // The card passes the head once more: prepare a read, eject and take the
    // card in again; the next fetch returns the read of that pass.
    Set(KVO_COMP_MAGREADER, KVO_MAG_READ_MODE, KVO_TYPE_INT32, Int32Bytes(KVO_MAG_READ_AGAIN));
    Call(KVO_COMP_MAGREADER, KVO_MAG_PREPARE_READ);
    Call(KVO_COMP_TRANSPORT, KVO_TR_EJECT);
    Call(KVO_COMP_TRANSPORT, KVO_TR_TAKE_IN);
    Set(KVO_COMP_MAGREADER, KVO_MAG_READ_MODE, KVO_TYPE_INT32, Int32Bytes(KVO_MAG_READ_NORMAL));
    host_.ShowStatus(kProcessing);
    const DeviceReply again = Call(KVO_COMP_MAGREADER, KVO_MAG_READ_RESULT, QByteArray(), Keep::Nothing);
    if (!again.ok())
        return std::nullopt;
    return again.data;
}

void MagStripe::ClearMagData()
{
    w_.Label3->setText(QString());
    SetColors(w_.Label3, Qt::black, Qt::white);
    w_.Label23->setText(QString());
    for (QLabel *l : {w_.lblTrack1_L1, w_.lblTrack1_L2, w_.lblTrack2_L1, w_.lblTrack2_L2, w_.lblTrack3_L1,
                      w_.lblTrack3_L2})
        l->setText(QString());
    host_.DoEvents();
}

void MagStripe::DisplayMSRDecodeErrors(const QByteArray &result)
{
    if (result.isEmpty())
        return;
    DisplayMSRError(DecodeErrorText(static_cast<uint8_t>(result.at(0))));
}

void MagStripe::DisplayMSRCardType(const QByteArray &data)
{
    // Data without a byte at offset 1 carry no format: the label keeps its text.
    if (data.size() < 2)
        return;
    if (const auto text = CardFormatText(static_cast<uint8_t>(data.at(1))))
        w_.Label23->setText(*text);
}

void MagStripe::DisplayMSRError(const QString &text)
{
    SetColors(w_.Label3, Qt::white, QColor(255, 0, 0));
    w_.Label3->setText(text);
}

void MagStripe::ShowTrack(QLabel *line1, QLabel *line2, const QString &text)
{
    const TrackLines lines = SplitTrackLines(text);
    line1->setText(lines.first);
    if (lines.second)
        line2->setText(*lines.second);
}

// --- notifications ----------------------------------------------------------

void MagStripe::PollNotifications()
{
    const DeviceReply event = Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    if (!event.ok() || event.status != KVO_STATUS_DONE)
        return;
    // Each notification goes to the handler of its own source only: once the
    // first handler has paused, the shared record may hold another request's
    // reply, which must not pass for a second notification. A handler keeps
    // the first OutLength bytes that arrived.
    if (event.component == KVO_COMP_MAG_NOTIFY)
        ProcessMagNotification(event.data);
    else if (event.component == KVO_COMP_CONTACTLESS)
        ProcessContactlessNotification(event.data);
}

void MagStripe::NotificationPause()
{
    const int64_t start = AppClock().NowMs();
    while (AppClock().NowMs() - start < kNotificationPauseMs) {
        host_.DoEvents();
        AppClock().SleepMs(kPauseStepMs);
    }
}

void MagStripe::ProcessMagNotification(const QByteArray &data)
{
    LogEvent(MagNotificationEvent(data));
    ClearMagData();
    NotificationPause();

    ShowTrack(w_.lblTrack1_L1, w_.lblTrack1_L2, BytesToText(GetTrack(1, data)));
    ShowTrack(w_.lblTrack2_L1, w_.lblTrack2_L2, BytesToText(GetTrack(2, data)));
    ShowTrack(w_.lblTrack3_L1, w_.lblTrack3_L2, BytesToText(GetTrack(3, data)));
    DisplayMSRCardType(data);
    host_.RepaintWindow();
}

void MagStripe::ProcessContactlessNotification(const QByteArray &data)
{
    LogEvent(ContactlessEvent(data));
    ClearMagData();
    NotificationPause();

    const auto track1 = FindContactlessItem(data, kTagClass, kTagTrack1);
    const auto track2 = FindContactlessItem(data, kTagClass, kTagTrack2);
    ShowTrack(w_.lblTrack1_L1, w_.lblTrack1_L2, track1 ? BytesToText(*track1) : QString());
    ShowTrack(w_.lblTrack2_L1, w_.lblTrack2_L2, track2 ? Track2Digits(*track2) : QString());
    DisplayMSRCardType(data);
    host_.RepaintWindow();

    const auto cardId = FindContactlessItem(data, kTagClass, kTagCardId);
    if (!cardId)
        return;
    QMessageBox box(host_.DialogOwner());
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(QStringLiteral("Read Mifare card ID = ") + IdentifierText(*cardId) + QLatin1Char('.'));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    ContactlessCommand(true);
}

void MagStripe::ContactlessCommand(bool flag)
{
    // 3E, then the item DF 7E of length 1: 01 for true, 03 for false.
    Call(KVO_COMP_CONTACTLESS, KVO_CL_COMMAND, BytesFromHex(flag ? "3E DF 7E 01 01" : "3E DF 7E 01 03"));
}

// --- encoding ---------------------------------------------------------------

void MagStripe::btnEncode_Click()
{
    QPushButton *b = w_.btnEncode;
    b->setEnabled(false);
    EncodeMagStripe(kSampleTrack1, kSampleTrack2, kSampleTrack3);
    b->setEnabled(true);
}

void MagStripe::EncodeMagStripe(const QByteArray &track1, const QByteArray &track2, const QByteArray &track3)
{
    // The encoder writes while the transport carries the card through.
    if (ManualReader) {
        LogEvent(QStringLiteral("Encode: a manual reader cannot write; nothing written"));
        host_.ShowStatus(kInsertCard);
        return;
    }
    host_.ShowStatus(QStringLiteral("  Encoding Mag-Stripe ..."));
    SetEncodeButton(QColor(255, 255, 0), QStringLiteral("Please wait, encoding card..."));

    Set(KVO_COMP_MAGREADER, KVO_MAG_COERCIVITY, KVO_TYPE_INT32, Int32Bytes(ENCCoercivity));
    Set(KVO_COMP_TRANSPORT, KVO_TR_ENCODE_SETTING, KVO_TYPE_INT32, Int32Bytes(KVO_TR_ENCODE_VALUE));
    const QByteArray *tracks[3] = {&track1, &track2, &track3};
    for (char number = 1; number <= 3; ++number) {
        // Track number, a zero byte, then the text as it stands.
        const QByteArray data = QByteArray(1, number) + QByteArray(1, '\0') + *tracks[number - 1];
        Call(KVO_COMP_MAGREADER, KVO_MAG_WRITE_DATA, data);
    }
    Call(KVO_COMP_TRANSPORT, KVO_TR_WRITE);

    host_.ShowStatus(kProcessing);
    const DeviceReply done = Wait(KVO_WAIT_COMPLETION, kWriteTimeoutMs);

    // A completion reply too short to hold the outcome byte confirms no
    // write, so it counts as a failure.
    const bool failed = !done.ok() || done.status != KVO_STATUS_DONE ||
                        done.data.size() <= KVO_WRITE_OUTCOME_AT ||
                        (done.byte(KVO_WRITE_OUTCOME_AT) & KVO_WRITE_FAILED_BIT) != 0;
    LogEvent(EncodeEvent(failed, done.result, done.status, done.byte(KVO_WRITE_OUTCOME_AT)));
    if (failed)
        SetEncodeButton(QColor(255, 0, 0), QStringLiteral("Encode failed, remove the card..."));
    else
        SetEncodeButton(QColor(0, 255, 0), QStringLiteral("Encode successful, remove the card..."));

    host_.SetState(SessionStep::WaitCardRemovedState);
    host_.ShowStatus(kInsertCard);
}

void MagStripe::SetEncodeButton(const QColor &background, const QString &caption)
{
    QPushButton *b = w_.btnEncode;
    SetColors(b, QColor(), background);
    b->setText(caption);
    b->repaint();
}

void MagStripe::RestoreEncodeButton()
{
    QPushButton *b = w_.btnEncode;
    const QString caption = QStringLiteral("E&ncode fixed data");
    // Already at rest (every card but one just encoded): nothing to paint.
    if (!b->testAttribute(Qt::WA_SetPalette) && !b->autoFillBackground() && b->text() == caption)
        return;
    b->setPalette(QPalette());
    b->setAutoFillBackground(false);
    b->setText(caption);
    b->repaint();
}

} // namespace pelmora
