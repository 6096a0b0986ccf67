#pragma once
// Command APDUs as a user types them for the command console and the command
// line: hex text to bytes, the command's case (ISO/IEC 7816-4:2005 5.1), the
// commands a reader sends after 61xx and 6Cxx, and the rows that show a
// response. Pure functions on QtCore.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace pelmora {

// 7816-4 5.1, Table 1: the header CLA INS P1 P2 starts every command.
constexpr int kApduHeaderBytes = 4;
// 7816-4 5.1: a short Lc is one byte, 01 to FF (00 starts an extended Lc);
// a short Le is one byte, 00 meaning 256.
constexpr int kShortMaxNe = 256;
// 7816-4 5.1: an extended Lc is 00 and two bytes, 00 01 to FF FF; an extended
// Le is two bytes (after 00 when no Lc precedes), 00 00 meaning 65536.
constexpr int kExtendedMaxNe = 65536;
// 7816-4 7.6.1: GET RESPONSE, CLA C0 00 00 Le.
constexpr uint8_t kGetResponseIns = 0xC0;

// Bytes from hex text in every form atrdecode reads: "00 A4 04 00",
// "00A40400", "00:A4:04:00", "0x00 0xA4", '-' or ',' between bytes, either
// case. Nothing for text that is not hex or holds no byte, with a one-line
// reason in `error` ("not a hex digit at column 4 ('G')").
std::optional<QByteArray> BytesFromHexText(const QString &text, QString *error = nullptr);
// The same for the characters [from, to) of `text`, columns in the error
// counted in the whole text (a script line).
std::optional<QByteArray> BytesFromHexText(const QString &text, int from, int to, QString *error);

// What the length fields of a command say (7816-4 5.1; decoded as 7816-3 12.1.3 does).
struct CommandCase {
    int number = 1;        // 1 to 4
    bool extended = false; // the Lc and Le fields are extended
    int nc = 0;            // bytes of command data (the value of Lc)
    int ne = 0;            // bytes of response expected (Le; 0 when absent)
    int dataOffset = 0;    // where the data start in the command

    // The command data inside `command`, the bytes that were classified
    // (nothing for a command too short to hold them).
    QByteArrayView Data(const QByteArray &command) const
    {
        return dataOffset + nc <= command.size() ? QByteArrayView(command).sliced(dataOffset, nc)
                                                 : QByteArrayView();
    }

    bool operator==(const CommandCase &) const = default;
};

// The case of a command; nothing for bytes that are no command, with a
// one-line reason in `error` ("Lc says 5 bytes of data but 3 follow").
std::optional<CommandCase> ClassifyCommand(const QByteArray &command, QString *error = nullptr);

// The command a user typed: hex text that must also be a well-formed command
// of one of the four cases. Nothing with the reason in `error` otherwise.
std::optional<QByteArray> CommandFromText(const QString &text, QString *error = nullptr);

// Whether a reader answers this status word with a command of its own rather
// than handing it on: 61 xx (and a SIM's 9F xx) with GET RESPONSE, 6C xx by
// sending the command again with Le = xx.
bool NeedsFollowUp(uint8_t sw1, uint8_t sw2);

// The CLA of a GET RESPONSE that follows a command of class `cla`: its
// logical channel kept, secure messaging and chaining bits cleared.
uint8_t GetResponseClass(uint8_t cla);
// GET RESPONSE of class `cla` for the bytes a 61 xx announced: Le = xx, 00
// meaning 256 ("00 C0 00 00 10").
QByteArray GetResponseCommand(uint8_t cla, uint8_t count);

// `command` again with Le = `le` after 6C xx: a short Le replaces that of a
// case 2 or 4 command and is appended to a case 1 or 3 one; an extended
// command gets the extended Le for the same count. Nothing for no command.
std::optional<QByteArray> ResendWithLe(const QByteArray &command, uint8_t le);

// The command that follows the reply `sw1 sw2` to `command`; nothing when
// the status word needs none (see NeedsFollowUp) or `command` is no command.
std::optional<QByteArray> FollowUpCommand(const QByteArray &command, uint8_t sw1, uint8_t sw2);

// Bytes for the console to show: up to 16 a row, hex then printable ASCII
// with '.' for other bytes ("59 75 62 69  Yubi"); the hex of a short last row
// is padded so the ASCII column lines up. No row for no bytes.
QStringList HexAsciiRows(const QByteArray &data);

} // namespace pelmora
