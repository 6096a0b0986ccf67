#include "exchange.h"

namespace vreader::pcsc {

namespace {

// ISO 7816-4 5.1.3: SW1 61, SW2 the bytes still available; SW1 6C, SW2 the
// exact length the card will give.
constexpr uint8_t kMoreData = 0x61;
constexpr uint8_t kWrongLe = 0x6C;
// GET RESPONSE, ISO 7816-4 11.4.1: CLA 00, INS C0, P1 P2 00 00, Le.
constexpr uint8_t kGetResponse[] = {0x00, 0xC0, 0x00, 0x00};
// However long a card keeps saying "more", we stop fetching here and hand
// on what came, with the card's last status word.
constexpr size_t kMaxFetches = 256;

// A short command (ISO 7816-3 12.1) that ends with Le: case 2 (header and
// Le) or case 4 (header, Lc, data, Le).
bool EndsWithLe(const Bytes &command)
{
    if (command.size() == 5)
        return true;
    if (command.size() < 6 || command[4] == 0)
        return false;
    return command.size() == 6u + command[4];
}

uint8_t Sw1(const Bytes &reply)
{
    return reply[reply.size() - 2];
}

uint8_t Sw2(const Bytes &reply)
{
    return reply.back();
}

// One transmission whose reply must carry at least a status word; a 6Cxx
// answer has the command sent once more with Le = xx.
Result Send(Bytes command, const Transmitter &transmit, Bytes &reply)
{
    if (const Result result = TransmitApdu(command, transmit, reply); result != Result::Ok)
        return result;
    if (Sw1(reply) != kWrongLe || !EndsWithLe(command))
        return Result::Ok;
    command.back() = Sw2(reply);
    return TransmitApdu(command, transmit, reply);
}

} // namespace

Result TransmitApdu(const Bytes &command, const Transmitter &transmit, Bytes &response)
{
    response.clear();
    Bytes reply;
    Result result = transmit(command, reply);
    // No status word: whatever came is no response APDU.
    if (result == Result::Ok && reply.size() < 2)
        result = Result::Failed;
    if (result == Result::Ok)
        response = std::move(reply);
    return result;
}

Result ExchangeApdu(const Bytes &command, const Transmitter &transmit, Bytes &response)
{
    response.clear();
    Bytes reply;
    if (const Result result = Send(command, transmit, reply); result != Result::Ok)
        return result;

    Bytes data;
    for (size_t fetches = 0; Sw1(reply) == kMoreData && fetches < kMaxFetches; ++fetches) {
        data.insert(data.end(), reply.begin(), reply.end() - 2);
        Bytes get(std::begin(kGetResponse), std::end(kGetResponse));
        get.push_back(Sw2(reply));
        if (const Result result = Send(get, transmit, reply); result != Result::Ok)
            return result;
    }
    data.insert(data.end(), reply.begin(), reply.end());
    response = std::move(data);
    return Result::Ok;
}

} // namespace vreader::pcsc
