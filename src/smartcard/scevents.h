#pragma once
// The event-log lines of the smart-card side. Pure functions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace pelmora {

// Why the last exchange with a slot failed: its result code, or the status
// the reader reported, or a completion of another command.
struct ScFailure {
    int32_t result = 0;
    int32_t status = 0;
    bool otherCompletion = false;
};

// "Smart Card" for slot 0, "SAM n" otherwise.
QString SlotName(uint8_t slot);
// A slot activated: its ATR, protocol and bit rate as the window shows them.
QString SlotEvent(uint8_t slot, const QByteArray &atr, const QString &protocol, const QString &bitRate);
// Why an exchange failed, in words: the result code's name, another
// command's completion, or the status the reader reported.
QString ScFailureText(const ScFailure &failure);
// A slot that could not be selected or activated (`step`: "select", "activate").
QString SlotFailureEvent(uint8_t slot, const char *step, const ScFailure &failure);
// A slot whose activation failed. The card slot's activation that the
// reader reports as not done (no result code, no other command's
// completion) means no chip answered: "Smart Card: no chip answered";
// anything else, and any SAM socket, reads as SlotFailureEvent's "activate".
QString ActivateFailureEvent(uint8_t slot, const ScFailure &failure);
// The names pcsc-tools' list of known cards gives an ATR, each in double
// quotes, joined by ", "; empty when there are none.
QString KnownAsText(const QStringList &names);
// A slot's ATR as the list of known cards names it:
// `Smart Card: the ATR is known as "A", "B"`. Empty when there are no names.
QString KnownCardEvent(uint8_t slot, const QStringList &names);
// The cardholder's record as split for the window.
QString CardholderEvent(const QString &name, const QString &third);
// The photo file written, or why not.
QString PhotoSavedEvent(const QString &folder, const QString &file, qsizetype bytes);
QString PhotoNotSavedEvent(const QString &path, const QString &reason);

} // namespace pelmora
