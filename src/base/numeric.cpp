#include "base/numeric.h"

#include "base/version.h"

namespace pelmora {

QString TwoDigitVersionPart(int value)
{
    return (QStringLiteral("0") + QString::number(value)).right(2);
}

QString VersionText(int major, int minor, int revision)
{
    return TwoDigitVersionPart(major) + '.' + TwoDigitVersionPart(minor) + '.' +
           TwoDigitVersionPart(revision);
}

QString ProgramVersionText()
{
    return VersionText(kVersionMajor, kVersionMinor, kVersionRevision);
}

} // namespace pelmora
