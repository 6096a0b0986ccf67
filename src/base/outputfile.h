#pragma once
// Files the user names for the run's output (the event log's copy, the
// device trace), opened to append without ever waiting.

#include <QString>

namespace pelmora {

// Opens `path` to append to it: a regular file (made when missing), a
// terminal or the null device. Anything else (a fifo, a socket, a folder)
// is refused without waiting, so a fifo nobody reads cannot hold the start.
// The descriptor (blocking from then on, closed on exec), or -1 with why not
// in `error`.
int OpenForAppending(const QString &path, QString *error);

} // namespace pelmora
