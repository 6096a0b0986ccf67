#include "msr/serialline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vreader::msr {

namespace {

// The group whose members may open the device node, for the message.
std::string GrantingGroup(const std::string &port)
{
    struct stat st {};
    if (::stat(port.c_str(), &st) != 0)
        return {};
    if (const group *g = ::getgrgid(st.st_gid))
        return g->gr_name;
    return std::to_string(st.st_gid);
}

} // namespace

SerialLine SerialLine::Open(const std::string &port, std::string &why)
{
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            const std::string group = GrantingGroup(port);
            why = "no permission on " + port +
                  (group.empty() ? std::string() : " (members of the group " + group + " may open it)");
        } else if (error == EBUSY) {
            why = port + " is busy: another program has it open";
        } else if (error == ENOENT || error == ENODEV || error == ENXIO) {
            why = "no such port: " + port;
        } else {
            why = "cannot open " + port + ": " + std::strerror(error);
        }
        return {};
    }
    SerialLine line(fd);
    // Held exclusively from here: another open (not root's) fails with
    // EBUSY, and a program that locks the line as we do (root's too) is
    // told it is busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        why = port + " is busy: another program has it open";
        return {};
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        why = "cannot hold " + port + " exclusively: " + std::strerror(errno);
        return {};
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        why = port + " is not a serial line: " + std::strerror(errno);
        return {};
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        why = "cannot set " + port + " to 9600 8N1: " + std::strerror(errno);
        return {};
    }
    ::tcflush(fd, TCIOFLUSH);
    return line;
}

SerialLine::~SerialLine()
{
    if (fd_ >= 0)
        ::close(fd_);
}

SerialLine::SerialLine(SerialLine &&other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

SerialLine &SerialLine::operator=(SerialLine &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool SerialLine::Send(const Bytes &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP)))
                continue;
        }
        return false;
    }
    return true;
}

SerialLine::Got SerialLine::Receive(Bytes &into, std::chrono::steady_clock::time_point deadline, int wake)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(p, wake >= 0 ? 2 : 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Got::Nothing;
        if (wake >= 0 && (p[1].revents & POLLIN) && !(p[0].revents & POLLIN))
            return Got::Nothing;
        if (p[0].revents & POLLIN) {
            uint8_t buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                into.insert(into.end(), buffer, buffer + n);
                return Got::Bytes;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return Got::Gone;
        }
        // Hang-up or error without data: the device has gone.
        return Got::Gone;
    }
}

void SerialLine::Flush()
{
    ::tcflush(fd_, TCIFLUSH);
}

} // namespace vreader::msr
