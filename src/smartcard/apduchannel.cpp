#include "smartcard/apduchannel.h"

#include "base/clock.h"
#include "base/eventlog.h"
#include "base/hex.h"
#include "device/devicelink.h"
#include "kvo/contract.h"
#include "smartcard/apdu.h"
#include "smartcard/scevents.h"
#include "smartcard/statusword.h"

namespace pelmora {

TargetReady ApduChannel::Prepare(uint8_t slot, bool reset)
{
    const bool sameTarget = active_ && slot_ == slot && activeHandle_ == reader_.Link().Handle();
    if (reset || !sameTarget)
        return Activate(slot, TargetReady::Kind::Activated);
    if (activeSince_ == reader_.SlotsProcessed())
        return {};

    // The card cycle has selected (and maybe powered down) a slot since:
    // the target is selected again, and activated only when it has lost
    // its power, so a SAM keeps its selected file and its session.
    if (!reader_.SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot_)))) {
        active_ = false;
        const QString text = SlotFailureEvent(slot_, "select", reader_.LastFailure());
        LogEvent(QStringLiteral("Commands: ") + text);
        return {TargetReady::Kind::Failed, {}, text};
    }
    activeSince_ = reader_.SlotsProcessed();
    if (Powered().value_or(false))
        return {};
    return Activate(slot_, TargetReady::Kind::PoweredAgain);
}

std::optional<bool> ApduChannel::Powered()
{
    const DeviceReply r =
        reader_.Link().Get(KVO_COMP_SMARTCARD, KVO_SC_POWERED, KVO_TYPE_BYTE, Keep::Nothing);
    if (!r.ok() || r.data.isEmpty())
        return std::nullopt;
    return r.byte(0) != 0;
}

TargetReady ApduChannel::Activate(uint8_t slot, TargetReady::Kind kind)
{
    active_ = false;
    slot_ = slot;
    const auto fail = [&](const char *step) {
        // The same words as the card cycle's: an empty card slot is "no chip answered".
        const QString text = QLatin1String(step) == QLatin1String("activate")
                                 ? ActivateFailureEvent(slot, reader_.LastFailure())
                                 : SlotFailureEvent(slot, step, reader_.LastFailure());
        LogEvent(QStringLiteral("Commands: ") + text);
        return TargetReady{TargetReady::Kind::Failed, {}, text};
    };
    if (!reader_.SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot))))
        return fail("select");
    const std::optional<QByteArray> atr = reader_.SendSCCommand(KVO_SC_ACTIVATE, 0, QByteArray());
    if (!atr)
        return fail("activate");
    active_ = true;
    activeSince_ = reader_.SlotsProcessed();
    activeHandle_ = reader_.Link().Handle();
    LogEvent(QStringLiteral("Commands: ") + SlotName(slot) +
             (kind == TargetReady::Kind::PoweredAgain ? QStringLiteral(" powered up again, ATR ")
                                                      : QStringLiteral(" activated, ATR ")) +
             (atr->isEmpty() ? QStringLiteral("none") : SpacedHex(*atr)));
    return {kind, *atr, {}};
}

void ApduChannel::Deactivate()
{
    if (!active_ || activeHandle_ != reader_.Link().Handle())
        return;
    active_ = false;
    // The card cycle may have selected another slot since.
    if (activeSince_ != reader_.SlotsProcessed() &&
        !reader_.SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot_))))
        return;
    reader_.SendSCCommand(KVO_SC_DEACTIVATE, 0, QByteArray());
}

ApduExchange ApduChannel::Exchange(const QByteArray &command, bool followUp)
{
    ApduExchange e;
    e.Command = command;
    e.FollowUp = followUp;
    const int64_t start = AppClock().NowMs();
    std::optional<QByteArray> reply;
    if (asGiven_) {
        reply = reader_.SendSCCommand(KVO_SC_EXCHANGE_AS_GIVEN, int32_t(command.size()), command);
        if (!reply && reader_.LastFailure().result == KVO_ERR_NOT_SUPPORTED)
            asGiven_ = false;
    }
    if (!asGiven_)
        reply = reader_.SendApdu(command);
    e.ElapsedMs = AppClock().NowMs() - start;
    if (!reply) {
        e.Failure = ScFailureText(reader_.LastFailure());
    } else if (reply->size() < 2) {
        e.Failure = QStringLiteral("the response holds no status word (%1 bytes)").arg(reply->size());
    } else {
        e.Answered = true;
        e.Data = reply->left(reply->size() - 2);
        e.Sw1 = uint8_t(reply->at(reply->size() - 2));
        e.Sw2 = uint8_t(reply->at(reply->size() - 1));
    }
    LogEvent(ApduEvent(slot_, e));
    return e;
}

std::vector<ApduExchange> ApduChannel::Transmit(const QByteArray &command)
{
    std::vector<ApduExchange> exchanges;
    exchanges.push_back(Exchange(command, false));
    // A follow-up goes out for the command that called for it: after 6C xx
    // the command itself is sent again, after 61 xx a GET RESPONSE.
    QByteArray last = command;
    for (int i = 0; i < kMaxFollowUps && exchanges.back().Answered; ++i) {
        const ApduExchange &e = exchanges.back();
        const std::optional<QByteArray> next = FollowUpCommand(last, e.Sw1, e.Sw2);
        if (!next)
            break;
        last = *next;
        exchanges.push_back(Exchange(*next, true));
    }
    return exchanges;
}

QString ApduEvent(uint8_t slot, const ApduExchange &exchange)
{
    QString line = QStringLiteral("Commands: ") + SlotName(slot) + QStringLiteral(": ") +
                   (exchange.FollowUp ? QStringLiteral("(follow-up) ") : QString()) +
                   SpacedHex(exchange.Command) + QStringLiteral(" -> ");
    if (!exchange.Answered)
        return line + QStringLiteral("no response (") + exchange.Failure + QStringLiteral(")");
    if (!exchange.Data.isEmpty())
        line += SpacedHex(exchange.Data) + QStringLiteral(" ");
    return line + StatusWordHex(exchange.Sw1, exchange.Sw2) + QStringLiteral(" (") +
           StatusWordText(exchange.Sw1, exchange.Sw2) + QStringLiteral("), ") +
           QString::number(exchange.ElapsedMs) + QStringLiteral(" ms");
}

} // namespace pelmora
