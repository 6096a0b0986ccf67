#pragma once
// Replaces a file with new contents all or nothing: the bytes go to a new
// file beside it, which is renamed over the old one only once every byte
// has reached the disk. A full disk or a failing device leaves the old file
// whole and nothing beside it. A link at the file's name is replaced, never
// followed.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>
#include <sys/types.h>

namespace pelmora {

// The system calls the writer makes on the new file's descriptor, so tests
// can stand in a failing device.
struct FileCalls {
    ssize_t (*write)(int fd, const void *data, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
};
const FileCalls &SystemFileCalls();

// Writes `bytes` as the whole of the file at `path`. Nothing when it was
// written; otherwise why not, in the system's words ("No space left on
// device"), and the file at `path` is as it was.
std::optional<QString> WriteWholeFile(const QString &path, const QByteArray &bytes,
                                      const FileCalls &calls = SystemFileCalls());

// Removes what writes of `path` that never finished left beside it (the
// writer's own temporaries ".NAME.XXXXXXXX.tmp", regular files only, a link
// of that name too, never followed); how many went.
int RemoveStaleTemporaries(const QString &path);

} // namespace pelmora
