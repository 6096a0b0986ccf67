#pragma once
// The device trace: when the configuration names a file, one line per
// operation is appended to it, with the reader's time, the instance and
// handle, the request fields the reader used and its reply.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vreader {

class Trace {
public:
    explicit Trace(std::string path = {});
    bool Enabled() const { return !path_.empty(); }
    void Line(int64_t timeMs, std::string_view text) const;

private:
    // Kept open between lines; a file that could not be opened is tried
    // again at the next line.
    bool Open() const;

    std::string path_;
    mutable std::shared_ptr<std::FILE> file_;
};

} // namespace vreader
