#include "smartcard/cardholder.h"

#include "base/numeric.h"

#include <algorithm>

namespace pelmora {

namespace {

// Status words SW1 SW2 of a command that completed normally.
constexpr char kSw1Ok = char(0x90);
constexpr char kSw2Ok = 0x00;

// Fields of the personal record are separated by this character.
constexpr char kFieldSeparator = '^';

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

} // namespace

QByteArray SelectPersonalFileApdu()
{
    // SELECT by file identifier (P1 02: EF under the current DF; P2 0C: no
    // response data), identifier 0001.
    return Bytes({0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01});
}

QByteArray ReadPersonalRecordApdu()
{
    // READ BINARY with P1 bit 8 set: short file identifier 1, offset 0.
    return Bytes({0x00, 0xB0, 0x81, 0x00, kPersonalRecordBytes});
}

QByteArray SelectPhotoFileApdu()
{
    return Bytes({0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x09});
}

QByteArray ReadPhotoLengthApdu()
{
    return ReadBinaryApdu(0, 2);
}

QByteArray ReadBinaryApdu(int offset, int count)
{
    return Bytes({0x00, 0xB0, (offset >> 8) & 0xFF, offset & 0xFF, count & 0xFF});
}

bool SelectSucceeded(const QByteArray &reply)
{
    return reply.size() == 2 && reply.at(0) == kSw1Ok && reply.at(1) == kSw2Ok;
}

bool ReadSucceeded(const QByteArray &reply, int count)
{
    return count >= 0 && reply.size() >= count + 2 && reply.at(count) == kSw1Ok &&
           reply.at(count + 1) == kSw2Ok;
}

std::optional<PersonalFields> SplitPersonalRecord(const QByteArray &record)
{
    qsizetype separators[4];
    qsizetype from = 0;
    for (qsizetype &at : separators) {
        at = record.indexOf(kFieldSeparator, from);
        if (at < 0)
            return std::nullopt;
        from = at + 1;
    }
    const auto field = [&record](qsizetype begin, qsizetype end) {
        return QString::fromLatin1(record.mid(begin, end - begin));
    };
    return PersonalFields{field(0, separators[0]) + QLatin1Char(' ') +
                              field(separators[0] + 1, separators[1]),
                          field(separators[1] + 1, separators[2])};
}

std::vector<PhotoChunk> PhotoChunkPlan(int length)
{
    std::vector<PhotoChunk> plan;
    for (int offset = kPhotoDataOffset, left = length; left > 0;) {
        const int n = std::min(left, kPhotoChunkBytes);
        plan.push_back({offset, n});
        offset += n;
        left -= n;
    }
    return plan;
}

int PhotoProgressMaximum(int length)
{
    return int(RoundHalfEven(kProgressStep * (double(length) / kPhotoChunkBytes + 1)));
}

QString PhotoAmountText(int bytes)
{
    const auto tenths = RoundHalfEven(bytes / 100.0);
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += QLatin1Char('.') + QString::number(tenths % 10);
    return text + QStringLiteral(" K");
}

} // namespace pelmora
