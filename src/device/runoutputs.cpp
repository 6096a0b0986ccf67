#include "device/runoutputs.h"

#include "base/eventlog.h"
#include "base/outputfile.h"
#include "device/kvo.h"

#include <QFileInfo>
#include <unistd.h>

namespace pelmora {

std::optional<QString> OpenRunOutputs(const QString &log, const QString &trace,
                                      std::function<void(const QString &)> toUser)
{
    QString error;
    if (!log.isEmpty()) {
        if (!Log().AppendTo(log, &error))
            return QStringLiteral("--log: cannot open %1: %2").arg(log, error);
        // The log has put the line in its window already.
        QObject::connect(&Log(), &EventLog::fileWriteFailed, &Log(), toUser);
    }
    if (!trace.isEmpty()) {
        // Tried here, so a refusal stops the run before it starts; the
        // library opens the file again by its name.
        const int fd = OpenForAppending(trace, &error);
        if (fd < 0)
            return QStringLiteral("--trace: cannot open %1: %2").arg(trace, error);
        ::close(fd);
        const QString path = QFileInfo(trace).absoluteFilePath();
        OnLibraryTraceFailure([path, toUser](const QString &reason) {
            const QString text = QStringLiteral("Trace file ") + Quoted(path) +
                                 QStringLiteral(": a line could not be written (") + reason +
                                 QStringLiteral("); later lines may be missing from it");
            LogEvent(text);
            toUser(text);
        });
        SetLibraryTrace(path);
    }
    return std::nullopt;
}

} // namespace pelmora
