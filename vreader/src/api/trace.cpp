#include "api/trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vreader {

namespace {

const char kNotAFile[] = "not a regular file or a terminal";

bool IsNullDevice(const struct stat &st)
{
    struct stat null {};
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

// The trace file opened to append, or null with why not in `reason`. Opened
// non-blocking, so a fifo with nobody reading it fails at once.
std::FILE *OpenForAppending(const std::string &path, std::string &reason)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = errno == ENXIO ? kNotAFile : std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && (::isatty(fd) || IsNullDevice(st))))) {
        ::close(fd);
        reason = kNotAFile;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE *f = ::fdopen(fd, "a");
    if (!f) {
        reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Each line goes out in one write of its own, or fails as a whole.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

} // namespace

Trace::Trace(std::string path, TraceFailureHandler failure) : path_(std::move(path)), failure_(failure)
{
    if (Enabled())
        Open();
}

bool Trace::Open() const
{
    if (file_)
        return true;
    std::string reason;
    if (std::FILE *f = OpenForAppending(path_, reason))
        file_.reset(f, &std::fclose);
    else
        Failed(reason);
    return file_ != nullptr;
}

void Trace::Failed(const std::string &reason) const
{
    if (failureTold_)
        return;
    failureTold_ = true;
    if (failure_.handler)
        failure_.handler(reason.c_str(), failure_.context);
}

void Trace::Line(int64_t timeMs, std::string_view text) const
{
    if (!Enabled() || !Open())
        return;
    std::string line = std::to_string(timeMs);
    line += ' ';
    line += text;
    line += '\n';
    // Written out whole at once, so the file is complete whenever it is read.
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        Failed(std::strerror(errno));
        std::clearerr(file_.get());
    }
}

} // namespace vreader
