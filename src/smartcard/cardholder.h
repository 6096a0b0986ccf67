#pragma once
// The cardholder's files on the card: the command APDUs that read them, the
// checks of their replies, the split of the personal record and the plan
// and progress texts of the photo transfer. Pure functions.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace pelmora {

// The personal record: the first 100 bytes of file 0001.
constexpr int kPersonalRecordBytes = 100;
// Photo lengths the program accepts (file 0009 holds a 2-byte length first).
constexpr int kMinPhotoLength = 10;
constexpr int kMaxPhotoLength = 5000;
// Bytes of one READ BINARY of the photo, and where the photo data start.
constexpr int kPhotoChunkBytes = 112;
constexpr int kPhotoDataOffset = 2;

// Command APDUs (ISO/IEC 7816-4 SELECT and READ BINARY).
QByteArray SelectPersonalFileApdu(); // 00 A4 02 0C 02 00 01
QByteArray ReadPersonalRecordApdu(); // 00 B0 81 00 64 (short file id 1)
QByteArray SelectPhotoFileApdu();    // 00 A4 02 0C 02 00 09
QByteArray ReadPhotoLengthApdu();    // 00 B0 00 00 02
// 00 B0 hi lo n: n bytes of the selected file from offset 256 hi + lo.
QByteArray ReadBinaryApdu(int offset, int count);

// A SELECT succeeded: the whole reply is 90 00.
bool SelectSucceeded(const QByteArray &reply);
// A READ BINARY of `count` bytes succeeded: the two bytes after the data
// are 90 00 (a reply that does not reach them failed).
bool ReadSucceeded(const QByteArray &reply, int count);

// Fields of the personal record shown under the photo.
struct PersonalFields {
    QString name;  // field 1, a blank, field 2
    QString third; // field 3

    bool operator==(const PersonalFields &) const = default;
};
// Splits a personal record on "^"; nothing unless it holds four of them.
std::optional<PersonalFields> SplitPersonalRecord(const QByteArray &record);

// One READ BINARY of the photo transfer.
struct PhotoChunk {
    int offset = 0;
    int count = 0;

    bool operator==(const PhotoChunk &) const = default;
};
// The chunks of a photo of `length` bytes: offsets 2, 114, 226 ..., at most
// 112 bytes each.
std::vector<PhotoChunk> PhotoChunkPlan(int length);

// The progress bar counts whole numbers only, so its fractional maximum
// (length / 112 + 1 chunk steps) is kept in thousandths of a step.
constexpr int kProgressStep = 1000;
int PhotoProgressMaximum(int length);

// The amount shown before the first chunk.
inline const QString kInitialPhotoAmount = QStringLiteral("0.0 K");
// Kilobytes read so far, to one decimal (ties to even), shortest form:
// "0.1 K" for 114 bytes, "1 K" for 1010.
QString PhotoAmountText(int bytes);

} // namespace pelmora
