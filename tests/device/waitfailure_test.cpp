// A library that fails every wait the same way (an event it cannot deliver
// stays queued in front of all the others): the event log says so once,
// not at every poll, and says it again once waits have come through.

#include "base/eventlog.h"
#include "device/devicelink.h"
#include "device/devicerecord.h"
#include "kvo/contract.h"
#include "support/scripted_kvo.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

int Logged(const QString &text)
{
    int n = 0;
    for (const QString &line : Log().Lines())
        n += line.contains(text) ? 1 : 0;
    return n;
}

TEST(WaitFailures, AFailureEveryWaitRepeatsIsLoggedOnce)
{
    Log().Clear();
    ScriptedKvo kvo;
    DeviceLink link(&kvo);
    link.PrepareRecord();
    const QString tooSmall = QStringLiteral("-> KVO_ERR_BUFFER_TOO_SMALL (122)");
    const auto failEveryWait = [&](int times) {
        kvo.On(
            "Wait", -1, -1, [](DeviceRecord &) { return int32_t(KVO_ERR_BUFFER_TOO_SMALL); }, times);
    };

    failEveryWait(12);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing).result, KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(link.Wait(KVO_WAIT_POLL, 5000, Keep::Nothing).result, KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(link.Wait(KVO_WAIT_COMPLETION, 1).result, KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(Logged(tooSmall), 1);

    // Another failure is news; so is the same one after a wait that came
    // through (here: nothing to report).
    kvo.On(
        "Wait", -1, -1, [](DeviceRecord &) { return int32_t(KVO_ERR_NOT_RESPONDING); }, 2);
    link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    EXPECT_EQ(Logged(QStringLiteral("-> KVO_ERR_NOT_RESPONDING (121)")), 1);
    EXPECT_EQ(link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing).result, KVO_ERR_NO_EVENT);
    failEveryWait(2);
    link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    link.Wait(KVO_WAIT_POLL, 0, Keep::Nothing);
    EXPECT_EQ(Logged(tooSmall), 2);
}

} // namespace
