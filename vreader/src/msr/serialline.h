#pragma once
// A serial line to an MSR605-family reader, opened as its manual asks:
// 9600 baud, 8 data bits, no parity, one stop bit, raw, no flow control.
// The line is held exclusively (TIOCEXCL), so a second program opening it
// is told it is busy.

#include "bytes.h"

#include <chrono>
#include <string>

namespace vreader::msr {

class SerialLine {
public:
    // Opens `port`; on failure, why in words in `why` (no permission and
    // the group that grants it, busy, no such port).
    static SerialLine Open(const std::string &port, std::string &why);

    SerialLine() = default;
    ~SerialLine();
    SerialLine(SerialLine &&other) noexcept;
    SerialLine &operator=(SerialLine &&other) noexcept;

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    bool Send(const Bytes &bytes);
    enum class Got { Bytes, Nothing, Gone };
    // What arrives by `deadline` (appended to `into`), or by then nothing;
    // Gone when the line has gone (a USB adapter pulled out). `wake`, when
    // not -1, is a further descriptor that ends the wait when readable.
    Got Receive(Bytes &into, std::chrono::steady_clock::time_point deadline, int wake = -1);
    // Drops whatever has arrived and not been read.
    void Flush();

private:
    explicit SerialLine(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace vreader::msr
