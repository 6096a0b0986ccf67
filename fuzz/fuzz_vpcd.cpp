// vpcd's side of the card tool's connection: whatever vpcd (or anything
// else on its port) sends is split into messages by their two-byte length
// and handed to the demo ID card, as vreader-vicc does.
#include "cardsource.h"
#include "config/builtinconfig.h"
#include "virtualicc.h"
#include "vpcdlink.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const vreader::ChipRef chip = vreader::vicc::ChipOfCard(vreader::BuiltinConfigText(), "chip_id");

    // The bytes wait in a connected socket whose far end is then closed, so
    // the link reads them exactly as it reads vpcd, up to the end.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(ends[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    close(ends[1]);

    vreader::vicc::VpcdLink link;
    link.Adopt(ends[0]);
    vreader::vicc::VirtualIcc card(chip, {});
    const std::atomic<bool> stop{false};
    vreader::Bytes message, answer;
    // The answers are not sent back: nobody reads them here.
    while (link.Receive(message, stop) == vreader::vicc::VpcdLink::Received::Message)
        (void)card.Handle(message, answer);
    return 0;
}
