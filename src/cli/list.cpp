// pelmora-cli list: the device instances the library lists, each opened
// for a moment to ask what it is.

#include "cli/cli.h"

#include "device/devicerecord.h"
#include "device/requests.h"
#include "device/resultname.h"
#include "kvo/contract.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace pelmora::cli {

namespace {

// The device library's names for the PC/SC readers it serves.
const QByteArray kPcscPrefix = QByteArrayLiteral("PCSC: ");

struct Instance {
    QByteArray name;
    int32_t openResult = 0;
    std::optional<QByteArray> model, software;
    bool pcsc = false;
    std::optional<bool> cardPresent; // PC/SC: the transport status, when it answered
};

// Every name the library lists, in its order; nothing (after a line on
// stderr) when the enumeration failed.
std::optional<std::vector<QByteArray>> ListedNames()
{
    PrepareRecord();
    std::vector<QByteArray> names;
    for (;;) {
        const DeviceReply r = Enum(false, Keep::Nothing);
        if (r.result == KVO_END_OF_LIST)
            return names;
        if (!r.ok()) {
            Failure(QStringLiteral("the device library could not list its instances: ") +
                    ResultText(r.result));
            return std::nullopt;
        }
        names.push_back(r.text);
    }
}

Instance Examine(const QByteArray &name)
{
    Instance i;
    i.name = name;
    i.pcsc = name.startsWith(kPcscPrefix);
    const DeviceReply opened = Open(name, Keep::Nothing);
    i.openResult = opened.result;
    if (!opened.ok())
        return i;
    if (const DeviceReply r = Get(KVO_COMP_DEVICE, KVO_DEVICE_MODEL, KVO_TYPE_TEXT, Keep::Nothing); r.ok())
        i.model = r.text;
    if (const DeviceReply r = Get(KVO_COMP_DEVICE, KVO_DEVICE_SOFTWARE, KVO_TYPE_TEXT, Keep::Nothing); r.ok())
        i.software = r.text;
    if (i.pcsc) {
        // A card in a PC/SC reader counts as at the slot and seated.
        const DeviceReply status = Get(KVO_COMP_TRANSPORT, KVO_TR_STATUS, KVO_TYPE_INT32, Keep::Nothing);
        if (status.ok() && !status.data.isEmpty())
            i.cardPresent = (status.byte(0) & KVO_TR_AT_SLOT) != 0;
    }
    Close(Keep::Nothing);
    return i;
}

QString Text(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(*bytes) : QStringLiteral("?");
}

nlohmann::ordered_json Json(const Instance &i)
{
    nlohmann::ordered_json o;
    o["name"] = Utf8(QString::fromLatin1(i.name));
    o["opened"] = i.openResult == KVO_OK;
    if (i.openResult != KVO_OK) {
        o["error"] = Utf8(ResultText(i.openResult));
        return o;
    }
    const auto orNull = [](const std::optional<QByteArray> &b) {
        return b ? nlohmann::ordered_json(Utf8(QString::fromLatin1(*b))) : nlohmann::ordered_json(nullptr);
    };
    o["model"] = orNull(i.model);
    o["software"] = orNull(i.software);
    if (i.pcsc) {
        o["reader"] = Utf8(QString::fromLatin1(i.name.mid(kPcscPrefix.size())));
        o["cardPresent"] =
            i.cardPresent ? nlohmann::ordered_json(*i.cardPresent) : nlohmann::ordered_json(nullptr);
    }
    return o;
}

// Columns lined up: name, model, software, and for PC/SC the card.
void PrintTable(const std::vector<Instance> &instances)
{
    qsizetype nameWidth = 0, modelWidth = 0, softwareWidth = 0;
    for (const Instance &i : instances) {
        nameWidth = std::max(nameWidth, i.name.size());
        if (i.openResult == KVO_OK) {
            modelWidth = std::max(modelWidth, Text(i.model).size());
            softwareWidth = std::max(softwareWidth, Text(i.software).size());
        }
    }
    for (const Instance &i : instances) {
        QString line = QString::fromLatin1(i.name).leftJustified(nameWidth) + QStringLiteral("  ");
        if (i.openResult != KVO_OK) {
            Print(line + QStringLiteral("not opened: ") + ResultText(i.openResult));
            continue;
        }
        line += Text(i.model).leftJustified(modelWidth) + QStringLiteral("  ") + Text(i.software);
        if (i.pcsc) {
            line = line.leftJustified(nameWidth + modelWidth + softwareWidth + 4) + QStringLiteral("  ");
            line += !i.cardPresent   ? QStringLiteral("card presence unknown")
                    : *i.cardPresent ? QStringLiteral("card present")
                                     : QStringLiteral("no card");
        }
        Print(line.trimmed());
    }
}

} // namespace

int RunList(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("list [options]"),
        QStringLiteral(
            "Lists the device instances the device library offers, with the model and software of\n"
            "each one that can be opened; a PC/SC reader (\"PCSC: ...\") also says whether a card\n"
            "is in it.\n"
            "Exit status: 0, 1 when the library could not list its instances, 2 for a usage error."));
    cli.AddDeviceOptions(false);
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per instance and line."));
    cli.Parser().addOption(json);
    if (const std::optional<int> end = cli.Parse(arguments))
        return *end;
    if (!cli.Positional().isEmpty())
        return UsageError(QStringLiteral("list: unexpected argument '%1'").arg(cli.Positional().first()));
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    const std::optional<std::vector<QByteArray>> names = ListedNames();
    if (!names)
        return kExitFailed;
    std::vector<Instance> instances;
    for (const QByteArray &name : *names) {
        instances.push_back(Examine(name));
        if (cli.IsSet(json))
            PrintJson(Json(instances.back()));
    }
    if (!cli.IsSet(json))
        PrintTable(instances);
    return kExitOk;
}

} // namespace pelmora::cli
