#include "cli/sessionloop.h"

#include "base/clock.h"
#include "base/globals.h"
#include "cli/cli.h"
#include "device/kvo.h"
#include "device/pcscreaders.h"
#include "device/resultname.h"
#include "magstripe/magevents.h"

#include <algorithm>
#include <ctime>

namespace pelmora::cli {

namespace {

// The window's Timer1 and Timer2 intervals.
constexpr int64_t kStepMs = 200;
constexpr int64_t kPollMs = 250;

// Sleeps up to `ms`; a stop signal cuts it short.
void Nap(int64_t ms)
{
    if (ms <= 0)
        return;
    const timespec span{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    ::nanosleep(&span, nullptr);
}

} // namespace

QString StuckText(CardSession &session)
{
    if (!session.Flags().DeviceOpen)
        return QStringLiteral("the device %1 could not be opened").arg(DeviceName);
    switch (session.State()) {
    case SessionStep::WaitCardInsertedState: return QStringLiteral("no card was inserted");
    case SessionStep::ReadCardState: return QStringLiteral("the card was not taken in");
    case SessionStep::WaitCardRemovedState:
    case SessionStep::WaitCardUnseatedState: return QStringLiteral("the card was not removed");
    default: return QStringLiteral("the device did not get ready");
    }
}

void AnswerTap(CardSession &session, const ReaderNotification &notification)
{
    if (std::holds_alternative<ContactlessNotification>(notification) &&
        DecodeNotification(notification).CardId)
        session.Mag().ContactlessCommand(true);
}

std::optional<int> StartSession(CardSession &session)
{
    session.Start();
    if (session.Flags().DeviceFound)
        return std::nullopt;
    // Why the instance is missing, in the words apdu and the event log use.
    const SessionFlags &flags = session.Flags();
    return Failure(flags.NotListedWhy.isEmpty() ? flags.ConnectMessage : flags.NotListedWhy);
}

LoopOutcome RunSessionLoop(CardSession &session, int64_t timeoutMs, const LoopHooks &hooks)
{
    Clock &clock = AppClock();
    const int64_t deadline = clock.NowMs() + timeoutMs;
    int64_t nextStep = clock.NowMs();
    int64_t nextPoll = nextStep + kPollMs;
    LoopOutcome outcome;
    for (;;) {
        if (StopRequested()) {
            outcome.end = LoopEnd::Stopped;
            break;
        }
        int64_t now = clock.NowMs();
        if (now >= deadline) {
            outcome.stuck = StuckText(session);
            break;
        }
        if (now >= nextStep) {
            const SessionStep state = session.State();
            const QString device = DeviceName;
            session.RunStep();
            if (state == SessionStep::OpenDeviceState && !session.Flags().DeviceOpen &&
                session.OpenFailure() != 0) {
                outcome.end = LoopEnd::NotOpened;
                outcome.stuck = OpenFailureText(device, session.OpenFailure(), LibraryConfigOrigin(),
                                                DeviceChooser::DeviceOption);
                break;
            }
            if (hooks.afterStep && hooks.afterStep(state)) {
                outcome.end = LoopEnd::Done;
                break;
            }
            // Steps never overlap: the next one is due after this one ended.
            now = clock.NowMs();
            nextStep = now + kStepMs;
        }
        if (now >= nextPoll) {
            if (hooks.notification && session.Flags().DeviceOpen)
                if (const std::optional<ReaderNotification> n = session.Mag().PollNotification())
                    hooks.notification(*n);
            // A poll that fell behind a long step is not made up for.
            nextPoll += kPollMs;
            if (nextPoll <= now)
                nextPoll = now + kPollMs;
        }
        const int64_t wake = std::min({nextStep, hooks.notification ? nextPoll : nextStep, deadline});
        Nap(wake - clock.NowMs());
    }
    session.Shutdown();
    return outcome;
}

} // namespace pelmora::cli
