#pragma once
// The configuration's "pcsc" section: whether the library lists the
// readers pcscd reports as instances, and for any of them which further
// PC/SC readers serve its SAM slots 1 to 7 and where its contactless field
// is. README.md describes the fields.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vreader::pcsc {

struct InstanceConfig {
    // "contactless": absent (the readers are grouped as usual), a reader's
    // name (that reader is this one's field), true (this reader is itself
    // a contactless field, with no contact slot) or false (no field).
    enum class Field { Usual, Named, Itself, None };

    std::string reader;              // the reader's name as pcscd gives it
    std::array<std::string, 7> sams; // sams[0] serves slot 1; empty: no reader
    Field field = Field::Usual;
    std::string fieldReader; // Named: the field's reader
};

struct Config {
    bool enabled = true;
    std::vector<InstanceConfig> instances;

    // The SAM readers of `reader`; none configured: all empty.
    std::array<std::string, 7> SamsOf(const std::string &reader) const;
    // The entry of `reader`; null when it has none.
    const InstanceConfig *Of(const std::string &reader) const;
};

// The section of a whole configuration text (none: the defaults). Throws
// std::exception, saying what is wrong, on a section it cannot use.
Config ParseConfig(std::string_view text);

} // namespace vreader::pcsc
