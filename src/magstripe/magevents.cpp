#include "magstripe/magevents.h"

#include "base/eventlog.h"
#include "device/resultname.h"

namespace pelmora {

namespace {

constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagCardId = 0x0D;

QString FormatName(const std::optional<uint8_t> &type)
{
    if (!type)
        return QStringLiteral("none");
    if (const auto text = CardFormatText(*type))
        return Quoted(*text);
    return QStringLiteral("code ") + QString::number(*type);
}

} // namespace

QStringList MagReadEvents(const MagReadResult &result)
{
    if (result.CardType == kCardTypeNothingRead)
        return {QStringLiteral("Magnetic read: No Read Occured")};
    QString status;
    if (!result.DecodeErrors)
        status = QStringLiteral("no status");
    else if (*result.DecodeErrors == 0)
        status = QStringLiteral("Good Read");
    else
        status = DecodeErrorText(*result.DecodeErrors);
    QStringList lines{QStringLiteral("Magnetic read: ") + status + QStringLiteral(", format ") +
                      FormatName(result.CardType)};
    for (size_t i = 0; i < result.Tracks.size(); ++i)
        if (result.Tracks[i])
            lines << QStringLiteral("Magnetic track %1: ").arg(i + 1) + QuotedBytes(*result.Tracks[i]);
    return lines;
}

QString MagReReadEvent(const QByteArray &firstReply)
{
    const uint8_t errors = firstReply.isEmpty() ? 0 : uint8_t(firstReply.at(0));
    return QStringLiteral("Magnetic read: ") + DecodeErrorText(errors) +
           QStringLiteral("; reading the card again");
}

QString MagNotificationEvent(const QByteArray &data)
{
    QString text = QStringLiteral("Magnetic notification:");
    for (int16_t track = 1; track <= 3; ++track)
        text += QStringLiteral(" track %1 ").arg(track) + QuotedBytes(GetTrack(track, data));
    return text;
}

QString ContactlessEvent(const QByteArray &data)
{
    const auto track1 = FindContactlessItem(data, kTagClass, kTagTrack1);
    const auto track2 = FindContactlessItem(data, kTagClass, kTagTrack2);
    const auto id = FindContactlessItem(data, kTagClass, kTagCardId);
    return QStringLiteral("Contactless card: track 1 ") +
           (track1 ? QuotedBytes(*track1) : QStringLiteral("none")) + QStringLiteral(", track 2 ") +
           (track2 ? Quoted(Track2Digits(*track2)) : QStringLiteral("none")) +
           QStringLiteral(", identifier ") + (id ? IdentifierText(*id).trimmed() : QStringLiteral("none"));
}

QString EncodeEvent(bool failed, int32_t result, int32_t status, int outcomeByte)
{
    if (!failed)
        return QStringLiteral("Encode successful");
    QString why = QStringLiteral("Encode failed: ");
    if (result != 0)
        return why + QStringLiteral("the write did not complete, ") + ResultText(result);
    if (status != 0)
        return why + QStringLiteral("the transport reported status ") + QString::number(status);
    if (outcomeByte < 0)
        return why + QStringLiteral("the reply carries no outcome byte");
    return why + QStringLiteral("the encoder reported a failed write (outcome byte ") +
           HexByte(uint8_t(outcomeByte)) + u')';
}

} // namespace pelmora
