#pragma once
// The smart-card side of the reader: the one exchange routine, a slot's
// selection, activation and deactivation, the reader's ATR record, data
// rate and protocol, and the cardholder's record and photo. Requests go
// out in the reader's order and a SlotResult comes back; what the window
// must show while the exchange runs is told to SlotEvents at that moment.

#include "smartcard/atrtext.h"
#include "smartcard/cardholder.h"
#include "smartcard/scevents.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora {

class DeviceLink;
struct SlotResult;

// The moments of a slot's processing at which the screen must show how far
// it got, each between two requests. What was read comes with them in the
// SlotResult as it stands at that moment.
class SlotEvents {
public:
    virtual ~SlotEvents() = default;
    // Processing of `slot` begins: its captions, the cardholder panel hidden.
    virtual void SlotStarted(uint8_t slot) { (void)slot; }
    // The activation is over: result.Atr is the ATR, or none when the slot
    // could not be activated.
    virtual void SlotActivated(const SlotResult &result) { (void)result; }
    // The reader's ATR parameters, data rate and protocol have been asked
    // for: what answered is in result.AtrFields, DataRate and Protocol.
    virtual void AtrDetailsRead(const SlotResult &result) { (void)result; }
    // The cardholder's name and third field are shown now.
    virtual void CardholderShown(const PersonalFields &fields) { (void)fields; }
    // The photo transfer begins: `length` bytes announced.
    virtual void PhotoStarted(int length) { (void)length; }
    // One chunk of the photo arrived: `received` is how far the file has been read.
    virtual void PhotoChunkRead(int received) { (void)received; }
    // The whole photo arrived: the transfer's progress display goes.
    virtual void PhotoTransferred() {}
    // A progress message for the status line, shown at once.
    virtual void ShowStatus(const QString &text) { (void)text; }
    // The slot is done with (deactivated, when it was selected); the photo,
    // when one arrived, is shown now.
    virtual void SlotFinished(const SlotResult &result) { (void)result; }
};

// Everything one slot gave.
struct SlotResult {
    uint8_t Slot = 0;
    bool Selected = false;
    std::optional<QByteArray> Atr;    // the activation's reply
    QByteArray AtrRecord;             // the reader's ATR parameter record, empty when not read
    std::optional<AtrGrid> AtrFields; // decoded from the record
    std::optional<QString> DataRate;  // "9600 bits/sec"
    std::optional<QString> Protocol;  // "Using IS0 7816 T=0 Protocol"
    std::optional<PersonalFields> Cardholder;
    std::optional<QByteArray> Photo;      // the whole photo, when it arrived
    QString PhotoFile;                    // the file written, empty when none
    std::optional<QString> PhotoNotSaved; // why the photo file was not written

    bool Activated() const { return Atr.has_value(); }
};

// The data of the last card, kept until the next card arrives.
struct LastCardData {
    QByteArray AtrText;
    int16_t AtrLength = 0;
    QByteArray AtrParams; // the reader's ATR parameter record as last read
    QByteArray PhotoData;
    QByteArray PersonalRecord; // fixed length, kPersonalRecordBytes
};

class SmartCardReader {
public:
    // The photo file, in the photo folder.
    static constexpr const char *kPhotoFileName = "timage1.jpg";
    // The status message when the photo file could not be written, before
    // the system's reason.
    static inline const QString kPhotoNotSaved = QStringLiteral("  Photo  Not  Saved:  ");

    // `photoFolder`: where the photo file goes; empty: the current folder.
    explicit SmartCardReader(DeviceLink &link, QString photoFolder = QString())
        : link_(link), photoFolder_(std::move(photoFolder))
    {
    }

    DeviceLink &Link() { return link_; }

    // Whether a whole photo is also written to the photo file (the default);
    // without it the photo still comes back in the SlotResult.
    void SetPhotoFileWritten(bool written) { writePhotoFile_ = written; }
    // Names each card's photo file (given the card's ATR) in place of
    // kPhotoFileName; none: the one name for every card.
    void SetPhotoFileNamer(std::function<QString(const QByteArray &atr)> namer)
    {
        photoNamer_ = std::move(namer);
    }

    // Selects, activates, reads and deactivates one slot (0: the card in
    // the reader, 1..7: the SAM sockets).
    SlotResult ProcessSlot(uint8_t slot, SlotEvents &events);

    // One command to the smart-card interface; the reply when it completed.
    std::optional<QByteArray> SendSCCommand(int32_t function, int32_t length, const QByteArray &data);
    // An APDU exchanged with the selected, activated slot.
    std::optional<QByteArray> SendApdu(const QByteArray &apdu);
    // Why the last exchange failed, for the event log.
    const ScFailure &LastFailure() const { return failure_; }

    // How many slots have been processed this run: a slot activated before
    // the count moved may have been deactivated since.
    uint64_t SlotsProcessed() const { return slotsProcessed_; }

    // Removes the photo file's temporaries that an earlier run, killed in
    // the middle of a write, left in the photo folder; how many went.
    int RemoveStalePhotoTemporaries() const;

    // Forgets the previous card's data when a new card arrives (the display
    // is blanked then too).
    void ForgetCard();
    // The smart-card display was blanked: the protocols line shows nothing.
    void DisplayCleared() { protocolsShown_.clear(); }
    const LastCardData &Card() const { return card_; }
    LastCardData &Card() { return card_; }

private:
    void ReadAtrDetails(SlotResult &result, SlotEvents &events);
    void ReadCardholderData(SlotResult &result, SlotEvents &events);
    // The photo half of ReadCardholderData; false when it stopped.
    bool ReadPhoto(SlotResult &result, SlotEvents &events);
    void SavePhoto(SlotResult &result, SlotEvents &events);
    QString PhotoPath() const;

    DeviceLink &link_;
    QString photoFolder_;
    LastCardData card_;
    ScFailure failure_;
    uint64_t slotsProcessed_ = 0;
    // What the protocols line shows: a card with T=1 alone extends it.
    QString protocolsShown_;
    bool writePhotoFile_ = true;
    std::function<QString(const QByteArray &atr)> photoNamer_;
};

} // namespace pelmora
