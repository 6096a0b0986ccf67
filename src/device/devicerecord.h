#pragma once
// The program's side of the request record that every device operation
// takes. A device link (requests.h) holds the one record of its calls and
// sets the fields each operation reads immediately before its call.

#include <QByteArray>
#include <cstdint>

namespace pelmora {

struct DeviceRecord {
    int32_t Control = 0;
    int32_t Component = 0;
    int32_t Function = 0;
    int32_t Status = 0;
    QByteArray AuxText;
    int32_t PropertyId = 0;
    int32_t PropertyType = 0;
    QByteArray InData;
    int32_t InLength = 0;
    // The reply bytes as the library left them, never more than OutCapacity.
    QByteArray OutData;
    int32_t OutCapacity = 0;
    int32_t OutLength = 0;
    int32_t Timeout = 0;
    int32_t AuxValue = 0;

    // The first OutLength bytes of the reply, bounded by what was received.
    QByteArray reply() const;
    // A text reply without its terminating zero: OutLength - 1 bytes, bounded.
    QByteArray replyText() const;
    // Byte at `offset` of OutData, or -1 when the reply does not reach it.
    int replyByte(int offset) const;

    bool operator==(const DeviceRecord &) const = default;
};

// 32-bit integers travel least significant byte first.
QByteArray Int32Bytes(int32_t value);

} // namespace pelmora
