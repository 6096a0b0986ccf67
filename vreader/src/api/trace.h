#pragma once
// The device trace: when the configuration names a file, one line per
// operation is appended to it, with the reader's time, the instance and
// handle, the request fields the reader used and its reply.

#include "kvo/kvoapi.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vreader {

// Who is told, once, that the trace could not be written.
struct TraceFailureHandler {
    KvoTraceFailureHandler handler = nullptr;
    void *context = nullptr;
};

class Trace {
public:
    explicit Trace(std::string path = {}, TraceFailureHandler failure = {});
    bool Enabled() const { return !path_.empty(); }
    void Line(int64_t timeMs, std::string_view text) const;
    void SetFailureHandler(TraceFailureHandler failure) { failure_ = failure; }

private:
    // Kept open between lines; a file that could not be opened is tried
    // again at the next line. Only a regular file, a terminal or the null
    // device, opened without waiting.
    bool Open() const;
    // Tells the handler, the first time only.
    void Failed(const std::string &reason) const;

    std::string path_;
    TraceFailureHandler failure_;
    mutable std::shared_ptr<std::FILE> file_;
    mutable bool failureTold_ = false;
};

} // namespace vreader
