#pragma once
// Shared ground for the dialog tests: clean globals as after a first run's
// LoadSettings, an empty settings store, a scripted device, and the checks
// of a window's controls.

#include "base/globals.h"
#include "device/devicelink.h"
#include "layout/formchecks.h"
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
        ClearSettingsStore();
        LoadSettings(); // the defaults of an empty store
    }

    // Text stored under ("Pelmora", "Settings", key), or "<absent>".
    static QString Stored(const char *key)
    {
        return ReadSetting(QLatin1String(key), QStringLiteral("<absent>"));
    }

    ScriptedKvo kvo;
    // The link the Setup dialog lists the instances through.
    DeviceLink link{&kvo};
};

// Everything a dialog can change: the settings globals and the whole store, as "name=value" lines.
QStringList Snapshot();
