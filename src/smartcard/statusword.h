#pragma once
// The status words SW1 SW2 that end every response APDU (ISO/IEC 7816-4:2005
// 5.1.3, Tables 5 and 6): their meanings as text. Pure functions on QtCore.

#include <QString>
#include <cstdint>

namespace pelmora {

// 7816-4 5.1.3: 90 00, the command completed normally.
constexpr uint8_t kSwNormal1 = 0x90;
constexpr uint8_t kSwNormal2 = 0x00;
// 7816-4 5.1.3: 61 xx, xx more response bytes wait for a GET RESPONSE.
constexpr uint8_t kSwMoreData = 0x61;
// 7816-4 5.1.3: 6C xx, wrong Le; xx is the exact number of bytes available.
constexpr uint8_t kSwWrongLe = 0x6C;
// GSM 11.11 9.4.1: 9F xx, xx response bytes wait for a GET RESPONSE.
constexpr uint8_t kSwGsmMoreData = 0x9F;

// The byte count a status word's SW2 gives (61 xx, 6C xx, 9F xx): 00 means
// 256, as a short Le of 00 does.
int StatusByteCount(uint8_t sw2);

// What a status word means: "Normal processing" for 90 00, "16 more bytes
// available" for 61 10, the meaning of its SW1 group when the word itself is
// not listed, "Unknown status word" when SW1 is neither 6X nor 9X.
QString StatusWordText(uint8_t sw1, uint8_t sw2);

// The status word as the console shows it: "6A 82".
QString StatusWordHex(uint8_t sw1, uint8_t sw2);

} // namespace pelmora
