#pragma once
// The device trace: when the configuration names a file, one line per
// operation is appended to it, with the reader's time, the instance and
// handle, the request fields the reader used and its reply.

#include <cstdint>
#include <string>
#include <string_view>

namespace vreader {

class Trace {
public:
    explicit Trace(std::string path = {}) : path_(std::move(path)) {}
    bool Enabled() const { return !path_.empty(); }
    void Line(int64_t timeMs, std::string_view text) const;

private:
    std::string path_;
};

} // namespace vreader
