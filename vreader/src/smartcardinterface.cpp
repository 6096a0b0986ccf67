#include "smartcardinterface.h"

#include "kvoapi.h"

namespace vreader {

namespace {
constexpr int32_t kSetting46 = 46;
} // namespace

SmartCardInterface::SmartCardInterface() : Component(kId)
{
    // Written as a byte string of one byte or as a single byte.
    AddSetting(kSetting46, {kFormBytes, kFormByte}, Bytes{0}, [](const Bytes &value) {
        return value.size() == 1 ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
    });
}

} // namespace vreader
