#include "base/globals.h"

namespace pelmora {

QString DeviceName;
uint8_t MSRReadDirManual = 0;
uint8_t ENCCoercivity = 0;
uint8_t SmartCardEnable = 0;
uint8_t PersonalEnabled = 0;
uint8_t PhotoEnabled = 0;
uint8_t ContRetry = 0;
uint8_t LatchEnable = 0;
uint8_t EjectEnable = 0;
uint8_t PowerFailDetectEnable = 0;
int32_t LEDAtExitState = 0;

void ResetGlobals()
{
    DeviceName.clear();
    MSRReadDirManual = ENCCoercivity = SmartCardEnable = PersonalEnabled = PhotoEnabled = 0;
    ContRetry = LatchEnable = EjectEnable = PowerFailDetectEnable = 0;
    LEDAtExitState = 0;
}

} // namespace pelmora
