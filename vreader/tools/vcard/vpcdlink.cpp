#include "vpcdlink.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vreader::vicc {

namespace {

// How often a blocked read looks at the stop flag.
constexpr int kPollMs = 100;
constexpr int kRetryMs = 100;

int TryConnect(const std::string &host, int port, std::string &why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (const int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); code != 0) {
        why = gai_strerror(code);
        return -1;
    }
    int s = -1;
    for (addrinfo *a = found; a && s < 0; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0)
            continue;
        if (connect(s, a->ai_addr, a->ai_addrlen) != 0) {
            why = std::strerror(errno);
            close(s);
            s = -1;
        }
    }
    freeaddrinfo(found);
    return s;
}

// Every APDU is a small round trip: without these each one waits for
// Nagle's algorithm or a delayed ACK, and a photo read crawls.
void MakeQuick(int s)
{
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Linux leaves the quick-ACK mode again by itself: set before each read.
    setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

} // namespace

VpcdLink::~VpcdLink()
{
    Close();
}

bool VpcdLink::Connect(const std::string &host, int port, int patienceMs, std::string &why)
{
    Close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        socket_ = TryConnect(host, port, why);
        if (socket_ >= 0) {
            MakeQuick(socket_);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
}

void VpcdLink::Adopt(int socket)
{
    Close();
    socket_ = socket;
}

void VpcdLink::Close()
{
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
}

bool VpcdLink::ReadExactly(uint8_t *bytes, size_t count, const std::atomic<bool> &stop, bool &stopped)
{
    size_t got = 0;
    while (got < count) {
        if (stop) {
            stopped = true;
            return false;
        }
        // vpcd writes a length and its payload separately: acknowledge each
        // at once, or its Nagle holds the payload back for a delayed ACK.
        const int on = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        pollfd p{socket_, POLLIN, 0};
        const int ready = poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t n = recv(socket_, bytes + got, count - got, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return false;
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    return true;
}

VpcdLink::Received VpcdLink::Receive(Bytes &message, const std::atomic<bool> &stop)
{
    bool stopped = false;
    uint8_t length[2];
    if (!ReadExactly(length, 2, stop, stopped))
        return stopped ? Received::Stopped : Received::Closed;
    message.assign(static_cast<size_t>(length[0] << 8 | length[1]), 0);
    if (!message.empty() && !ReadExactly(message.data(), message.size(), stop, stopped))
        return stopped ? Received::Stopped : Received::Closed;
    return Received::Message;
}

bool VpcdLink::Send(const Bytes &message)
{
    if (message.size() > 0xFFFF)
        return false;
    Bytes framed{static_cast<uint8_t>(message.size() >> 8), static_cast<uint8_t>(message.size())};
    framed.insert(framed.end(), message.begin(), message.end());
    size_t sent = 0;
    while (sent < framed.size()) {
        const ssize_t n = send(socket_, framed.data() + sent, framed.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

} // namespace vreader::vicc
