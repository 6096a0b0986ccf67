#include "dialog_fixture.h"

using namespace pelmora;

QStringList Snapshot()
{
    QStringList out = {
        "DeviceName=" + DeviceName,
        QStringLiteral("MSRReadDirManual=%1").arg(MSRReadDirManual),
        QStringLiteral("ENCCoercivity=%1").arg(ENCCoercivity),
        QStringLiteral("SmartCardEnable=%1").arg(SmartCardEnable),
        QStringLiteral("PersonalEnabled=%1").arg(PersonalEnabled),
        QStringLiteral("PhotoEnabled=%1").arg(PhotoEnabled),
        QStringLiteral("ContRetry=%1").arg(ContRetry),
        QStringLiteral("LatchEnable=%1").arg(LatchEnable),
        QStringLiteral("EjectEnable=%1").arg(EjectEnable),
        QStringLiteral("PowerFailDetectEnable=%1").arg(PowerFailDetectEnable),
        QStringLiteral("LEDAtExitState=%1").arg(LEDAtExitState),
    };
    const QSettings store = ProgramStore();
    for (const QString &key : store.allKeys())
        out << "store:" + key + '=' + store.value(key).toString();
    return out;
}
