#include "settings/settings.h"

#include "base/globals.h"

#include <QSettings>
#include <QtGlobal>
#include <algorithm>

namespace pelmora {

namespace {

const QString kApplication = QStringLiteral("Pelmora");
const QString kSection = QStringLiteral("Settings");

const SettingRow kSettings[] = {
    {"DeviceName", &DeviceName, "Vantrel_COM1"},
    {"MSRReadDirManual", &MSRReadDirManual, "1"},
    {"ENCCoercivity", &ENCCoercivity, "2"},
    {"SmartCardEnable", &SmartCardEnable, "1"},
    {"PersonalEnabled", &PersonalEnabled, "1"},
    {"PhotoEnabled", &PhotoEnabled, "1"},
    {"ContRetry", &ContRetry, "1"},
    {"LatchEnable", &LatchEnable, "1"},
    {"EjectEnable", &EjectEnable, "1"},
    {"PowerFailDetectEnable", &PowerFailDetectEnable, "1"},
    {"LEDAtExitState", &LEDAtExitState, "0"},
};

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
}

QString Key(const QString &key)
{
    return kSection + '/' + key;
}

// A global's value as the store keeps it.
struct AsText {
    QString operator()(const QString *global) const { return *global; }
    QString operator()(const uint8_t *global) const { return QString::number(*global); }
    QString operator()(const int32_t *global) const { return QString::number(*global); }
};

// Puts stored text into a setting's global.
struct Assign {
    QString text;
    int fallback;
    void operator()(QString *global) const { *global = text; }
    void operator()(uint8_t *global) const
    {
        *global = static_cast<uint8_t>(ParseSettingByte(text, fallback));
    }
    void operator()(int32_t *global) const { *global = ParseSettingByte(text, fallback); }
};

} // namespace

QString SettingRow::Text() const
{
    return std::visit(AsText{}, global);
}

std::span<const SettingRow> Settings()
{
    return kSettings;
}

const SettingRow &SettingOf(const void *global)
{
    for (const SettingRow &row : kSettings)
        if (std::visit([global](auto *value) { return static_cast<const void *>(value) == global; },
                       row.global))
            return row;
    qFatal("no setting is held there");
}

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

void StoreSetting(const SettingRow &row)
{
    WriteSetting(QLatin1String(row.key), row.Text());
}

void LoadSettings()
{
    for (const SettingRow &row : kSettings) {
        const QString fallback = QLatin1String(row.fallback);
        std::visit(Assign{ReadSetting(QLatin1String(row.key), fallback), fallback.toInt()}, row.global);
    }
}

void SaveSettings()
{
    QSettings store = Store();
    for (const SettingRow &row : kSettings)
        if (!std::holds_alternative<QString *>(row.global))
            store.setValue(Key(QLatin1String(row.key)), row.Text());
    store.sync();
}

QStringList SettingTexts()
{
    QStringList texts;
    for (const SettingRow &row : Settings())
        texts << QString::fromLatin1(row.key) + u'=' + row.Text();
    return texts;
}

QStringList SettingChanges(const QStringList &before, const QStringList &after)
{
    QStringList lines;
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (before[i] == after[i])
            continue;
        const qsizetype split = after[i].indexOf(u'=');
        lines << QStringLiteral("Setup changed %1 from \"%2\" to \"%3\"")
                     .arg(after[i].left(split), before[i].mid(before[i].indexOf(u'=') + 1),
                          after[i].mid(split + 1));
    }
    return lines;
}

} // namespace pelmora
