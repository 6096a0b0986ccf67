#include "smartcard/scevents.h"

#include "base/eventlog.h"
#include "base/hex.h"
#include "device/resultname.h"
#include "kvo/kvoapi.h"

namespace pelmora {

QString SlotName(uint8_t slot)
{
    return slot == 0 ? QStringLiteral("Smart Card") : QStringLiteral("SAM ") + QString::number(slot);
}

QString SlotEvent(uint8_t slot, const QByteArray &atr, const QString &protocol, const QString &bitRate)
{
    QString hex;
    for (const char b : atr)
        hex += (hex.isEmpty() ? QString() : QStringLiteral(" ")) + HexByte(uint8_t(b));
    return SlotName(slot) + QStringLiteral(": ATR ") + (hex.isEmpty() ? QStringLiteral("none") : hex) +
           QStringLiteral(", protocol ") +
           (protocol.isEmpty() ? QStringLiteral("not reported") : Quoted(protocol)) +
           QStringLiteral(", bit rate ") + (bitRate.isEmpty() ? QStringLiteral("not reported") : bitRate);
}

QString ScFailureText(const ScFailure &failure)
{
    if (failure.result != 0)
        return ResultText(failure.result);
    if (failure.otherCompletion)
        return QStringLiteral("the reader completed another command");
    return QStringLiteral("the reader reported status ") + QString::number(failure.status);
}

QString SlotFailureEvent(uint8_t slot, const char *step, const ScFailure &failure)
{
    return SlotName(slot) + QStringLiteral(": could not ") + QString::fromLatin1(step) +
           QStringLiteral(" (") + ScFailureText(failure) + u')';
}

QString ActivateFailureEvent(uint8_t slot, const ScFailure &failure)
{
    // The select just before it succeeded, so the interface was free: an
    // activation it reports as not done found no chip, or one that gave no
    // answer to reset.
    if (slot == 0 && failure.result == 0 && !failure.otherCompletion && failure.status == KVO_STATUS_FAILED)
        return SlotName(slot) + QStringLiteral(": no chip answered");
    return SlotFailureEvent(slot, "activate", failure);
}

QString KnownAsText(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << Quoted(name);
    return quoted.join(QStringLiteral(", "));
}

QString KnownCardEvent(uint8_t slot, const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    return SlotName(slot) + QStringLiteral(": the ATR is known as ") + KnownAsText(names);
}

QString CardholderEvent(const QString &name, const QString &third)
{
    return QStringLiteral("Cardholder: ") + Quoted(name) + QStringLiteral(", ") + Quoted(third);
}

QString PhotoSavedEvent(const QString &folder, const QString &file, qsizetype bytes)
{
    return QStringLiteral("Photo saved: folder ") + Quoted(folder) + QStringLiteral(", file ") +
           Quoted(file) + QStringLiteral(", %1 bytes").arg(bytes);
}

QString PhotoNotSavedEvent(const QString &path, const QString &reason)
{
    return QStringLiteral("Photo not saved to ") + Quoted(path) + QStringLiteral(": ") + reason;
}

} // namespace pelmora
