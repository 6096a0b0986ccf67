#pragma once
// The configuration's "msr" and "hid" sections: the MSR605-family serial
// reader/writers the library uses, and the keyboard-wedge readers' layouts
// and recordings that stand in for them. README.md describes the fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vreader::stripe {

struct MsrEntry {
    std::string port;                   // a device node, or "auto"
    std::optional<bool> highCoercivity; // none: as the reader is set
    std::optional<std::pair<uint8_t, uint8_t>> leadingZeros;
    int32_t answerMs = 1000;
    int32_t writeMs = 12000;
};

struct HidEntry {
    std::string device; // a name under /dev/input/by-id or a path; empty with replay
    std::string replay; // an evemu recording played as a reader
    std::string layout = "us";
};

struct Config {
    std::vector<MsrEntry> msr;
    std::vector<HidEntry> hid;
    // The layout of keyboard-wedge readers found without an entry.
    std::string hidLayout = "us";
};

// The sections of a whole configuration text (none: nothing). Throws
// std::exception, saying what is wrong, on a section it cannot use.
Config ParseConfig(std::string_view text);

} // namespace vreader::stripe
