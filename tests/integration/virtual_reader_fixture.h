#pragma once
// The program's main window on the linked virtual reader, loaded with a
// configuration of the test's own, on a hand-stepped clock, in a temporary
// current folder (where the photo file lands).

#include "app/frmmain.h"
#include "base/globals.h"
#include "device/devicerecord.h"
#include "kvo/kvoapi.h"
#include "settings/settings.h"
#include "support/current_folder.h"
#include "support/main_fixture.h"
#include "support/manual_clock.h"
#include "support/session_state.h"

#include <memory>

using namespace pelmora;

class VirtualReaderTest : public ::testing::Test {
protected:
    explicit VirtualReaderTest(const char *config) : config_(config) {}

    void SetUp() override
    {
        ResetGlobals();
        ClearSettingsStore();
        SetAppClock(&clock);
        ASSERT_EQ(KvoLoadConfigText(config_), 0);
    }
    void TearDown() override
    {
        form.reset();
        KvoReloadConfig(nullptr);
        SetAppClock(nullptr);
    }

    // Loads the window on `instance` (settings written before this apply).
    void Start(const char *instance)
    {
        WriteSetting(QStringLiteral("DeviceName"), QString::fromLatin1(instance));
        form = std::make_unique<frmMain>(frmMain::Options{false});
        form->Form_Load();
        ASSERT_TRUE(form->Session().Flags().DeviceFound);
    }

    // One Timer1 tick, then 200 ms on.
    void Tick()
    {
        form->Timer1_Timer();
        clock.AdvanceMs(200);
    }

    // Ticks until a card has been processed and the session has moved on
    // to `after`; false when that does not happen within `maxSeconds`.
    bool RunUntilProcessed(int16_t after, int maxSeconds = 30)
    {
        bool processing = false;
        for (int i = 0; i < maxSeconds * 5; ++i) {
            Tick();
            processing = processing || StateOf(form->Session()) == 5;
            if (processing && StateOf(form->Session()) == after)
                return true;
        }
        return false;
    }

    ManualClock clock{10 * 3600 * 1000};
    std::unique_ptr<frmMain> form;

private:
    const char *config_;
    TemporaryCurrentFolder folder_;
};
