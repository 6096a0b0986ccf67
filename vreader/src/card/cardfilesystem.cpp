#include "card/cardfilesystem.h"

#include <algorithm>

namespace vreader {

namespace {
// ISO 7816-4: the identifier of the master file.
constexpr uint16_t kMasterFile = 0x3F00;
} // namespace

Bytes CardAnswer::Encoded() const
{
    Bytes out = data;
    out.push_back(static_cast<uint8_t>(sw >> 8));
    out.push_back(static_cast<uint8_t>(sw));
    return out;
}

uint16_t CardFileSystem::Select(uint16_t id)
{
    if (id == kMasterFile) {
        current_ = nullptr;
        return sw::kOk;
    }
    for (const ElementaryFile &file : *files_) {
        if (file.id == id) {
            current_ = &file;
            return sw::kOk;
        }
    }
    return sw::kFileNotFound;
}

CardAnswer CardFileSystem::ReadBinary(std::optional<uint8_t> sfi, size_t offset, size_t wanted, bool exactLe)
{
    const ElementaryFile *file = current_;
    if (sfi) {
        const auto it = std::find_if(files_->begin(), files_->end(),
                                     [&](const ElementaryFile &f) { return f.sfi == *sfi; });
        if (it == files_->end())
            return {{}, sw::kFileNotFound};
        file = current_ = &*it;
    }
    if (!file)
        return {{}, sw::kNoCurrentEf};
    const Bytes &data = file->contents.Get();
    if (offset >= data.size())
        return {{}, sw::kOffsetOutside};
    const size_t available = data.size() - offset;
    if (wanted > available && exactLe)
        return {{}, static_cast<uint16_t>(sw::kWrongLe | std::min<size_t>(available, 0xFF))};
    const size_t n = std::min(wanted, available);
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(offset);
    return {Bytes(begin, begin + static_cast<std::ptrdiff_t>(n)), n < wanted ? sw::kEndReached : sw::kOk};
}

} // namespace vreader
