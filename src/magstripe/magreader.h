#pragma once
// The magnetic-stripe side of the reader: fetching a read (with its one
// re-read), the reader's notifications, the contactless unit's command and
// the writing of three tracks. Requests go out in the reader's order and
// plain results come back; what must reach the screen while an exchange
// runs goes through MagReaderEvents.

#include "device/readeridentity.h"
#include "magstripe/tracks.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace pelmora {

class DeviceLink;

enum class EncodeOutcome {
    NotWritten, // a manual reader cannot write: nothing was sent
    Written,
    Failed,
};

// What a stripe exchange puts on the screen at the moment it happens.
class MagReaderEvents {
public:
    virtual ~MagReaderEvents() = default;
    // A progress message for the status line, shown at once.
    virtual void ShowStatus(const QString &text) = 0;
    // The write has started: the Encode button shows that it is busy.
    virtual void EncodeStarted() {}
    // The write is over (written or failed): the Encode button says how it went.
    virtual void EncodeFinished(EncodeOutcome outcome) { (void)outcome; }
};

// A read result as the reader returned it, and its fields.
struct MagRead {
    QByteArray Reply;
    MagReadResult Result;
};

// Unsolicited data from the reader, by its source.
struct MagNotification {
    QByteArray Data;
};
struct ContactlessNotification {
    QByteArray Data;
};
using ReaderNotification = std::variant<MagNotification, ContactlessNotification>;

// The texts a notification puts on the track lines.
struct NotificationTracks {
    QString Track1, Track2, Track3;
    bool HasTrack3 = false;           // a contactless card has no third track
    std::optional<QByteArray> CardId; // a contactless card's identifier
};
NotificationTracks DecodeNotification(const ReaderNotification &notification);

// The fixed sample tracks the Encode button writes.
struct SampleTracks {
    static const QByteArray Track1, Track2, Track3;
};

// The status message shown while a card is processed.
inline const QString kProcessingMessage = QStringLiteral("  Processing  The  Card ... ");
inline const QString kInsertCardMessage = QStringLiteral("  Please  Insert  A  Card ...");

class MagReader {
public:
    MagReader(DeviceLink &link, const ReaderIdentity &reader) : link_(link), reader_(reader) {}

    // Fetches the read result of the card just read. A motorised reader
    // passes a card that failed to decode over the head once more and the
    // second read is returned. Nothing when a fetch failed.
    std::optional<MagRead> Read(MagReaderEvents &events);

    // One poll of the reader's notifications; nothing when none is waiting.
    std::optional<ReaderNotification> PollNotification();

    // Sends the contactless unit its command (last byte 01 for true, 03 for false).
    void ContactlessCommand(bool flag);

    // Writes three tracks to the card in a motorised reader with an encoder.
    EncodeOutcome Encode(const QByteArray &track1, const QByteArray &track2, const QByteArray &track3,
                         MagReaderEvents &events);

private:
    std::optional<QByteArray> ReRead(const QByteArray &first, MagReaderEvents &events);

    DeviceLink &link_;
    const ReaderIdentity &reader_;
};

} // namespace pelmora
