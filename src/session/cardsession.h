#pragma once
// The card-session states: connecting to the reader and the card cycle.
// Each state procedure is one step, run by the main window's Timer1 tick.

#include <QByteArray>
#include <cstdint>

class frmMain;

// Transport status bits (low byte of transport property 0).
enum TransportBit : int {
    kCardPresent = 0x01, // manual: in the slot; motorised: anywhere in the reader
    kCardSeated = 0x02,  // manual: fully inserted; motorised: inside the reader
    kCardTakenIn = 0x04, // motorised: taken in by the transport
};

// Row of the model table for a model string.
struct ModelRow {
    bool known = false;  // one of the table's models
    bool manual = true;  // manual transport (also for unknown models)
    uint8_t index = 0;   // ModelIndex of a known model
};
ModelRow LookUpModel(const QByteArray &model);

class CardSession {
public:
    explicit CardSession(frmMain &form) : f_(form) {}

    void ConnectState();
    void OpenDeviceState();
    void WaitCardInsertedState();
    void ReadCardState();
    void ProcessCardState();
    void WaitCardRemovedState();
    void WaitCardUnseatedState();

    // Ejects (motorised) or releases (manual) the card; next state 6 or 7.
    void RemoveCard();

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

    frmMain &f_;
};
