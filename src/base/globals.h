#pragma once
// The program's globals: they live for the whole run and are shared by the
// main window, the card session, the subsystems and the dialogs. The device
// request record and its result live with the device layer.

#include <QString>
#include <cstdint>

namespace pelmora {

// The steps of the card session, by the value SessionState holds.
enum class SessionStep : int16_t {
    ConnectState = 1,
    OpenDeviceState = 2,
    WaitCardInsertedState = 3,
    ReadCardState = 4,
    ProcessCardState = 5,
    WaitCardRemovedState = 6,
    WaitCardUnseatedState = 7,
};

// --- reader identification (set by the connection step) ---
extern QString DeviceModel;      // "None" until read
extern QString DeviceSoftwareId; // "None" until read
extern bool ManualReader;        // push-in / pull-out transport
extern uint8_t ModelIndex;       // row of the model table, 0 before a match

// --- card session ---
extern int16_t SessionState; // a SessionStep, changed through SetState

// --- settings (stored under their own names) ---
extern QString DeviceName;
extern uint8_t MSRReadDirManual; // 0 Forward, 1 Reverse, 2 Both
extern uint8_t ENCCoercivity;    // 0 Low, 1 High, 2 Auto
extern uint8_t SmartCardEnable;
extern uint8_t PersonalEnabled;
extern uint8_t PhotoEnabled;
extern uint8_t ContRetry; // exactly 1: retry a failed open silently
extern uint8_t LatchEnable;
extern uint8_t EjectEnable;
extern uint8_t PowerFailDetectEnable;
extern int32_t LEDAtExitState; // 0 off, 1 red, 2 green

// Set by the Setup dialog's Exit button; never stored.
extern bool ExitRequested;

// The folder the cardholder's photo file is written to; empty: the
// current folder. Chosen on the command line, never stored.
extern QString PhotoFolder;

// Puts these globals back to their value before the program loads (a fresh
// run in one process, as the tests need).
void ResetGlobals();

} // namespace pelmora
