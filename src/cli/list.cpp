// pelmora-cli list: the device instances the library lists, each opened
// for a moment to ask what it is.

#include "cli/cli.h"

#include "device/devicelink.h"
#include "device/directory.h"
#include "device/resultname.h"

#include <QByteArray>
#include <algorithm>
#include <vector>

namespace pelmora::cli {

namespace {

// The device library's names for the PC/SC readers it serves.
const QByteArray kPcscPrefix = QByteArrayLiteral("PCSC: ");

using Instance = ExaminedInstance;

QString Text(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(*bytes) : QStringLiteral("?");
}

nlohmann::ordered_json Json(const Instance &i)
{
    nlohmann::ordered_json o;
    o["name"] = Utf8(QString::fromLatin1(i.name));
    o["opened"] = i.Opened();
    if (!i.Opened()) {
        o["error"] = Utf8(ResultText(i.openResult));
        return o;
    }
    const auto orNull = [](const std::optional<QByteArray> &b) {
        return b ? nlohmann::ordered_json(Utf8(QString::fromLatin1(*b))) : nlohmann::ordered_json(nullptr);
    };
    o["model"] = orNull(i.identity.model);
    o["software"] = orNull(i.identity.software);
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
        if (i.Opened()) {
            modelWidth = std::max(modelWidth, Text(i.identity.model).size());
            softwareWidth = std::max(softwareWidth, Text(i.identity.software).size());
        }
    }
    for (const Instance &i : instances) {
        QString line = QString::fromLatin1(i.name).leftJustified(nameWidth) + QStringLiteral("  ");
        if (!i.Opened()) {
            Print(line + QStringLiteral("not opened: ") + ResultText(i.openResult));
            continue;
        }
        line += Text(i.identity.model).leftJustified(modelWidth) + QStringLiteral("  ") +
                Text(i.identity.software);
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

    DeviceLink link;
    link.PrepareRecord();
    const InstanceList listed = ListInstances(link, false);
    if (!listed.Complete())
        return Failure(QStringLiteral("the device library could not list its instances: ") +
                       ResultText(listed.result));
    std::vector<Instance> instances;
    for (const QByteArray &name : listed.names) {
        instances.push_back(ExamineInstance(link, name));
        if (cli.IsSet(json))
            PrintJson(Json(instances.back()));
    }
    if (!cli.IsSet(json))
        PrintTable(instances);
    return kExitOk;
}

} // namespace pelmora::cli
