#pragma once
// The program's settings store as the tests see it (their private one, set
// up by the test main).

#include <QSettings>
#include <QString>

inline QSettings ProgramStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pelmora"),
                     QStringLiteral("Pelmora"));
}

// Empties the store.
inline void ClearSettingsStore()
{
    QSettings s = ProgramStore();
    s.clear();
    s.sync();
}

// Text stored under ("Pelmora", "Settings", key), or "<absent>".
inline QString StoredSetting(const QString &key)
{
    return ProgramStore().value(QStringLiteral("Settings/") + key, QStringLiteral("<absent>")).toString();
}
