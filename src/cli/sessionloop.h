#pragma once
// The card session without a window, for read, watch and encode: a host
// that shows nothing, and the two timers of the window as one loop on the
// real clock (a session step 200 ms after the previous one ended, a
// notification poll every 250 ms while the device is open).

#include "magstripe/magreader.h"
#include "session/cardsession.h"
#include "session/sessionhost.h"
#include "smartcard/smartcardreader.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora::cli {

// A host with no screen: every display call is dropped, and the Setup
// dialog never opens (the session then retries the open on every tick).
class QuietHost : public SessionHost, public MagReaderEvents, public SlotEvents {
public:
    void ShowStatus(const QString &) override {}
    void SetPanelText(int, const QString &) override {}
    void RepaintStatusBar() override {}
    bool ShowSetupDialog() override { return false; }
    DeviceChooser Chooser() const override { return DeviceChooser::DeviceOption; }
    MagReaderEvents &StripeEvents() override { return *this; }
    SlotEvents &SlotDisplay() override { return *this; }
    void ClearStripeData() override {}
    void ClearSlotData() override {}
    void ShowStripeRead(const MagRead &) override {}
    void ShowModelButtons(const ModelRow &) override {}
    void CardGone() override {}
};

// How the loop ended, and at a time-out why the session got no further
// (NotOpened: why the device could not be opened).
enum class LoopEnd { Done, Stopped, TimedOut, NotOpened };
struct LoopOutcome {
    LoopEnd end = LoopEnd::TimedOut;
    QString stuck;
};

struct LoopHooks {
    // After each session step, given the state the step ran in: true ends
    // the loop (Done).
    std::function<bool(SessionStep stepState)> afterStep;
    // Each notification polled; none: no polling.
    std::function<void(const ReaderNotification &)> notification;
};

// Why the session got no further: "no card was inserted", ...
QString StuckText(CardSession &session);

// What the window does once a tapped card's identifier box is answered:
// the contactless unit gets its command, so the reader (and the virtual
// reader's hand with its deck) goes on. A host without a box answers at once.
void AnswerTap(CardSession &session, const ReaderNotification &notification);

// Starts `session` (the enumeration that looks for DeviceName); an exit
// code, after the one line that says why on stderr, when the device is not
// listed.
std::optional<int> StartSession(CardSession &session);

// Runs the session until a hook ends it, SIGINT or SIGTERM (Stopped),
// `timeoutMs` have passed (TimedOut), or the device could not be opened
// (NotOpened: a command line does not wait for a reader to come back). The session is shut down at the end
// as the window does it.
LoopOutcome RunSessionLoop(CardSession &session, int64_t timeoutMs, const LoopHooks &hooks);

} // namespace pelmora::cli
