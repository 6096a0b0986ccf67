#pragma once
// The per-user settings store: application "Pelmora", section "Settings",
// every value kept as text.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>
#include <variant>

namespace pelmora {

// One setting: its key in the store, the global that holds it while the
// program runs, and the stored text an absent key stands for.
struct SettingRow {
    const char *key;
    std::variant<QString *, uint8_t *, int32_t *> global;
    const char *fallback;

    // The global's value as the store keeps it.
    QString Text() const;
};

// The eleven settings, DeviceName first.
std::span<const SettingRow> Settings();
// The row of the setting held in `global` (a programming error if none).
const SettingRow &SettingOf(const void *global);

// Every setting as "Key=value", in the order of Settings().
QStringList SettingTexts();
// The event-log lines for what changed between two SettingTexts():
// "Setup changed ContRetry from 0 to 1".
QStringList SettingChanges(const QStringList &before, const QStringList &after);

// Reads all eleven keys into their globals (start-up only).
void LoadSettings();
// Writes the ten keys it owns; DeviceName is written only by the Setup
// dialog, so a name dropped for one run survives in the store.
void SaveSettings();
// Writes one setting's current value now.
void StoreSetting(const SettingRow &row);

// One value written as text under ("Pelmora", "Settings", key).
void WriteSetting(const QString &key, const QString &value);
void WriteSetting(const QString &key, int value);
// The stored text of a key, or `fallback` when the key is absent.
QString ReadSetting(const QString &key, const QString &fallback);

// Stored text as a setting byte: a whole decimal number 0..255 (spaces
// around it allowed), anything else gives `fallback`. The program never
// writes other text, but a hand-edited store may hold it.
int ParseSettingByte(const QString &text, int fallback);

} // namespace pelmora
