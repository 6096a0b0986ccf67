#pragma once
// The event-log lines of the smart-card side. Pure functions.

#include <QByteArray>
#include <QString>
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
// The cardholder's record as split for the window.
QString CardholderEvent(const QString &name, const QString &third);
// The photo file written, or why not.
QString PhotoSavedEvent(const QString &folder, const QString &file, qsizetype bytes);
QString PhotoNotSavedEvent(const QString &path, const QString &reason);

} // namespace pelmora
