#include "cli/cardrecord.h"

#include "base/eventlog.h"
#include "base/hex.h"
#include "cli/cli.h"
#include "magstripe/tracks.h"
#include "smartcard/cardnames.h"

#include <cstdint>
#include <kvo_atr/report.h>
#include <span>
#include <string>

namespace pelmora::cli {

namespace {

using Json = nlohmann::ordered_json;

// A text for JSON, or null.
Json OrNull(const std::optional<QString> &text)
{
    return text ? Json(Utf8(*text)) : Json(nullptr);
}

// Device text for a terminal: control characters spelt out, one line.
QString Shown(const QString &text)
{
    return EscapeForLog(text);
}

std::optional<QString> FormatOf(const MagReadResult &result)
{
    return result.CardType ? CardFormatText(*result.CardType) : std::nullopt;
}

QString TrackText(const std::optional<QByteArray> &track)
{
    return track ? Shown(BytesToText(*track)) : QStringLiteral("none");
}

void AppendStripeText(QStringList &lines, const std::optional<MagRead> &stripe)
{
    if (!stripe) {
        lines << QStringLiteral("  Stripe: not read");
        return;
    }
    const MagReadResult &r = stripe->Result;
    QString status = QStringLiteral("  Stripe: ") + ReadStatusText(r).value_or(QStringLiteral("no status"));
    if (const std::optional<QString> format = FormatOf(r))
        status += QStringLiteral(", format ") + *format;
    lines << status;
    for (size_t i = 0; i < r.Tracks.size(); ++i)
        lines << QStringLiteral("  Track %1: ").arg(i + 1) + TrackText(r.Tracks[i]);
}

void AppendChipText(QStringList &lines, const std::optional<SlotResult> &chip, CardNames &names)
{
    if (!chip) {
        lines << QStringLiteral("  Chip: not read");
        return;
    }
    if (!chip->Selected) {
        lines << QStringLiteral("  Chip: the slot could not be selected");
        return;
    }
    if (!chip->Activated()) {
        lines << QStringLiteral("  Chip: no answer to reset");
        return;
    }
    lines << QStringLiteral("  ATR: ") + SpacedHex(*chip->Atr);
    for (const auto &[name, value] : AtrReportFields(*chip->Atr))
        lines << QStringLiteral("    ") + name + u'=' + value;
    for (const QString &name : names.Lookup(*chip->Atr))
        lines << QStringLiteral("  Card name: ") + Shown(name);
    if (chip->Protocol)
        lines << QStringLiteral("  Protocol: ") + *chip->Protocol;
    if (chip->DataRate)
        lines << QStringLiteral("  Bit rate: ") + *chip->DataRate;
    if (chip->Cardholder)
        lines << QStringLiteral("  Cardholder: ") + Shown(chip->Cardholder->name);
    if (chip->Photo) {
        QString photo = QStringLiteral("  Photo: %1 bytes").arg(chip->Photo->size());
        if (!chip->PhotoFile.isEmpty())
            photo += QStringLiteral(", written to ") + chip->PhotoFile;
        else if (chip->PhotoNotSaved)
            photo += QStringLiteral(", not written: ") + *chip->PhotoNotSaved;
        lines << photo;
    }
}

} // namespace

std::vector<std::pair<QString, QString>> AtrReportFields(const QByteArray &atr)
{
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t *>(atr.constData()),
                                         size_t(atr.size()));
    std::vector<std::pair<QString, QString>> fields;
    const QString report = QString::fromStdString(kvo::atr::FormatReport(bytes));
    for (const QString &line : report.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            fields.emplace_back(line.left(equals), line.mid(equals + 1));
    }
    return fields;
}

QStringList CardRecordText(const CardRecord &record, CardNames &names)
{
    QStringList lines{QStringLiteral("Card %1").arg(record.number)};
    AppendStripeText(lines, record.stripe);
    AppendChipText(lines, record.chip, names);
    lines << QStringLiteral("  Time: ") + record.time;
    lines << QStringLiteral("  Device: ") + Shown(record.device);
    return lines;
}

Json CardRecordJson(const CardRecord &record, CardNames &names)
{
    Json card;
    card["card"] = record.number;
    card["time"] = Utf8(record.time);
    card["device"] = Utf8(record.device);

    if (record.stripe) {
        const MagReadResult &r = record.stripe->Result;
        Json tracks = Json::array();
        for (const std::optional<QByteArray> &track : r.Tracks)
            tracks.push_back(track ? Json(Utf8(BytesToText(*track))) : Json(nullptr));
        card["stripe"] = {
            {"status", OrNull(ReadStatusText(r))}, {"format", OrNull(FormatOf(r))}, {"tracks", tracks}};
    } else {
        card["stripe"] = nullptr;
    }

    const SlotResult *chip = record.chip ? &*record.chip : nullptr;
    if (chip && chip->Activated()) {
        Json fields = Json::object();
        for (const auto &[name, value] : AtrReportFields(*chip->Atr))
            fields[Utf8(name)] = Utf8(value);
        Json list = Json::array();
        for (const QString &name : names.Lookup(*chip->Atr))
            list.push_back(Utf8(name));
        card["atr"] = {{"hex", Utf8(SpacedHex(*chip->Atr))}, {"fields", fields}, {"names", list}};
    } else {
        card["atr"] = nullptr;
    }
    card["protocol"] = chip ? OrNull(chip->Protocol) : Json(nullptr);
    card["dataRate"] = chip ? OrNull(chip->DataRate) : Json(nullptr);
    card["cardholder"] = chip && chip->Cardholder ? Json(Utf8(chip->Cardholder->name)) : Json(nullptr);
    if (chip && chip->Photo) {
        Json photo = {{"bytes", chip->Photo->size()},
                      {"file", chip->PhotoFile.isEmpty() ? Json(nullptr) : Json(Utf8(chip->PhotoFile))}};
        if (chip->PhotoNotSaved)
            photo["notWritten"] = Utf8(*chip->PhotoNotSaved);
        card["photo"] = photo;
    } else {
        card["photo"] = nullptr;
    }
    return card;
}

} // namespace pelmora::cli
