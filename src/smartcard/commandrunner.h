#pragma once
// The one place that runs the user's commands and scripts against a target
// (the card or a SAM), for the Commands window and `pelmora-cli apdu`
// alike: each step's target preparation, its exchanges with their
// follow-ups, and its verdict. The front ends only print what comes back.
//
// The verdict rule: a step that expects a status word (`=> 61 XX`) passes
// when the command's own status word matches it, or when that of the last
// follow-up does; a step that expects none passes when either is 90 00.

#include "smartcard/apduchannel.h"
#include "smartcard/apduscript.h"

#include <QString>
#include <vector>

namespace pelmora {

// What one step did.
struct StepOutcome {
    // What making the target ready took (a reset step: its activation).
    TargetReady target;
    // The command and its follow-ups; none for a reset, or when the target
    // could not be made ready.
    std::vector<ApduExchange> exchanges;
    bool passed = false;
    // Why it did not pass, as one line: "line 7: expected 90 00, got 6A 82",
    // "line 3: no response (...)", or the target's failure.
    QString failure;
};

// Whether `exchanges` (a command and its follow-ups) meet `expected`, by
// the rule above.
bool StatusMet(const std::vector<ApduExchange> &exchanges, const std::optional<StatusExpectation> &expected);

class CommandRunner {
public:
    explicit CommandRunner(SmartCardReader &reader) : channel_(reader) {}

    // 0: the card, 1..7: SAMs. Another target is activated at its first step.
    void SetTarget(uint8_t slot) { target_ = slot; }
    uint8_t Target() const { return target_; }

    // Makes the target ready: activated at its first use, selected again
    // after the card cycle used the interface, powered up again only when
    // it lost its power. `reset`: activated afresh.
    TargetReady Ready(bool reset = false) { return channel_.Prepare(target_, reset); }

    // Runs one step (an APDU, or a reset). `where` names it in a failure
    // ("line 7", "APDU 2").
    StepOutcome Run(const ScriptStep &step, const QString &where);

    // Powers the target down (the command-line tool, at its end).
    void Finish() { channel_.Deactivate(); }

private:
    ApduChannel channel_;
    uint8_t target_ = 0;
};

} // namespace pelmora
