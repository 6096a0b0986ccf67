#pragma once
// The card-session states: connecting to the reader and the card cycle.
// Each state procedure is one step, run by the main window's Timer1 tick.
// The session owns its flags and the device's open and close.

#include "device/devicelink.h"
#include "device/readeridentity.h"
#include "magstripe/magreader.h"
#include "session/sessionhost.h"
#include "session/sessionstate.h"
#include "smartcard/smartcardreader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace pelmora {

// Rows of the model table the program treats apart.
constexpr uint8_t kTolvaneM1Index = 1; // a latch and a contactless unit
constexpr uint8_t kTolvaneM4Index = 4; // an encoder
constexpr uint8_t kOstrelPxIndex = 5;  // no eject; any card counts as present

// Row of the model table for a model string.
struct ModelRow {
    bool known = false; // one of the table's models
    bool manual = true; // manual transport (also for unknown models)
    uint8_t index = 0;  // ModelIndex of a known model
};
ModelRow LookUpModel(const QByteArray &model);

// The session's own flags.
struct SessionFlags {
    bool StateEntered = false; // the state's first step is still to come
    bool ReadPending = false;  // a card was accepted and its stripe not yet shown
    bool DeviceFound = false;  // DeviceName is worth opening
    bool DeviceOpen = false;   // DeviceHandle is ours
    QString ConnectMessage;    // why the device was not found
    QString NotListedWhy;      // the event log's reasons for a name not listed
};

class CardSession {
public:
    // `photoFolder`: where the cardholder's photo file goes; empty: the
    // current folder. `library`: the device library the session's link
    // goes through (the tests' scripted device); none: the linked one.
    explicit CardSession(SessionHost &host, QString photoFolder = QString(), KvoLibrary *library = nullptr)
        : host_(host), link_(library), mag_(link_, reader_), sc_(link_, std::move(photoFolder))
    {
    }

    SessionFlags &Flags() { return flags_; }
    // The step the next tick runs (none before start-up).
    SessionStep State() const { return state_; }
    // The attached reader as the connection step found it.
    const ReaderIdentity &Reader() const { return reader_; }
    // The link to the device the session opens; whoever shares the reader
    // with the session (the Setup dialog, the Commands window) uses it too.
    DeviceLink &Link() { return link_; }
    // The two sides of the reader the card cycle uses.
    MagReader &Mag() { return mag_; }
    SmartCardReader &SmartCard() { return sc_; }

    // Start-up: first state, a fresh request record, and the enumeration
    // that looks for DeviceName.
    void Start();
    void SetState(SessionStep state);
    // Runs the step of the current SessionState (none for other values).
    void RunStep();

    void ConnectState();
    void OpenDeviceState();
    void WaitCardInsertedState();
    void ReadCardState();
    void ProcessCardState();
    void WaitCardRemovedState();
    void WaitCardUnseatedState();

    // Ejects (motorised) or releases (manual) the card; next state 6 or 7.
    void RemoveCard();
    // Fetches the stripe's read result and shows it.
    void ReadStripe();
    // Processes one slot and shows it as it goes (0: the card, 1..7: SAMs).
    SlotResult ProcessSlot(uint8_t slot);
    // Writes three tracks to the card; once written (or failed), the card
    // must be taken out.
    EncodeOutcome Encode(const QByteArray &track1, const QByteArray &track2, const QByteArray &track3);
    // The Setup dialog chose another device: the open one is closed and
    // the new name is tried without enumerating again.
    void DeviceNameChanged();
    // Shut-down: indicator in its exit colour, transport property 3 off on
    // a motorised reader, device closed.
    void Shutdown();

    // The result of the last failed open, until an open succeeds; 0: none failed.
    int32_t OpenFailure() const { return openFailure_; }

    int32_t ReadStartTime = 0; // rounded seconds of the day ReadCardState began

private:
    void AcceptCard();
    // Reads the transport status into `status`; false (after SetState(1))
    // when the reader did not answer.
    bool ReadTransportStatus(int &status);
    bool CardPresent(int status) const;
    void TransportProperty3Off();
    void TransportProperty3On();
    DeviceReply MagPrepare();
    void TransportCall(int32_t function);
    // Posts the state's status message once, on its first step.
    bool Enter(const char *message);
    // Closes the device if it is open, without storing the result.
    void CloseDevice();
    void LogOpenFailure(int32_t result);
    // The reader has been seen empty: "Card removed" if a card was there.
    void CardGoneFromReader();
    // The card at hand is done with: its results go to the host.
    void FinishCard();

    SessionHost &host_;
    DeviceLink link_;
    ReaderIdentity reader_;
    MagReader mag_;
    SmartCardReader sc_;
    SessionFlags flags_;
    SessionStep state_ = SessionStep::None;
    int opens_ = 0;           // successful opens this run
    int32_t openFailure_ = 0; // result of the last failed open, until one succeeds
    // The first transport status after an open is still to come: a card in
    // it was in the reader before the session began.
    bool firstStatusAfterOpen_ = false;
    // A card has been seen in the reader since it was last seen empty (or
    // opened): only such a card is logged as ejected, released or removed.
    bool cardThere_ = false;
    // The eject or release line of a RemoveCard that knew of no card; the
    // next status read logs it if it shows one, else drops it.
    QString unsaidRemoval_;
    // The card at hand, from its arrival to the end of its cycle.
    std::optional<CardResults> card_;
    bool cardProcessed_ = false; // it has been through ProcessCardState
    // The open reader has a magnetic head (a PC/SC reader has none, so no
    // read comes as a card is pulled out).
    bool magneticHead_ = true;
};

} // namespace pelmora
