#include "base/timeformat.h"

namespace pelmora {

QString TimeFormatWithoutSeconds(const QString &format)
{
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format[i];
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && ch == QLatin1Char('s')) {
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('s'))
                ++i;
            // The separator between the minutes and the seconds goes too.
            while (!out.isEmpty() && !out.back().isLetter() && !out.back().isSpace() &&
                   out.back() != QLatin1Char('\''))
                out.chop(1);
            continue;
        }
        out += ch;
    }
    return out;
}

} // namespace pelmora
