#pragma once
// One card as `pelmora-cli read` prints it: what its stripe and its chip
// gave, as text lines or as one JSON object (the schema is in the README).

#include "magstripe/magreader.h"
#include "smartcard/smartcardreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace pelmora {
class CardNames;
}

namespace pelmora::cli {

struct CardRecord {
    int number = 0;                 // 1 for the first card of the run
    std::optional<MagRead> stripe;  // nothing: no read was shown
    std::optional<SlotResult> chip; // nothing: the chip was not addressed
    QString time;                   // when its cycle ended, ISO 8601 with milliseconds
    QString device;                 // the device instance it was read on
};

// atrdecode's usual report of an ATR as (name, value) pairs, in its order.
std::vector<std::pair<QString, QString>> AtrReportFields(const QByteArray &atr);

// The record as indented text lines under "Card N".
QStringList CardRecordText(const CardRecord &record, CardNames &names);
// The record as one JSON object.
nlohmann::ordered_json CardRecordJson(const CardRecord &record, CardNames &names);

} // namespace pelmora::cli
