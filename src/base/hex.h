#pragma once
// Bytes as hexadecimal text and back: the one place the program spells or
// reads hex.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace pelmora {

// "0" & text when the text is one character long, else the text unchanged.
QString PadHex(const QString &text);
// A byte as exactly two upper-case hexadecimal digits ("0A", "00", "3B").
QString HexByte(uint8_t value);
// Every byte as two upper-case hex digits, one blank between bytes ("3B 95 18").
QString SpacedHex(const QByteArray &bytes);
// Every byte as two upper-case hex digits, nothing between them.
QString ConvertStringToHex(const QByteArray &sStrVal);
// Bytes from hex digits; blanks between the bytes are allowed ("3E DF 7E").
QByteArray BytesFromHex(const char *digits);

} // namespace pelmora
