#include "contactclient.h"

#include <cstdio>

namespace {
constexpr int32_t kSmartCard = 2, kTransport = 130;
constexpr int32_t kByte = 3;
constexpr int32_t kPending = 128;
} // namespace

ByteString Hex(const std::string &text)
{
    ByteString bytes;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits.push_back(c);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string HexText(const ByteString &bytes)
{
    std::string text;
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", b);
        text += pair;
    }
    return text;
}

bool ContactClient::OpenWithCard(const std::string &instance)
{
    if (Open(instance) != KVO_OK || Get(0, 0, 2) != KVO_OK)
        return false;
    const bool manual = Text() == "Tolvane M1";
    if (!manual)
        Set(kTransport, 3, kByte, {1}); // intake on
    return AwaitStatus(manual ? 3 : 7);
}

bool ContactClient::AwaitStatus(int status, int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i, clock_.Advance(100))
        if (TransportStatus() == status)
            return true;
    return false;
}

ScReply ContactClient::Send(int32_t function, const ByteString &data)
{
    // Whatever completion is still queued is collected first.
    record.Control = 1;
    record.Timeout = 1;
    KvoWait(handle, &record);

    record.Control = 0;
    ScReply r;
    r.code = Call(kSmartCard, function, data);
    r.status = record.Status;
    if (r.code == KVO_OK && r.status == kPending) {
        r.pending = true;
        record.Timeout = 5000;
        r.code = KvoWait(handle, &record);
        r.status = record.Status;
        if (r.code == KVO_OK && (record.Component != kSmartCard || record.Function != function))
            r.status = -1;
    }
    if (r.code == KVO_OK)
        r.data = Reply();
    return r;
}

std::optional<ByteString> ContactClient::PowerUp(uint8_t slot)
{
    if (!SelectSlot(slot).Completed())
        return std::nullopt;
    const ScReply atr = Activate();
    if (!atr.Completed())
        return std::nullopt;
    return atr.data;
}

std::optional<ByteString> ContactClient::Property(int32_t property, int32_t form)
{
    if (Get(kSmartCard, property, form) != KVO_OK)
        return std::nullopt;
    return Reply();
}

ByteString ContactClient::Reply() const
{
    return ByteString(record.OutData, record.OutData + record.OutLength);
}

ByteString ContactClient::ReadWholeFile(int chunk)
{
    ByteString file;
    for (;;) {
        const size_t offset = file.size();
        const ScReply r = Send(133, {0x00, 0xB0, static_cast<uint8_t>(offset >> 8),
                                     static_cast<uint8_t>(offset), static_cast<uint8_t>(chunk)});
        if (!r.Completed() || r.data.size() < 2)
            return file;
        const uint8_t sw1 = r.data[r.data.size() - 2], sw2 = r.data.back();
        file.insert(file.end(), r.data.begin(), r.data.end() - 2);
        if (!(sw1 == 0x90 && sw2 == 0x00))
            return file; // 62 82 (end reached) or 6B 00 (offset past the end)
    }
}
