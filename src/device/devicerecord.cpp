#include "device/devicerecord.h"

#include <algorithm>

namespace pelmora {

QByteArray DeviceRecord::reply() const
{
    const qsizetype n = std::clamp<qsizetype>(OutLength, 0, OutData.size());
    return OutData.left(n);
}

QByteArray DeviceRecord::replyText() const
{
    const qsizetype n = std::clamp<qsizetype>(qsizetype(OutLength) - 1, 0, OutData.size());
    return OutData.left(n);
}

int DeviceRecord::replyByte(int offset) const
{
    if (offset < 0 || offset >= OutData.size())
        return -1;
    return static_cast<unsigned char>(OutData.at(offset));
}

QByteArray Int32Bytes(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

} // namespace pelmora
