#include "base/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pelmora {

namespace {

// Names tried for the new file before giving up on finding a free one.
constexpr int kNameAttempts = 16;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new file beside `target`, created here and now: an existing file or
// link of that name is never opened.
int CreateBeside(const QString &target, QByteArray &name)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString candidate =
            info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                    .arg(info.fileName())
                                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        name = QFile::encodeName(candidate);
        int fd;
        do
            fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Every byte, however many calls it takes; false with errno set otherwise.
bool WriteAll(int fd, const QByteArray &bytes, const FileCalls &calls)
{
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = calls.write(fd, at, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A device that takes nothing and reports nothing is full.
            errno = ENOSPC;
            return false;
        }
        at += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

const FileCalls &SystemFileCalls()
{
    static const FileCalls calls{::write, ::fsync, ::close};
    return calls;
}

std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes, const FileCalls &calls)
{
    QByteArray temporary;
    const int fd = CreateBeside(path, temporary);
    if (fd < 0)
        return Reason(errno);

    bool written = WriteAll(fd, bytes, calls) && calls.fsync(fd) == 0;
    int error = written ? 0 : errno;
    // A failed close can be the first report of a failed write.
    if (calls.close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.constData());
        return Reason(error);
    }
    return std::nullopt;
}

int RemoveStaleTemporaries(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    // Exactly the writer's own pattern: a dot, the name, eight hex digits.
    const QRegularExpression ours(
        QStringLiteral("^\\.%1\\.[0-9a-f]{8}\\.tmp$").arg(QRegularExpression::escape(info.fileName())));
    int removed = 0;
    const QStringList candidates = folder.entryList(
        {QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : candidates) {
        if (!ours.match(name).hasMatch())
            continue;
        const QFileInfo entry(folder.filePath(name));
        // A link is removed itself, whatever it points at; anything but a
        // regular file or a link is not ours.
        if (!entry.isSymLink() && !entry.isFile())
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace pelmora
