#pragma once
// The per-user settings store: application "Pelmora", section "Settings",
// every value kept as text.

#include <QString>

// Reads all eleven keys into their globals (start-up only).
void LoadSettings();
// Writes the ten keys it owns; DeviceName is written only by the Setup
// dialog, so a name dropped for one run survives in the store.
void SaveSettings();

// One value written as text under ("Pelmora", "Settings", key).
void WriteSetting(const QString &key, const QString &value);
void WriteSetting(const QString &key, int value);
// The stored text of a key, or `fallback` when the key is absent.
QString ReadSetting(const QString &key, const QString &fallback);

// Stored text as a setting byte: a whole decimal number 0..255 (spaces
// around it allowed), anything else gives `fallback`. The program never
// writes other text, but a hand-edited store may hold it.
int ParseSettingByte(const QString &text, int fallback);
