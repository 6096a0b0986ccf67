#pragma once
// The card-session states: connecting to the reader and the card cycle.
// Each state procedure is one step, run by the main window's Timer1 tick.
// The session owns its flags and the device's open and close.

#include "base/globals.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class QPushButton;

namespace pelmora {

class MagStripe;
class SessionHost;
class SmartCard;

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
};

// The buttons the connection step shows or hides by model.
struct SessionWidgets {
    QPushButton *btnEncode = nullptr;
    QPushButton *btnEject = nullptr;
};

class CardSession {
public:
    CardSession(SessionHost &host, SessionWidgets widgets, MagStripe &mag, SmartCard &sc)
        : host_(host), w_(widgets), mag_(mag), sc_(sc)
    {
    }

    SessionFlags &Flags() { return flags_; }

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
    // The Setup dialog chose another device: the open one is closed and
    // the new name is tried without enumerating again.
    void DeviceNameChanged();
    // Shut-down: indicator in its exit colour, transport property 3 off on
    // a motorised reader, device closed.
    void Shutdown();

    int32_t ReadStartTime = 0; // rounded seconds of the day ReadCardState began

private:
    void AcceptCard();
    // Reads the transport status into `status`; false (after SetState(1))
    // when the reader did not answer.
    bool ReadTransportStatus(int &status);
    bool CardPresent(int status) const;
    void TransportProperty3Off();
    void TransportProperty3On();
    void MagPrepare();
    void TransportCall(int32_t function);
    // Posts the state's status message once, on its first step.
    bool Enter(const char *message);
    // Closes the device if it is open, without storing the result.
    void CloseDevice();
    void LogOpenFailure(int32_t result);

    SessionHost &host_;
    SessionWidgets w_;
    MagStripe &mag_;
    SmartCard &sc_;
    SessionFlags flags_;
    int opens_ = 0;           // successful opens this run
    int32_t openFailure_ = 0; // result of the last failed open, until one succeeds
};

} // namespace pelmora
