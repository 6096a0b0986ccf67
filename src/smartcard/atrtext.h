#pragma once
// Texts of the answer-to-reset display: the raw ATR bytes, the grid built
// from the reader's decoded ATR parameter record, and the bit rate. Pure
// functions: the window only shows what they return.

#include "base/hex.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace pelmora {

// Every ATR byte as two hex digits followed by two blanks, the last one too.
QString AtrHexText(const QByteArray &atr);

// The reader's ATR parameter record must reach this offset's end (EDC kind).
constexpr int kAtrRecordMinLength = 67;

// What the grid's value labels show for one parameter record.
struct AtrGrid {
    QString TS, T0;
    QString TA1, TB1, TC1, TD1, TA2, TB2, TC2, TD2, TCK; // hex or "NA"
    QString HLen, HistBytes;
    QString Convention;             // "Inverse" / "Direct"
    QString Protocols;              // the protocols line as it ends up
    std::optional<QString> Voltage; // nothing: leave the label as it is
    QString CWI, BWI, WI;           // hex or "NA"
    QString FI, DI, N;
    QString EDC; // "CRC" / "LRC"

    bool operator==(const AtrGrid &) const = default;
};

// The grid texts for a parameter record. `protocolsBefore` is what the
// protocols label holds beforehand (empty after the display was blanked):
// a card with T=1 alone extends it rather than replacing it.
// A record too short to hold every byte the grid shows gives nothing.
std::optional<AtrGrid> AtrGridTexts(const QByteArray &record, const QString &protocolsBefore = QString());

// Card clock cycles per bit from the reply of the clock property: the low
// two bytes, least significant first; nothing when fewer than two arrived.
std::optional<int> ClocksPerBit(const QByteArray &reply);
// "9600 bits/sec" for 372 clock cycles per bit at 3 571 200 Hz.
QString DataRateText(int clocksPerBit);

} // namespace pelmora
