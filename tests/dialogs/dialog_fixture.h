#pragma once
// Shared ground for the dialog tests: clean globals as after a first run's
// LoadSettings, an empty settings store, a scripted device, and a check of a
// dialog's controls against an expected inventory.

#include "base/globals.h"
#include "device/devicerecord.h"
#include "settings/settings.h"
#include "support/scripted_kvo.h"
#include "support/settings_store.h"

#include <QSettings>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

using namespace pelmora;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        ResetDeviceGlobals();
        ClearSettingsStore();
        LoadSettings(); // the defaults of an empty store
    }

    // Text stored under ("Pelmora", "Settings", key), or "<absent>".
    static QString Stored(const char *key)
    {
        return ReadSetting(QLatin1String(key), QStringLiteral("<absent>"));
    }

    ScriptedKvo kvo;
};

// Everything a dialog can change: the settings globals and the whole store, as "name=value" lines.
QStringList Snapshot();

struct ExpectedControl {
    const char *name;
    const char *frame; // containing frame, empty: the dialog itself
    const char *caption;
    int left, top, width, height; // form units
};

// Each row's control exists under that name, sits in its frame at its
// place and size, and shows its caption.
void ExpectControls(const QWidget *dialog, const std::vector<ExpectedControl> &rows);
