// The APDU exchange over PC/SC against a card that answers anything: the
// input is the command, then the card's replies, each with a one-byte
// length in front. 61xx and 6Cxx chains must end, whatever the card says.
#include "pcsc/exchange.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t pos = 0;
    auto next = [&](vreader::Bytes &out) {
        if (pos >= size)
            return false;
        const size_t n = data[pos++];
        const size_t take = n < size - pos ? n : size - pos;
        out.assign(data + pos, data + pos + take);
        pos += take;
        return true;
    };
    vreader::Bytes command;
    next(command);
    int transmissions = 0;
    const vreader::pcsc::Transmitter transmit = [&](const vreader::Bytes &, vreader::Bytes &response) {
        ++transmissions;
        if (transmissions > 100000)
            __builtin_trap(); // a chain that never ends
        if (!next(response))
            return vreader::pcsc::Result::CardRemoved;
        return vreader::pcsc::Result::Ok;
    };
    vreader::Bytes response;
    (void)vreader::pcsc::ExchangeApdu(command, transmit, response);
    return 0;
}
