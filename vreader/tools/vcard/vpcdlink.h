#pragma once
// The connection to vpcd (vsmartcard's virtual reader driver for pcscd),
// which listens on TCP for the card of its reader. Each message, both
// ways, is a two-byte length, most significant byte first, and the
// payload. While the connection stands vpcd sees a card in its reader;
// closing it is pulling the card out.

#include "bytes.h"

#include <atomic>
#include <string>

namespace vreader::vicc {

class VpcdLink {
public:
    VpcdLink() = default;
    ~VpcdLink();
    VpcdLink(const VpcdLink &) = delete;
    VpcdLink &operator=(const VpcdLink &) = delete;

    // Tries to connect until `patienceMs` have passed; false, with the
    // reason in `why`, when vpcd never answered.
    bool Connect(const std::string &host, int port, int patienceMs, std::string &why);

    // Takes over a socket that is already connected (closing any it had).
    void Adopt(int socket);

    enum class Received { Message, Closed, Stopped };
    // The next message; Stopped as soon as `stop` is set.
    Received Receive(Bytes &message, const std::atomic<bool> &stop);
    bool Send(const Bytes &message);
    void Close();

private:
    // Fills `bytes` from the socket; false when it closed or `stop` was set.
    bool ReadExactly(uint8_t *bytes, size_t count, const std::atomic<bool> &stop, bool &stopped);

    int socket_ = -1;
};

} // namespace vreader::vicc
