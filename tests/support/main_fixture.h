#pragma once
// A main window on a scripted device and a hand-stepped clock, with clean
// globals and an empty settings store. The timers do not run by themselves:
// Tick() runs one Timer1 tick and moves the clock on by 200 ms.

#include "app/frmmain.h"
#include "base/globals.h"
#include "device/devicelink.h"
#include "support/manual_clock.h"
#include "support/scripted_kvo.h"
#include "support/session_state.h"
#include "support/settings_store.h"

#include <gtest/gtest.h>
#include <memory>

using namespace pelmora;

class MainWindowTest : public ::testing::Test {
protected:
    // 10:00:00 in the morning.
    static constexpr int64_t kStartMs = 10 * 3600 * 1000;

    void SetUp() override
    {
        ResetGlobals();
        ClearSettingsStore();
        SetAppClock(&clock);
    }
    void TearDown() override
    {
        form.reset();
        SetAppClock(nullptr);
    }

    // Creates the window and runs its load step.
    frmMain &Load()
    {
        form = std::make_unique<frmMain>(frmMain::Options{.runTimers = false, .library = &kvo});
        form->Form_Load();
        return *form;
    }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            form->Timer1_Timer();
            clock.AdvanceMs(200);
        }
    }

    // Loads, then ticks until the session has opened the device and is
    // waiting for a card (state 3), and forgets the calls made so far.
    frmMain &Connected(const QByteArray &model)
    {
        kvo.model = model;
        kvo.transportStatus = 0;
        Load();
        for (int i = 0; i < 10 && StateOf(form->Session()) != 3; ++i)
            Tick();
        EXPECT_EQ(StateOf(form->Session()), 3);
        kvo.Clear();
        return *form;
    }

    // The window's device link: its request record, handle and last result.
    DeviceLink &Link() { return form->Session().Link(); }

    ManualClock clock{kStartMs};
    ScriptedKvo kvo;
    std::unique_ptr<frmMain> form;
};
