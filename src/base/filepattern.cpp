#include "base/filepattern.h"

namespace pelmora {

namespace {

const QString kFields[] = {QStringLiteral("{n}"), QStringLiteral("{time}"), QStringLiteral("{atr}")};

} // namespace

std::optional<QString> FilePatternError(const QString &pattern)
{
    if (pattern.isEmpty())
        return QStringLiteral("an empty name");
    if (pattern.contains(u'/') || pattern.contains(QChar(0)))
        return QStringLiteral("a name, not a path: '%1'").arg(pattern);
    for (qsizetype at = pattern.indexOf(u'{'); at >= 0; at = pattern.indexOf(u'{', at + 1)) {
        bool known = false;
        for (const QString &field : kFields)
            known = known || pattern.mid(at, field.size()) == field;
        if (!known)
            return QStringLiteral("not a field of {n}, {time}, {atr} at '%1'").arg(pattern.mid(at, 8));
    }
    const QString sample = FileNameFromPattern(pattern, 1, QDateTime(), QByteArray());
    if (sample == QLatin1String(".") || sample == QLatin1String(".."))
        return QStringLiteral("a name, not a folder: '%1'").arg(pattern);
    return std::nullopt;
}

QString FileNameFromPattern(const QString &pattern, int number, const QDateTime &time, const QByteArray &atr)
{
    QString name = pattern;
    name.replace(QStringLiteral("{n}"), QString::number(number));
    name.replace(QStringLiteral("{time}"), time.isValid() ? time.toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
                                                          : QStringLiteral("notime"));
    name.replace(QStringLiteral("{atr}"),
                 atr.isEmpty() ? QStringLiteral("noatr") : QString::fromLatin1(atr.toHex().toUpper()));
    return name;
}

} // namespace pelmora
