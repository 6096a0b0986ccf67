#pragma once
// Rounding and version texts shared by the displays.

#include <QString>
#include <cmath>
#include <cstdint>

namespace pelmora {

// Nearest whole number, a tie going to the even neighbour.
inline int64_t RoundHalfEven(double value)
{
    return static_cast<int64_t>(std::nearbyint(value)); // default mode: to nearest, ties to even
}

// A version component as the last two characters of "0" & the number.
QString TwoDigitVersionPart(int value);
// "02.07.00" for 2.7.0.
QString VersionText(int major, int minor, int revision);
// The program's own version in that form.
QString ProgramVersionText();

} // namespace pelmora
