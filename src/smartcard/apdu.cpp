#include "smartcard/apdu.h"

#include "smartcard/statusword.h"

#include "kvo_atr/report.h"

#include <string>
#include <vector>

namespace pelmora {

namespace {

// Rows of the response display.
constexpr int kRowBytes = 16;

QString BytesText(int n)
{
    return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
}

// "1 follows", "3 follow".
QString Follow(int n)
{
    return n == 1 ? QStringLiteral("1 follows") : QStringLiteral("%1 follow").arg(n);
}

// "(00 01 00)": the bytes of a length field, for the error texts.
QString FieldText(const QByteArray &command, int offset, int length)
{
    return QLatin1Char('(') + QString::fromLatin1(command.mid(offset, length).toHex(' ').toUpper()) +
           QLatin1Char(')');
}

// The error when `lc`, saying `nc` bytes of data, meets `follow` bytes
// after it, where a Le would take `leBytes`.
QString LcMismatch(const QString &lc, int nc, int follow, int leBytes)
{
    QString text = QStringLiteral("%1 says %2 of data but %3").arg(lc, BytesText(nc), Follow(follow));
    if (follow > nc)
        text += QStringLiteral(" (%1, or %2 with Le)").arg(nc).arg(nc + leBytes);
    return text;
}

// A character of a user's text for an error: 'G', or U+0007 when it does not print.
QString CharacterText(const QString &text, int at)
{
    if (at >= text.size())
        return QStringLiteral("end of text");
    char32_t code = text.at(at).unicode();
    int length = 1;
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        length = 2;
    }
    if (!QChar::isPrint(code))
        return QStringLiteral("U+%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
    return QLatin1Char('\'') + text.mid(at, length) + QLatin1Char('\'');
}

QByteArray LeField(int ne, bool extended)
{
    // 7816-4 5.1: the largest Ne is encoded as zeros.
    if (!extended)
        return QByteArray(1, static_cast<char>(ne == kShortMaxNe ? 0 : ne));
    const int value = ne == kExtendedMaxNe ? 0 : ne;
    QByteArray field(2, '\0');
    field[0] = static_cast<char>(value >> 8);
    field[1] = static_cast<char>(value & 0xFF);
    return field;
}

} // namespace

std::optional<QByteArray> BytesFromHexText(const QString &text, int from, int to, QString *error)
{
    const QString part = text.mid(from, to - from);
    const QByteArray utf8 = part.toUtf8();
    std::vector<std::uint8_t> bytes;
    kvo::atr::HexTextError failure;
    if (!kvo::atr::ReadHexText(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), bytes,
                               failure)) {
        if (error) {
            // The reader counts bytes of UTF-8; the user counts characters.
            const int at =
                from + static_cast<int>(
                           QString::fromUtf8(utf8.left(static_cast<qsizetype>(failure.position))).size());
            *error = QStringLiteral("%1 at column %2 (%3)")
                         .arg(QString::fromStdString(failure.reason), QString::number(at + 1),
                              CharacterText(text, at));
        }
        return std::nullopt;
    }
    if (bytes.empty()) {
        if (error)
            *error = QStringLiteral("no hex digits");
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<QByteArray> BytesFromHexText(const QString &text, QString *error)
{
    return BytesFromHexText(text, 0, static_cast<int>(text.size()), error);
}

std::optional<CommandCase> ClassifyCommand(const QByteArray &command, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const int size = static_cast<int>(command.size());
    if (size < kApduHeaderBytes)
        return fail(
            QStringLiteral("a command is at least 4 bytes (CLA INS P1 P2), this is %1").arg(BytesText(size)));
    const auto at = [&command](int i) { return static_cast<uint8_t>(command[i]); };
    // 7816-3 12.1.3: the body's length and its first bytes decide the case.
    const int body = size - kApduHeaderBytes;
    const int b1 = kApduHeaderBytes;
    if (body == 0)
        return CommandCase{1, false, 0, 0, size};
    if (body == 1)
        return CommandCase{2, false, 0, at(b1) == 0 ? kShortMaxNe : at(b1), size};

    if (at(b1) != 0) {
        const int nc = at(b1);
        const int follow = body - 1;
        if (follow == nc)
            return CommandCase{3, false, nc, 0, b1 + 1};
        if (follow == nc + 1)
            return CommandCase{4, false, nc, at(size - 1) == 0 ? kShortMaxNe : at(size - 1), b1 + 1};
        return fail(LcMismatch(QStringLiteral("Lc"), nc, follow, 1));
    }

    // Lc 00: an extended length field, two more bytes.
    if (body == 2)
        return fail(
            QStringLiteral("Lc 00 starts an extended length of 00 and two bytes, but 1 byte follows it"));
    const int value = at(b1 + 1) << 8 | at(b1 + 2);
    if (body == 3)
        return CommandCase{2, true, 0, value == 0 ? kExtendedMaxNe : value, size};
    const QString lc = QStringLiteral("extended Lc ") + FieldText(command, b1, 3);
    const int follow = body - 3;
    if (value == 0)
        return fail(QStringLiteral("%1 says no data but %2").arg(lc, Follow(follow)));
    if (follow == value)
        return CommandCase{3, true, value, 0, b1 + 3};
    if (follow == value + 2) {
        const int le = at(size - 2) << 8 | at(size - 1);
        return CommandCase{4, true, value, le == 0 ? kExtendedMaxNe : le, b1 + 3};
    }
    return fail(LcMismatch(lc, value, follow, 2));
}

std::optional<QByteArray> CommandFromText(const QString &text, QString *error)
{
    std::optional<QByteArray> bytes = BytesFromHexText(text, error);
    if (!bytes || !ClassifyCommand(*bytes, error))
        return std::nullopt;
    return bytes;
}

bool NeedsFollowUp(uint8_t sw1, uint8_t)
{
    return sw1 == kSwMoreData || sw1 == kSwWrongLe || sw1 == kSwGsmMoreData;
}

uint8_t GetResponseClass(uint8_t cla)
{
    // The card keeps the pending response on the channel of the command that
    // made it, so GET RESPONSE must go there (7816-4 5.1.1: channel in b2-b1
    // of CLA 0X, in b4-b1 of CLA 4X to 7X; ETSI TS 102 221 codes 8X and CX
    // alike). Secure messaging and chaining do not apply to GET RESPONSE.
    return static_cast<uint8_t>((cla & 0x40) ? cla & 0x4F : cla & 0x03);
}

QByteArray GetResponseCommand(uint8_t cla, uint8_t count)
{
    const char command[] = {static_cast<char>(cla), static_cast<char>(kGetResponseIns), 0, 0,
                            static_cast<char>(count)};
    return QByteArray(command, sizeof command);
}

std::optional<QByteArray> ResendWithLe(const QByteArray &command, uint8_t le)
{
    const std::optional<CommandCase> c = ClassifyCommand(command);
    if (!c)
        return std::nullopt;
    const int ne = StatusByteCount(le);
    // A case 1 command grows a short Le, an extended case 3 one an extended Le.
    const bool extended = c->extended;
    QByteArray resend = command;
    switch (c->number) {
    case 1:
    case 3: break;
    case 2: resend.truncate(extended ? kApduHeaderBytes + 1 : kApduHeaderBytes); break;
    case 4: resend.chop(extended ? 2 : 1); break;
    }
    return resend + LeField(ne, extended);
}

std::optional<QByteArray> FollowUpCommand(const QByteArray &command, uint8_t sw1, uint8_t sw2)
{
    if (!NeedsFollowUp(sw1, sw2) || !ClassifyCommand(command))
        return std::nullopt;
    const uint8_t cla = static_cast<uint8_t>(command[0]);
    switch (sw1) {
    case kSwMoreData: return GetResponseCommand(GetResponseClass(cla), sw2);
    // GSM 11.11 9.2.18: a SIM takes GET RESPONSE in its own class (A0).
    case kSwGsmMoreData: return GetResponseCommand(cla, sw2);
    default: return ResendWithLe(command, sw2);
    }
}

QStringList HexAsciiRows(const QByteArray &data)
{
    QStringList rows;
    for (qsizetype start = 0; start < data.size(); start += kRowBytes) {
        const QByteArray row = data.mid(start, kRowBytes);
        QString ascii;
        for (const char ch : row)
            ascii += (ch >= 0x20 && ch <= 0x7E) ? QLatin1Char(ch) : QLatin1Char('.');
        const QString hex = QString::fromLatin1(row.toHex(' ').toUpper());
        rows << hex.leftJustified(kRowBytes * 3 - 1) + QStringLiteral("  ") + ascii;
    }
    return rows;
}

} // namespace pelmora
