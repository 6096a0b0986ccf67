#include "base/globals.h"

namespace pelmora {

QString DeviceModel;
QString DeviceSoftwareId;
bool ManualReader = false;
uint8_t ModelIndex = 0;

int16_t SessionState = 0;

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

bool ExitRequested = false;
QString PhotoFolder;

void ResetGlobals()
{
    DeviceModel.clear();
    DeviceSoftwareId.clear();
    ManualReader = false;
    ModelIndex = 0;
    SessionState = 0;
    DeviceName.clear();
    MSRReadDirManual = ENCCoercivity = SmartCardEnable = PersonalEnabled = PhotoEnabled = 0;
    ContRetry = LatchEnable = EjectEnable = PowerFailDetectEnable = 0;
    LEDAtExitState = 0;
    ExitRequested = false;
    PhotoFolder.clear();
}

} // namespace pelmora
