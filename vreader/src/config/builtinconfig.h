#pragma once
// The configuration compiled into the library (default_config.json), used
// when no configuration file is found or the one found is unusable.

#include <string_view>

namespace vreader {

std::string_view BuiltinConfigText();

} // namespace vreader
