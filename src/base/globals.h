#pragma once
// The persisted settings, each named after its stored key: loaded at start,
// changed by the Setup dialog, saved at exit. The device request record and
// its result live with the device layer.

#include <QString>
#include <cstdint>

namespace pelmora {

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

// Puts these globals back to their value before the program loads (a fresh
// run in one process, as the tests need).
void ResetGlobals();

} // namespace pelmora
