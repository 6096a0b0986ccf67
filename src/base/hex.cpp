#include "base/hex.h"

namespace pelmora {

QString PadHex(const QString &text)
{
    return text.size() == 1 ? QStringLiteral("0") + text : text;
}

QString HexByte(uint8_t value)
{
    return PadHex(QString::number(value, 16).toUpper());
}

QString ConvertStringToHex(const QByteArray &sStrVal)
{
    return QString::fromLatin1(sStrVal.toHex().toUpper());
}

QByteArray BytesFromHex(const char *digits)
{
    return QByteArray::fromHex(QByteArray(digits).replace(' ', ""));
}

QString SpacedHex(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() * 3);
    for (const char b : bytes) {
        if (!text.isEmpty())
            text += u' ';
        text += HexByte(uint8_t(b));
    }
    return text;
}

} // namespace pelmora
