// vpcd's side of the card tool's connection: whatever vpcd (or anything
// else on its port) sends is split into messages by their two-byte length
// and handed to the demo ID card, as vreader-vicc does.
#include "cardsource.h"
#include "config/builtinconfig.h"
#include "virtualicc.h"
#include "vpcdlink.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on the loopback, made once.
int Listener(int &port)
{
    static int fd = -1;
    static int bound = 0;
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd, 4);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        bound = ntohs(a.sin_port);
    }
    port = bound;
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const vreader::ChipRef chip = vreader::vicc::ChipOfCard(vreader::BuiltinConfigText(), "chip_id");
    int port = 0;
    const int listener = Listener(port);

    vreader::vicc::VpcdLink link;
    std::string why;
    if (!link.Connect("127.0.0.1", port, 1000, why))
        return 0;
    const int peer = accept(listener, nullptr, nullptr);
    if (peer < 0)
        return 0;
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    shutdown(peer, SHUT_WR);

    vreader::vicc::VirtualIcc card(chip, {});
    const std::atomic<bool> stop{false};
    vreader::Bytes message, answer;
    while (link.Receive(message, stop) == vreader::vicc::VpcdLink::Received::Message) {
        if (card.Handle(message, answer) == vreader::vicc::VirtualIcc::Step::Answer)
            link.Send(answer);
    }
    close(peer);
    return 0;
}
