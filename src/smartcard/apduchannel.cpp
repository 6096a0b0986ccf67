#include "smartcard/apduchannel.h"

#include "base/clock.h"
#include "base/eventlog.h"
#include "base/hex.h"
#include "device/devicerecord.h"
#include "kvo/contract.h"
#include "smartcard/apdu.h"
#include "smartcard/scevents.h"
#include "smartcard/statusword.h"

namespace pelmora {

std::optional<QByteArray> ApduChannel::Activate(uint8_t slot, QString *failure)
{
    active_ = false;
    slot_ = slot;
    const auto fail = [&](const char *step) -> std::optional<QByteArray> {
        const QString text = SlotFailureEvent(slot, step, reader_.LastFailure());
        LogEvent(QStringLiteral("Commands: ") + text);
        if (failure)
            *failure = text;
        return std::nullopt;
    };
    if (!reader_.SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot))))
        return fail("select");
    const std::optional<QByteArray> atr = reader_.SendSCCommand(KVO_SC_ACTIVATE, 0, QByteArray());
    if (!atr)
        return fail("activate");
    active_ = true;
    activeSince_ = reader_.SlotsProcessed();
    activeHandle_ = DeviceHandle;
    LogEvent(QStringLiteral("Commands: ") + SlotName(slot) + QStringLiteral(" activated, ATR ") +
             (atr->isEmpty() ? QStringLiteral("none") : SpacedHex(*atr)));
    return atr;
}

void ApduChannel::Deactivate()
{
    if (!Active())
        return;
    active_ = false;
    reader_.SendSCCommand(KVO_SC_DEACTIVATE, 0, QByteArray());
}

bool ApduChannel::Active() const
{
    return active_ && activeSince_ == reader_.SlotsProcessed() && activeHandle_ == DeviceHandle;
}

ApduExchange ApduChannel::Exchange(const QByteArray &command, bool followUp)
{
    ApduExchange e;
    e.Command = command;
    e.FollowUp = followUp;
    const int64_t start = AppClock().NowMs();
    const std::optional<QByteArray> reply = reader_.SendApdu(command);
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
