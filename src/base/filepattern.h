#pragma once
// File names made from a pattern with fields, for files written per card
// (`pelmora-cli read --photo-name card-{n}.jpg`): {n} the card's number,
// {time} when it was read (20261218T104501), {atr} its ATR in hex. Pure
// functions.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace pelmora {

// Why `pattern` cannot name a file in a folder (empty, a path, "." or "..",
// an unknown or unclosed field); nothing when it can.
std::optional<QString> FilePatternError(const QString &pattern);

// The name `pattern` gives a card; the pattern must have passed
// FilePatternError. An ATR of none reads as "noatr".
QString FileNameFromPattern(const QString &pattern, int number, const QDateTime &time, const QByteArray &atr);

} // namespace pelmora
