#pragma once
// Readable failure messages for Qt's string types.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cctype>
#include <ostream>
#include <string>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << "\" [" << b.toHex(' ').toStdString() << ']';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    for (const QString &s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << (l.isEmpty() ? "}" : "\n}");
}

// A test-name suffix from a case's description ("3 no card" -> "3_no_card").
inline std::string CaseName(const char *what)
{
    std::string s(what);
    for (char &ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
}
