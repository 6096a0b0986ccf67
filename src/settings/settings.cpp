#include "settings/settings.h"

#include "app/globals.h"

#include <QSettings>

namespace {

const QString kApplication = QStringLiteral("Pelmora");
const QString kSection = QStringLiteral("Settings");

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
}

QString Key(const QString &key)
{
    return kSection + '/' + key;
}

uint8_t LoadByte(const QString &key, int fallback)
{
    return static_cast<uint8_t>(ParseSettingByte(ReadSetting(key, QString::number(fallback)), fallback));
}

} // namespace

int ParseSettingByte(const QString &text, int fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3)
        return fallback;
    for (QChar c : t)
        if (c < '0' || c > '9')
            return fallback;
    const int v = t.toInt();
    return v <= 255 ? v : fallback;
}

QString ReadSetting(const QString &key, const QString &fallback)
{
    const QVariant v = Store().value(Key(key));
    if (!v.isValid())
        return fallback;
    // A value written by hand as a list or a number still reads as text.
    return v.toString();
}

void WriteSetting(const QString &key, const QString &value)
{
    QSettings store = Store();
    store.setValue(Key(key), value);
    store.sync();
}

void WriteSetting(const QString &key, int value)
{
    WriteSetting(key, QString::number(value));
}

void LoadSettings()
{
    DeviceName = ReadSetting(QStringLiteral("DeviceName"), QStringLiteral("Vantrel_COM1"));
    MSRReadDirManual = LoadByte(QStringLiteral("MSRReadDirManual"), 1);
    ENCCoercivity = LoadByte(QStringLiteral("ENCCoercivity"), 2);
    SmartCardEnable = LoadByte(QStringLiteral("SmartCardEnable"), 1);
    PersonalEnabled = LoadByte(QStringLiteral("PersonalEnabled"), 1);
    PhotoEnabled = LoadByte(QStringLiteral("PhotoEnabled"), 1);
    ContRetry = LoadByte(QStringLiteral("ContRetry"), 1);
    LatchEnable = LoadByte(QStringLiteral("LatchEnable"), 1);
    EjectEnable = LoadByte(QStringLiteral("EjectEnable"), 1);
    PowerFailDetectEnable = LoadByte(QStringLiteral("PowerFailDetectEnable"), 1);
    LEDAtExitState = LoadByte(QStringLiteral("LEDAtExitState"), 0);
}

void SaveSettings()
{
    QSettings store = Store();
    const auto put = [&store](const char *key, int value) {
        store.setValue(Key(QLatin1String(key)), QString::number(value));
    };
    put("MSRReadDirManual", MSRReadDirManual);
    put("ENCCoercivity", ENCCoercivity);
    put("SmartCardEnable", SmartCardEnable);
    put("PersonalEnabled", PersonalEnabled);
    put("PhotoEnabled", PhotoEnabled);
    put("ContRetry", ContRetry);
    put("LatchEnable", LatchEnable);
    put("EjectEnable", EjectEnable);
    put("PowerFailDetectEnable", PowerFailDetectEnable);
    put("LEDAtExitState", LEDAtExitState);
    store.sync();
}
