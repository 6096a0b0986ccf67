// The virtual reader's configuration loader on any text: a usable
// configuration or an exception that says what is wrong, nothing else.
#include "config/configuration.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        (void)vreader::ParseConfiguration(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const std::exception &) {
    }
    return 0;
}
