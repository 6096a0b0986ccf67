#include "base/outputfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelmora {

namespace {

const char kNotAFile[] = "not a regular file or a terminal";

bool IsNullDevice(const struct stat &st)
{
    struct stat null {};
    return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && st.st_rdev == null.st_rdev;
}

} // namespace

int OpenForAppending(const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return -1;
    };
    // Non-blocking, so that opening a fifo with nobody reading it fails at
    // once (ENXIO) rather than waiting for a reader.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno == ENXIO ? QString::fromLatin1(kNotAFile)
                                   : QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    const bool usable = ::fstat(fd, &st) == 0 &&
                        (S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && (::isatty(fd) || IsNullDevice(st))));
    if (!usable) {
        ::close(fd);
        return fail(QString::fromLatin1(kNotAFile));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace pelmora
