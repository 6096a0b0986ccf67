#include "base/linetext.h"

namespace pelmora {

QString OneLineText(const QString &text)
{
    if (text.size() <= kOneLineChars)
        return text;
    qsizetype keep = kOneLineChars;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

} // namespace pelmora
