#include "magstripe/magreader.h"

#include "base/eventlog.h"
#include "base/globals.h"
#include "base/hex.h"
#include "device/devicelink.h"
#include "device/devicerecord.h"
#include "kvo/contract.h"
#include "magstripe/magevents.h"

namespace pelmora {

namespace {

constexpr int32_t kWriteTimeoutMs = 15000;

// The tags of the contactless unit's items.
constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagCardId = 0x0D;

} // namespace

const QByteArray SampleTracks::Track1 = QByteArrayLiteral("B99991234567890^QUILLON/MARABEL^99121011445");
const QByteArray SampleTracks::Track2 = QByteArrayLiteral("9999991234567890=99121011445");
const QByteArray SampleTracks::Track3 =
    QByteArrayLiteral("019999991234567890=00101220100005095016020000005030001991210123456789");

// --- read result ------------------------------------------------------------

std::optional<MagRead> MagReader::Read(MagReaderEvents &events)
{
    const DeviceReply fetched =
        link_.Call(KVO_COMP_MAGREADER, KVO_MAG_READ_RESULT, QByteArray(), Keep::Nothing);
    if (!fetched.ok())
        return std::nullopt;
    const std::optional<QByteArray> reply = ReRead(fetched.data, events);
    if (!reply)
        return std::nullopt;
    MagRead read{*reply, ParseMagReadResult(*reply)};
    LogEvents(MagReadEvents(read.Result));
    return read;
}

std::optional<QByteArray> MagReader::ReRead(const QByteArray &first, MagReaderEvents &events)
{
    if (first.isEmpty() || first.at(0) == 0 || reader_.Manual)
        return first;

    LogEvent(MagReReadEvent(first));
    events.ShowStatus(QStringLiteral("  Re-Reading Mag-Stripe ..."));
    // The card passes the head once more: prepare a read, eject and take the
    // card in again; the next fetch returns the read of that pass.
    link_.Set(KVO_COMP_MAGREADER, KVO_MAG_READ_MODE, KVO_TYPE_INT32, Int32Bytes(KVO_MAG_READ_AGAIN));
    link_.Call(KVO_COMP_MAGREADER, KVO_MAG_PREPARE_READ);
    link_.Call(KVO_COMP_TRANSPORT, KVO_TR_EJECT);
    link_.Call(KVO_COMP_TRANSPORT, KVO_TR_TAKE_IN);
    link_.Set(KVO_COMP_MAGREADER, KVO_MAG_READ_MODE, KVO_TYPE_INT32, Int32Bytes(KVO_MAG_READ_NORMAL));
    events.ShowStatus(kProcessingMessage);
    const DeviceReply again =
        link_.Call(KVO_COMP_MAGREADER, KVO_MAG_READ_RESULT, QByteArray(), Keep::Nothing);
    if (!again.ok())
        return std::nullopt;
    return again.data;
}

// --- notifications ----------------------------------------------------------

std::optional<ReaderNotification> MagReader::PollNotification()
{
    const DeviceReply event = link_.Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    if (!event.ok() || event.status != KVO_STATUS_DONE)
        return std::nullopt;
    // Each notification goes to the handler of its own source only: once the
    // first handler has paused, the shared record may hold another request's
    // reply, which must not pass for a second notification. A handler keeps
    // the first OutLength bytes that arrived.
    if (event.component == KVO_COMP_MAG_NOTIFY) {
        LogEvent(MagNotificationEvent(event.data));
        return MagNotification{event.data};
    }
    if (event.component == KVO_COMP_CONTACTLESS) {
        LogEvent(ContactlessEvent(event.data));
        return ContactlessNotification{event.data};
    }
    return std::nullopt;
}

NotificationTracks DecodeNotification(const ReaderNotification &notification)
{
    NotificationTracks t;
    if (const auto *mag = std::get_if<MagNotification>(&notification)) {
        t.Track1 = BytesToText(GetTrack(1, mag->Data));
        t.Track2 = BytesToText(GetTrack(2, mag->Data));
        t.Track3 = BytesToText(GetTrack(3, mag->Data));
        t.HasTrack3 = true;
        return t;
    }
    const QByteArray &data = std::get<ContactlessNotification>(notification).Data;
    const auto track1 = FindContactlessItem(data, kTagClass, kTagTrack1);
    const auto track2 = FindContactlessItem(data, kTagClass, kTagTrack2);
    t.Track1 = track1 ? BytesToText(*track1) : QString();
    t.Track2 = track2 ? Track2Digits(*track2) : QString();
    t.CardId = FindContactlessItem(data, kTagClass, kTagCardId);
    return t;
}

void MagReader::ContactlessCommand(bool flag)
{
    // 3E, then the item DF 7E of length 1: 01 for true, 03 for false.
    link_.Call(KVO_COMP_CONTACTLESS, KVO_CL_COMMAND,
               BytesFromHex(flag ? "3E DF 7E 01 01" : "3E DF 7E 01 03"));
}

// --- encoding ---------------------------------------------------------------

EncodeOutcome MagReader::Encode(const QByteArray &track1, const QByteArray &track2, const QByteArray &track3,
                                MagReaderEvents &events)
{
    // The encoder writes while the transport carries the card through.
    if (reader_.Manual) {
        LogEvent(QStringLiteral("Encode: a manual reader cannot write; nothing written"));
        events.ShowStatus(kInsertCardMessage);
        return EncodeOutcome::NotWritten;
    }
    events.ShowStatus(QStringLiteral("  Encoding Mag-Stripe ..."));
    events.EncodeStarted();

    link_.Set(KVO_COMP_MAGREADER, KVO_MAG_COERCIVITY, KVO_TYPE_INT32, Int32Bytes(ENCCoercivity));
    link_.Set(KVO_COMP_TRANSPORT, KVO_TR_ENCODE_SETTING, KVO_TYPE_INT32, Int32Bytes(KVO_TR_ENCODE_VALUE));
    const QByteArray *tracks[3] = {&track1, &track2, &track3};
    for (char number = 1; number <= 3; ++number) {
        // Track number, a zero byte, then the text as it stands.
        const QByteArray data = QByteArray(1, number) + QByteArray(1, '\0') + *tracks[number - 1];
        link_.Call(KVO_COMP_MAGREADER, KVO_MAG_WRITE_DATA, data);
    }
    link_.Call(KVO_COMP_TRANSPORT, KVO_TR_WRITE);

    events.ShowStatus(kProcessingMessage);
    const DeviceReply done = link_.Wait(KVO_WAIT_COMPLETION, kWriteTimeoutMs);

    // A completion reply too short to hold the outcome byte confirms no
    // write, so it counts as a failure.
    const bool failed = !done.ok() || done.status != KVO_STATUS_DONE ||
                        done.data.size() <= KVO_WRITE_OUTCOME_AT ||
                        (done.byte(KVO_WRITE_OUTCOME_AT) & KVO_WRITE_FAILED_BIT) != 0;
    LogEvent(EncodeEvent(failed, done.result, done.status, done.byte(KVO_WRITE_OUTCOME_AT)));
    return failed ? EncodeOutcome::Failed : EncodeOutcome::Written;
}

} // namespace pelmora
