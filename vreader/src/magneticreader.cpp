#include "magneticreader.h"

namespace vreader {

namespace {
constexpr int32_t kPrepareRead = 128;
} // namespace

MagneticReader::MagneticReader() : Component(kId)
{
    AddFunction(kPrepareRead, [this](const Bytes &) {
        prepared_ = true;
        return Done();
    });
}

} // namespace vreader
