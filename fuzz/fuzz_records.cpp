// The smart-card replies the program turns into text: the reader's ATR
// parameter record, the clock property, the raw ATR and the cardholder's
// personal record, with the status-word checks of the file reads.
#include "smartcard/atrtext.h"
#include "smartcard/cardholder.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    (void)AtrGridTexts(bytes);
    (void)AtrGridTexts(bytes, QStringLiteral("T=0"));
    (void)AtrHexText(bytes);
    if (const auto clocks = ClocksPerBit(bytes))
        (void)DataRateText(*clocks);

    (void)SplitPersonalRecord(bytes);
    (void)SelectSucceeded(bytes);
    for (int count : {0, 1, 2, 100, 112})
        (void)ReadSucceeded(bytes, count);
    return 0;
}
