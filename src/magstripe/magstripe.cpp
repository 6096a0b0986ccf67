#include "magstripe/magstripe.h"

#include "app/clock.h"
#include "app/frmmain.h"
#include "app/globals.h"
#include "device/kvo.h"
#include "device/requests.h"
#include "layout/formbuilder.h"
#include "magstripe/tracks.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

// Reader components.
constexpr int32_t kMagReader = 1;
constexpr int32_t kMagNotifications = 13;
constexpr int32_t kContactless = 14;
constexpr int32_t kTransport = 130;

// Magnetic reader functions and properties.
constexpr int32_t kPrepareRead = 128;
constexpr int32_t kFetchReadResult = 129;
constexpr int32_t kWriteTrack = 132;
constexpr int32_t kCoercivityProperty = 2;
constexpr int32_t kReReadProperty = 4; // 2 for the second pass, 0 after it

// Card transport functions and properties.
constexpr int32_t kTakeIn = 128;
constexpr int32_t kEject = 129;
constexpr int32_t kCarryOutWrite = 131;
constexpr int32_t kEncodeProperty = 2;
constexpr int32_t kEncodeSetting = 0x20; // what the transport needs before a write

// The completion of a write: byte 2 of the reply, bit 6 set on failure.
constexpr int kWriteOutcomeAt = 2;
constexpr int kWriteFailedBit = 0x40;
constexpr int32_t kWriteTimeoutMs = 15000;

// The handlers' pause before showing a notification.
constexpr int64_t kNotificationPauseMs = 100;
constexpr int32_t kPauseStepMs = 10;

// The contactless unit's command function and the tags of its items.
constexpr int32_t kContactlessCommandFunction = 129;
constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagCardId = 0x0D;

// The fixed sample tracks of the Encode button.
const QByteArray kSampleTrack1 = QByteArrayLiteral("B99991234567890^QUILLON/MARABEL^99121011445");
const QByteArray kSampleTrack2 = QByteArrayLiteral("9999991234567890=99121011445");
const QByteArray kSampleTrack3 = QByteArrayLiteral(
    "019999991234567890=00101220100005095016020000005030001991210123456789");

const QString kProcessing = QStringLiteral("  Processing  The  Card ... ");
const QString kInsertCard = QStringLiteral("  Please  Insert  A  Card ...");

// What a handler keeps of a notification: the first OutLength bytes that
// arrived, taken before anything can reuse the shared record.
QByteArray NotificationData()
{
    return DeviceRequest.reply();
}

} // namespace

// --- read result ------------------------------------------------------------

void MagStripe::ProcessMagRead()
{
    if (CallFunction(kMagReader, kFetchReadResult) != 0)
        return;
    if (!ReReadMagStripe())
        return;
    const QByteArray reply = DeviceRequest.reply();
    const MagReadResult result = ParseMagReadResult(reply);
    auto &c = f_.c;

    if (result.CardType == kCardTypeNothingRead) {
        DisplayMSRError(QStringLiteral("No Read Occured"));
        return;
    }
    // A reply without even the decode error byte says nothing about the
    // read: the status stays blank rather than claim a good read.
    if (result.DecodeErrors == 0)
        c.Label3->setText(QStringLiteral("Good Read"));
    else if (result.DecodeErrors)
        DisplayMSRDecodeErrors(reply);

    QLabel *const lines[3][2] = {{c.lblTrack1_L1, c.lblTrack1_L2},
                                 {c.lblTrack2_L1, c.lblTrack2_L2},
                                 {c.lblTrack3_L1, c.lblTrack3_L2}};
    for (size_t track = 0; track < 3; ++track)
        if (result.Tracks[track])
            ShowTrack(lines[track][0], lines[track][1], BytesToText(*result.Tracks[track]));

    DisplayMSRCardType(reply);
    f_.repaint();
}

bool MagStripe::ReReadMagStripe()
{
    const QByteArray first = DeviceRequest.reply();
    if (first.isEmpty() || first.at(0) == 0 || ManualReader)
        return true;

    f_.ShowStatus(QStringLiteral("  Re-Reading Mag-Stripe ..."));
    // The card passes the head once more: prepare a read, eject and take the
    // card in again; the next fetch returns the read of that pass.
    LastResult = SetProperty(kMagReader, kReReadProperty, 1, Int32Bytes(2));
    LastResult = CallFunction(kMagReader, kPrepareRead);
    LastResult = CallFunction(kTransport, kEject);
    LastResult = CallFunction(kTransport, kTakeIn);
    LastResult = SetProperty(kMagReader, kReReadProperty, 1, Int32Bytes(0));
    f_.ShowStatus(kProcessing);
    return CallFunction(kMagReader, kFetchReadResult) == 0;
}

void MagStripe::ClearMagData()
{
    auto &c = f_.c;
    c.Label3->setText(QString());
    SetColors(c.Label3, Qt::black, Qt::white);
    c.Label23->setText(QString());
    for (QLabel *l : {c.lblTrack1_L1, c.lblTrack1_L2, c.lblTrack2_L1, c.lblTrack2_L2,
                      c.lblTrack3_L1, c.lblTrack3_L2})
        l->setText(QString());
    f_.DoEvents();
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
        f_.c.Label23->setText(*text);
}

void MagStripe::DisplayMSRError(const QString &text)
{
    SetColors(f_.c.Label3, Qt::white, QColor(255, 0, 0));
    f_.c.Label3->setText(text);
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
    if (!f_.DeviceOpen)
        return;
    DeviceRequest.Control = 0;
    DeviceRequest.Timeout = 0;
    if (Kvo().KvoWait(DeviceHandle, DeviceRequest) != 0 || DeviceRequest.Status != 0)
        return;
    // Each notification goes to the handler of its own source only: once the
    // first handler has paused, the shared record may hold another request's
    // reply, which must not pass for a second notification.
    if (DeviceRequest.Component == kMagNotifications)
        ProcessMagNotification();
    else if (DeviceRequest.Component == kContactless)
        ProcessContactlessNotification();
}

void MagStripe::NotificationPause()
{
    const int64_t start = AppClock().NowMs();
    while (AppClock().NowMs() - start < kNotificationPauseMs) {
        f_.DoEvents();
        AppClock().SleepMs(kPauseStepMs);
    }
}

void MagStripe::ProcessMagNotification()
{
    const QByteArray data = NotificationData();
    ClearMagData();
    NotificationPause();

    auto &c = f_.c;
    ShowTrack(c.lblTrack1_L1, c.lblTrack1_L2, BytesToText(GetTrack(1, data)));
    ShowTrack(c.lblTrack2_L1, c.lblTrack2_L2, BytesToText(GetTrack(2, data)));
    ShowTrack(c.lblTrack3_L1, c.lblTrack3_L2, BytesToText(GetTrack(3, data)));
    DisplayMSRCardType(data);
    f_.repaint();
}

void MagStripe::ProcessContactlessNotification()
{
    const QByteArray data = NotificationData();
    ClearMagData();
    NotificationPause();

    auto &c = f_.c;
    const auto track1 = FindContactlessItem(data, kTagClass, kTagTrack1);
    const auto track2 = FindContactlessItem(data, kTagClass, kTagTrack2);
    ShowTrack(c.lblTrack1_L1, c.lblTrack1_L2, track1 ? BytesToText(*track1) : QString());
    ShowTrack(c.lblTrack2_L1, c.lblTrack2_L2, track2 ? Track2Digits(*track2) : QString());
    DisplayMSRCardType(data);
    f_.repaint();

    const auto cardId = FindContactlessItem(data, kTagClass, kTagCardId);
    if (!cardId)
        return;
    QMessageBox box(&f_);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(QStringLiteral("Read Mifare card ID = ") + IdentifierText(*cardId) +
                QLatin1Char('.'));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    ContactlessCommand(true);
}

void MagStripe::ContactlessCommand(bool flag)
{
    // 3E, then the item DF 7E of length 1: 01 for true, 03 for false.
    LastResult = CallFunction(kContactless, kContactlessCommandFunction,
                              QByteArray::fromHex(flag ? "3EDF7E0101" : "3EDF7E0103"));
}

// --- encoding ---------------------------------------------------------------

void MagStripe::btnEncode_Click()
{
    QPushButton *b = f_.c.btnEncode;
    b->setEnabled(false);
    EncodeMagStripe(kSampleTrack1, kSampleTrack2, kSampleTrack3);
    b->setEnabled(true);
}

void MagStripe::EncodeMagStripe(const QByteArray &track1, const QByteArray &track2,
                                const QByteArray &track3)
{
    // The encoder writes while the transport carries the card through.
    if (ManualReader) {
        f_.ShowStatus(kInsertCard);
        return;
    }
    f_.ShowStatus(QStringLiteral("  Encoding Mag-Stripe ..."));
    SetEncodeButton(QColor(255, 255, 0), QStringLiteral("Please wait, encoding card..."));

    LastResult = SetProperty(kMagReader, kCoercivityProperty, 1, Int32Bytes(ENCCoercivity));
    LastResult = SetProperty(kTransport, kEncodeProperty, 1, Int32Bytes(kEncodeSetting));
    const QByteArray *tracks[3] = {&track1, &track2, &track3};
    for (char number = 1; number <= 3; ++number) {
        // Track number, a zero byte, then the text as it stands.
        const QByteArray data = QByteArray(1, number) + QByteArray(1, '\0') + *tracks[number - 1];
        LastResult = CallFunction(kMagReader, kWriteTrack, data);
    }
    LastResult = CallFunction(kTransport, kCarryOutWrite);

    f_.ShowStatus(kProcessing);
    DeviceRequest.Control = 1;
    DeviceRequest.Timeout = kWriteTimeoutMs;
    LastResult = Kvo().KvoWait(DeviceHandle, DeviceRequest);
    DeviceRequest.Control = 0;

    // A completion reply too short to hold the outcome byte confirms no
    // write, so it counts as a failure.
    const QByteArray reply = DeviceRequest.reply();
    const bool failed = LastResult != 0 || DeviceRequest.Status != 0 ||
                        reply.size() <= kWriteOutcomeAt ||
                        (static_cast<uint8_t>(reply.at(kWriteOutcomeAt)) & kWriteFailedBit) != 0;
    if (failed)
        SetEncodeButton(QColor(255, 0, 0), QStringLiteral("Encode failed, remove the card..."));
    else
        SetEncodeButton(QColor(0, 255, 0), QStringLiteral("Encode successful, remove the card..."));

    f_.SetState(6);
    f_.ShowStatus(kInsertCard);
}

void MagStripe::SetEncodeButton(const QColor &background, const QString &caption)
{
    QPushButton *b = f_.c.btnEncode;
    SetColors(b, QColor(), background);
    b->setText(caption);
    b->repaint();
}

void MagStripe::RestoreEncodeButton()
{
    QPushButton *b = f_.c.btnEncode;
    b->setPalette(QPalette());
    b->setAutoFillBackground(false);
    b->setText(QStringLiteral("E&ncode fixed data"));
    b->repaint();
}
