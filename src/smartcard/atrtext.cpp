#include "smartcard/atrtext.h"

#include "base/numeric.h"

#include <iterator>

namespace pelmora {

namespace {

// Offsets in the reader's ATR parameter record (names after ISO/IEC 7816-3).
constexpr int kTS = 0;         // initial character
constexpr int kT0 = 1;         // format character
constexpr int kTA1Present = 2; // presence byte; the value follows it
constexpr int kTB1Present = 4;
constexpr int kTC1Present = 6;
constexpr int kTD1Present = 8;
constexpr int kTA2Present = 10;
constexpr int kTB2Present = 12;
constexpr int kTC2Present = 14;
constexpr int kTD2Present = 16;
constexpr int kTCKPresent = 18; // check character
constexpr int kHLen = 20;       // number of historical bytes (K)
constexpr int kHistBytes = 21;  // the historical bytes T1..TK
constexpr int kT0Supported = 37;
constexpr int kT1Supported = 38;
constexpr int kConvention = 48; // 1: inverse convention (TS = 3F)
constexpr int kFI = 49;         // clock rate conversion integer
constexpr int kDI = 50;         // baud rate adjustment integer
constexpr int kN = 53;          // extra guard time integer
constexpr int kWI = 60;         // T=0 waiting time integer
constexpr int kVoltage = 62;    // class of operating conditions
constexpr int kCWI = 64;        // T=1 character waiting time integer
constexpr int kBWI = 65;        // T=1 block waiting time integer
constexpr int kEDC = 66;        // T=1 error detection code: 1 CRC, else LRC

// Texts of voltage classes 1..3; index 0 and higher codes show nothing.
const char *const kVoltageText[] = {nullptr, "5 Volt", "3 Volt", "3 or 5 Volt"};

// The card clock the bit rate is computed for, in Hz.
constexpr double kCardClockHz = 3571200.0;

} // namespace

QString AtrHexText(const QByteArray &atr)
{
    QString text;
    for (char b : atr)
        text += HexByte(uint8_t(b)) + QStringLiteral("  ");
    return text;
}

std::optional<AtrGrid> AtrGridTexts(const QByteArray &record, const QString &protocolsBefore)
{
    // A short record cannot be trusted for any of its fields: the grid then
    // stays blank, as when the reader does not answer the property read.
    if (record.size() < kAtrRecordMinLength)
        return std::nullopt;
    const auto at = [&record](int offset) { return uint8_t(record.at(offset)); };
    const int hlen = at(kHLen);
    if (record.size() < kHistBytes + hlen)
        return std::nullopt;

    const auto hex = [&](int offset) { return HexByte(at(offset)); };
    const QString na = QStringLiteral("NA");
    // Any non-zero presence byte means the interface byte after it was sent.
    const auto optional = [&](int presence) { return at(presence) == 0 ? na : hex(presence + 1); };

    AtrGrid g;
    g.TS = hex(kTS);
    g.T0 = hex(kT0);
    g.TA1 = optional(kTA1Present);
    g.TB1 = optional(kTB1Present);
    g.TC1 = optional(kTC1Present);
    g.TD1 = optional(kTD1Present);
    g.TA2 = optional(kTA2Present);
    g.TB2 = optional(kTB2Present);
    g.TC2 = optional(kTC2Present);
    g.TD2 = optional(kTD2Present);
    g.TCK = optional(kTCKPresent);

    g.HLen = hex(kHLen);
    for (int i = 0; i < hlen; ++i)
        g.HistBytes += hex(kHistBytes + i) + QLatin1Char(' ');

    g.Convention = at(kConvention) == 1 ? QStringLiteral("Inverse") : QStringLiteral("Direct");

    g.Protocols = protocolsBefore;
    if (at(kT0Supported) == 1) {
        g.Protocols = QStringLiteral("ISO 7816 T=0");
        g.WI = hex(kWI);
    } else {
        g.WI = na;
    }
    if (at(kT1Supported) == 1) {
        g.Protocols =
            g.Protocols.isEmpty() ? QStringLiteral("ISO 7816 T=1") : g.Protocols + QStringLiteral(", T=1");
        g.CWI = hex(kCWI);
        g.BWI = hex(kBWI);
    } else {
        g.CWI = na;
        g.BWI = na;
    }

    const uint8_t voltage = at(kVoltage);
    if (voltage < std::size(kVoltageText) && kVoltageText[voltage])
        g.Voltage = QString::fromLatin1(kVoltageText[voltage]);

    g.FI = hex(kFI);
    g.DI = hex(kDI);
    g.N = hex(kN);
    g.EDC = at(kEDC) == 1 ? QStringLiteral("CRC") : QStringLiteral("LRC");
    return g;
}

std::optional<int> ClocksPerBit(const QByteArray &reply)
{
    if (reply.size() < 2)
        return std::nullopt;
    return uint8_t(reply.at(0)) + 256 * uint8_t(reply.at(1));
}

QString DataRateText(int clocksPerBit)
{
    // Cycles per bit are a signed 16-bit count, 1..32767: 0 has no rate and
    // larger values are no count a reader reports, so the label stays empty
    // rather than show a made-up figure.
    if (clocksPerBit < 1 || clocksPerBit > 32767)
        return QString();
    return QString::number(RoundHalfEven(kCardClockHz / clocksPerBit)) + QStringLiteral(" bits/sec");
}

} // namespace pelmora
