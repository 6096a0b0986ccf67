#include "smartcard/commandrunner.h"

#include "smartcard/statusword.h"

namespace pelmora {

namespace {

// What a step that names no status word must end in.
constexpr StatusExpectation kNormal{kSwNormal1, kSwNormal2};

} // namespace

bool StatusMet(const std::vector<ApduExchange> &exchanges, const std::optional<StatusExpectation> &expected)
{
    if (exchanges.empty())
        return false;
    const StatusExpectation wanted = expected.value_or(kNormal);
    const ApduExchange &first = exchanges.front();
    const ApduExchange &last = exchanges.back();
    return (first.Answered && StatusMatches(wanted, first.Sw1, first.Sw2)) ||
           (last.Answered && StatusMatches(wanted, last.Sw1, last.Sw2));
}

StepOutcome CommandRunner::Run(const ScriptStep &step, const QString &where)
{
    StepOutcome outcome;
    outcome.target = Ready(step.kind == ScriptStep::Kind::Reset);
    if (!outcome.target.Ok()) {
        outcome.failure = outcome.target.Failure;
        return outcome;
    }
    if (step.kind == ScriptStep::Kind::Reset) {
        outcome.passed = true;
        return outcome;
    }
    outcome.exchanges = channel_.Transmit(step.command);
    const ApduExchange &last = outcome.exchanges.back();
    if (!last.Answered) {
        outcome.failure = where + QStringLiteral(": no response (") + last.Failure + u')';
        return outcome;
    }
    outcome.passed = StatusMet(outcome.exchanges, step.expected);
    if (!outcome.passed)
        outcome.failure = where + QStringLiteral(": expected ") +
                          ExpectationText(step.expected.value_or(kNormal)) + QStringLiteral(", got ") +
                          StatusWordHex(last.Sw1, last.Sw2);
    return outcome;
}

} // namespace pelmora
