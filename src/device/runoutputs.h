#pragma once
// The files a run's command line names for its output: --log (a copy of the
// event log) and --trace (the device library's request/reply trace).

#include <QString>
#include <functional>
#include <optional>

namespace pelmora {

// Opens both (an empty path is skipped) before anything else runs: only a
// regular file, a terminal or the null device, without ever waiting. On a
// refusal, the one-line error ("--log: cannot open F: why") and nothing
// opened after it. From then on the first line that cannot be written to
// either file goes, in words, to `toUser` (the program's stderr; the text
// as it is, not yet escaped to one line) and to the event log; the run goes
// on.
std::optional<QString> OpenRunOutputs(const QString &log, const QString &trace,
                                      std::function<void(const QString &)> toUser);

} // namespace pelmora
