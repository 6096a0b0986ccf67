// pelmora-cli watch: the reader's notifications as they arrive, while the
// card session runs as in the window.

#include "cli/cli.h"
#include "cli/sessionloop.h"

#include "base/eventlog.h"
#include "magstripe/magevents.h"
#include "magstripe/tracks.h"

#include <cmath>
#include <limits>

namespace pelmora::cli {

namespace {

nlohmann::ordered_json NotificationJson(const ReaderNotification &notification)
{
    const NotificationTracks t = DecodeNotification(notification);
    nlohmann::ordered_json tracks = {Utf8(t.Track1), Utf8(t.Track2)};
    tracks.push_back(t.HasTrack3 ? nlohmann::ordered_json(Utf8(t.Track3)) : nlohmann::ordered_json(nullptr));
    nlohmann::ordered_json o;
    o["source"] = std::holds_alternative<MagNotification>(notification) ? "magnetic" : "contactless";
    o["tracks"] = tracks;
    if (!t.HasTrack3)
        o["id"] = t.CardId ? nlohmann::ordered_json(Utf8(IdentifierText(*t.CardId).trimmed()))
                           : nlohmann::ordered_json(nullptr);
    return o;
}

// The line the event log writes for the notification.
QString NotificationText(const ReaderNotification &notification)
{
    if (const auto *mag = std::get_if<MagNotification>(&notification))
        return EscapeForLog(MagNotificationEvent(mag->Data));
    return EscapeForLog(ContactlessEvent(std::get<ContactlessNotification>(notification).Data));
}

} // namespace

int RunWatch(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("watch [options]"),
        QStringLiteral("Opens the device and runs the card session as the window does, printing each\n"
                       "notification of the reader as it arrives, one line each: a stripe swiped past the\n"
                       "magnetic head (its three tracks), a contactless card (its tracks and identifier).\n"
                       "A contactless card's identifier is acknowledged to the reader as the window does.\n"
                       "Runs until SIGINT or SIGTERM, or --timeout.\n"
                       "Exit status: 0, 1 when the device is not listed, 2 for a usage error."));
    cli.AddDeviceOptions();
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Stop after <seconds>."),
                                     QStringLiteral("seconds"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per notification and line."));
    cli.Parser().addOptions({timeout, json});
    if (const std::optional<int> end = cli.Parse(arguments))
        return *end;
    if (!cli.Positional().isEmpty())
        return UsageError(QStringLiteral("watch: unexpected argument '%1'").arg(cli.Positional().first()));
    int64_t timeoutMs = std::numeric_limits<int64_t>::max() / 2;
    if (cli.IsSet(timeout)) {
        const std::optional<double> seconds = PositiveSeconds(QStringLiteral("timeout"), cli.Value(timeout));
        if (!seconds)
            return kExitUsage;
        timeoutMs = int64_t(std::llround(*seconds * 1000));
    }
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    QuietHost host;
    CardSession session(host);
    session.SmartCard().SetPhotoFileWritten(false);
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    const bool asJson = cli.IsSet(json);
    const auto notification = [&](const ReaderNotification &n) {
        if (asJson)
            PrintJson(NotificationJson(n));
        else
            Print(NotificationText(n));
        AnswerTap(session, n);
    };
    RunSessionLoop(session, timeoutMs, {nullptr, notification});
    return kExitOk;
}

} // namespace pelmora::cli
