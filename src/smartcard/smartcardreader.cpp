#include "smartcard/smartcardreader.h"

#include "base/eventlog.h"
#include "base/globals.h"
#include "base/wholefile.h"
#include "device/devicelink.h"
#include "kvo/contract.h"

#include <QDir>
#include <QFileInfo>

namespace pelmora {

namespace {

// A completion wait may block this long, in milliseconds.
constexpr int32_t kCompletionTimeoutMs = 5000;
// The wait that collects a completion still queued before a new command.
constexpr int32_t kCollectTimeoutMs = 1;

bool Completed(int32_t status)
{
    return status == KVO_STATUS_DONE || status == KVO_STATUS_DONE_ALT;
}

} // namespace

std::optional<QByteArray> SmartCardReader::SendSCCommand(int32_t function, int32_t length,
                                                         const QByteArray &data)
{
    // Collect whatever completion is still queued before the new command.
    link_.Wait(KVO_WAIT_COMPLETION, kCollectTimeoutMs);

    const DeviceReply call = link_.Call(KVO_COMP_SMARTCARD, function, data, length);
    failure_ = {call.result, call.status, false};
    if (!call.ok())
        return std::nullopt;
    if (Completed(call.status))
        return call.data;
    if (call.status != KVO_STATUS_PENDING)
        return std::nullopt;

    // Still running: wait for its completion, which must be this command's.
    const DeviceReply done = link_.Wait(KVO_WAIT_POLL, kCompletionTimeoutMs, Keep::Nothing);
    failure_ = {done.result, done.status,
                done.ok() && (done.function != function || done.component != KVO_COMP_SMARTCARD)};
    if (!done.ok())
        return std::nullopt;
    if (done.function != function || done.component != KVO_COMP_SMARTCARD)
        return std::nullopt;
    if (!Completed(done.status))
        return std::nullopt;
    return done.data;
}

std::optional<QByteArray> SmartCardReader::SendApdu(const QByteArray &apdu)
{
    return SendSCCommand(KVO_SC_EXCHANGE, int32_t(apdu.size()), apdu);
}

SlotResult SmartCardReader::ProcessSlot(uint8_t slot, SlotEvents &events)
{
    SlotResult result;
    result.Slot = slot;
    ++slotsProcessed_;
    events.SlotStarted(slot);

    // Nothing was selected, so there is nothing to activate or deactivate.
    if (!SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot)))) {
        LogEvent(SlotFailureEvent(slot, "select", failure_));
        events.SlotFinished(result);
        return result;
    }
    result.Selected = true;

    if (const std::optional<QByteArray> atr = SendSCCommand(KVO_SC_ACTIVATE, 0, QByteArray())) {
        // The ATR is the activation's reply.
        result.Atr = *atr;
        card_.AtrText = *atr;
        card_.AtrLength = int16_t(atr->size());
        events.SlotActivated(result);
        ReadAtrDetails(result, events);
        LogEvent(
            SlotEvent(slot, *atr, result.Protocol.value_or(QString()), result.DataRate.value_or(QString())));
        ReadCardholderData(result, events);
    } else {
        LogEvent(ActivateFailureEvent(slot, failure_));
        events.SlotActivated(result);
    }
    SendSCCommand(KVO_SC_DEACTIVATE, 0, QByteArray());
    events.SlotFinished(result);
    return result;
}

void SmartCardReader::ReadAtrDetails(SlotResult &result, SlotEvents &events)
{
    const DeviceReply record = link_.Get(KVO_COMP_SMARTCARD, KVO_SC_ATR_RECORD, KVO_TYPE_BYTES);
    if (record.ok()) {
        card_.AtrParams = record.data;
        result.AtrRecord = record.data;
        result.AtrFields = AtrGridTexts(record.data, protocolsShown_);
        if (result.AtrFields)
            protocolsShown_ = result.AtrFields->Protocols;
    }

    const DeviceReply clock = link_.Get(KVO_COMP_SMARTCARD, KVO_SC_CLOCK_RATE, KVO_TYPE_INT32);
    if (clock.ok()) {
        if (const std::optional<int> d = ClocksPerBit(clock.data)) {
            result.DataRate = DataRateText(*d);
        }
    }

    const DeviceReply protocol = link_.Get(KVO_COMP_SMARTCARD, KVO_SC_PROTOCOL, KVO_TYPE_BYTES);
    // An empty reply names no protocol: the status line stays as it is.
    if (protocol.ok() && !protocol.data.isEmpty()) {
        // The protocol number as a digit: T=0 for 0, T=1 for 1.
        const int b = protocol.byte(0);
        result.Protocol = QStringLiteral("Using IS0 7816 T=") + QChar(48 + b) + QStringLiteral(" Protocol");
    }
    events.AtrDetailsRead(result);
}

void SmartCardReader::ForgetCard()
{
    card_.AtrText = "0";
    card_.PhotoData = "0";
    // A fixed-length text: "0" left-aligned and padded with spaces.
    card_.PersonalRecord = QByteArray("0").leftJustified(kPersonalRecordBytes, ' ');
    DisplayCleared();
}

void SmartCardReader::ReadCardholderData(SlotResult &result, SlotEvents &events)
{
    if (PersonalEnabled) {
        const auto selected = SendApdu(SelectPersonalFileApdu());
        if (!selected || !SelectSucceeded(*selected))
            return;
        const auto record = SendApdu(ReadPersonalRecordApdu());
        if (!record || !ReadSucceeded(*record, kPersonalRecordBytes))
            return;
        card_.PersonalRecord = record->left(kPersonalRecordBytes);
        const std::optional<PersonalFields> fields = SplitPersonalRecord(card_.PersonalRecord);
        if (!fields)
            return;
        // Shown once the photo half is done (or straight away without it).
        LogEvent(CardholderEvent(fields->name, fields->third));
        result.Cardholder = fields;
    }
    if (PhotoEnabled && !ReadPhoto(result, events)) {
        LogEvent(QStringLiteral("Photo not read from the card; no file written"));
        return;
    }
    if (PersonalEnabled && result.Cardholder)
        events.CardholderShown(*result.Cardholder);
}

bool SmartCardReader::ReadPhoto(SlotResult &result, SlotEvents &events)
{
    const auto selected = SendApdu(SelectPhotoFileApdu());
    if (!selected || !SelectSucceeded(*selected))
        return false;
    const auto head = SendApdu(ReadPhotoLengthApdu());
    if (!head || !ReadSucceeded(*head, 2))
        return false;
    // The file starts with the photo's length, most significant byte first.
    const int length = uint8_t(head->at(0)) * 256 + uint8_t(head->at(1));

    events.PhotoStarted(length);
    if (PersonalEnabled && result.Cardholder)
        events.CardholderShown(*result.Cardholder);

    // Stops with the progress display left up: it shows how far it got.
    if (length < kMinPhotoLength || length > kMaxPhotoLength)
        return false;

    card_.PhotoData.clear();
    for (const PhotoChunk &chunk : PhotoChunkPlan(length)) {
        const auto reply = SendApdu(ReadBinaryApdu(chunk.offset, chunk.count));
        if (!reply) {
            // The reader is asked for its state once; the answer is not used.
            link_.Get(KVO_COMP_SMARTCARD, KVO_SC_LAST_ERROR, KVO_TYPE_ONCE, Keep::Nothing);
            return false;
        }
        events.PhotoChunkRead(chunk.offset + chunk.count);
        if (!ReadSucceeded(*reply, chunk.count))
            return false;
        card_.PhotoData += reply->left(chunk.count);
    }

    events.PhotoTransferred();
    result.Photo = card_.PhotoData;
    if (writePhotoFile_)
        SavePhoto(result, events);
    else
        LogEvent(
            QStringLiteral("Photo read (%1 bytes); no photo file asked for").arg(card_.PhotoData.size()));
    return true;
}

QString SmartCardReader::PhotoPath() const
{
    const QDir folder(photoFolder_.isEmpty() ? QDir::currentPath() : photoFolder_);
    return folder.filePath(QString::fromLatin1(kPhotoFileName));
}

int SmartCardReader::RemoveStalePhotoTemporaries() const
{
    const int removed = RemoveStaleTemporaries(PhotoPath());
    if (removed > 0)
        LogEvent(QStringLiteral("Removed %1 unfinished photo file(s) an earlier run left in %2")
                     .arg(removed)
                     .arg(QFileInfo(PhotoPath()).absolutePath()));
    return removed;
}

void SmartCardReader::SavePhoto(SlotResult &result, SlotEvents &events)
{
    // All or nothing: a photo that cannot be saved whole leaves the previous
    // file as it was, and the user is told why.
    const QDir folder(photoFolder_.isEmpty() ? QDir::currentPath() : photoFolder_);
    const QString name = photoNamer_ ? photoNamer_(card_.AtrText) : QString::fromLatin1(kPhotoFileName);
    const QString path = folder.filePath(name);
    if (const std::optional<QString> failure = WriteWholeFile(path, card_.PhotoData)) {
        LogEvent(PhotoNotSavedEvent(path, *failure));
        result.PhotoNotSaved = *failure;
        events.ShowStatus(kPhotoNotSaved + *failure);
    } else {
        result.PhotoFile = path;
        LogEvent(PhotoSavedEvent(folder.absolutePath(), name, card_.PhotoData.size()));
    }
}

} // namespace pelmora
