// pelmora-cli watch: the reader's notifications as they arrive, while the
// card session runs as in the window.

#include "cli/cli.h"
#include "cli/sessionloop.h"

#include "base/eventlog.h"
#include "base/hex.h"
#include "magstripe/magevents.h"
#include "magstripe/tracks.h"
#include "smartcard/cardnames.h"
#include "smartcard/scevents.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace pelmora::cli {

namespace {

// The first two fields of every object: when, and what happened.
nlohmann::ordered_json Event(const char *event)
{
    nlohmann::ordered_json o;
    o["time"] = Utf8(TimeStamp());
    o["event"] = event;
    return o;
}

nlohmann::ordered_json NotificationJson(const ReaderNotification &notification)
{
    const NotificationTracks t = DecodeNotification(notification);
    nlohmann::ordered_json tracks = {Utf8(t.Track1), Utf8(t.Track2)};
    tracks.push_back(t.HasTrack3 ? nlohmann::ordered_json(Utf8(t.Track3)) : nlohmann::ordered_json(nullptr));
    const bool magnetic = std::holds_alternative<MagNotification>(notification);
    nlohmann::ordered_json o = Event(magnetic ? "swipe" : "tap");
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

// Prints the session's card events: a contact card in (once processed,
// with its ATR and the names pcsc-tools' list gives it) and out.
class WatchHost final : public QuietHost {
public:
    explicit WatchHost(bool json) : json_(json) {}

    void CardProcessed(const CardResults &card) override
    {
        const std::optional<QByteArray> atr = card.chip ? card.chip->Atr : std::nullopt;
        const QStringList names = atr ? names_.Lookup(*atr) : QStringList();
        if (json_) {
            nlohmann::ordered_json o = Event("card-in");
            o["atr"] = atr ? nlohmann::ordered_json(Utf8(SpacedHex(*atr))) : nlohmann::ordered_json(nullptr);
            nlohmann::ordered_json known = nlohmann::ordered_json::array();
            for (const QString &name : names)
                known.push_back(Utf8(name));
            o["names"] = known;
            PrintJson(o);
            return;
        }
        QString line = TimeStamp() + QStringLiteral(" Card in: ");
        if (!atr)
            line += card.chip ? QStringLiteral("no chip answered") : QStringLiteral("chip not read");
        else
            line += QStringLiteral("ATR ") + SpacedHex(*atr);
        if (!names.isEmpty())
            line += QStringLiteral(", known as ") + KnownAsText(names);
        Print(EscapeForLog(line));
    }
    void CardRemoved() override
    {
        if (json_)
            PrintJson(Event("card-out"));
        else
            Print(TimeStamp() + QStringLiteral(" Card out"));
    }

private:
    bool json_;
    CardNames names_;
};

} // namespace

int RunWatch(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("watch [options]"),
        QStringLiteral(
            "Opens the device and runs the card session as the window does, printing each\n"
            "card event as it happens, one time-stamped line each: a contact card in (its ATR and\n"
            "the names pcsc-tools' list gives it) and out, a stripe swiped past the magnetic head\n"
            "(its three tracks), a contactless card (its tracks and identifier).\n"
            "A contactless card's identifier is acknowledged to the reader as the window does.\n"
            "Runs until SIGINT or SIGTERM, or --timeout.\n"
            "Exit status: 0, 1 when the device is not listed, 2 for a usage error."));
    cli.AddDeviceOptions();
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("Stop after <seconds>."),
                                     QStringLiteral("seconds"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per event and line."));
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

    const bool asJson = cli.IsSet(json);
    WatchHost host(asJson);
    CardSession session(host);
    session.SmartCard().SetPhotoFileWritten(false);
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    const auto notification = [&](const ReaderNotification &n) {
        if (asJson)
            PrintJson(NotificationJson(n));
        else
            Print(TimeStamp() + u' ' + NotificationText(n));
        AnswerTap(session, n);
    };
    const LoopOutcome outcome = RunSessionLoop(session, timeoutMs, {nullptr, notification});
    if (outcome.end == LoopEnd::NotOpened)
        return Failure(outcome.stuck);
    return kExitOk;
}

} // namespace pelmora::cli
