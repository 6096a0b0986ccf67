#include "support/scripted_kvo.h"

#include <algorithm>

using namespace pelmora;

ScriptedKvo::ScriptedKvo() = default;

ScriptedKvo::~ScriptedKvo() = default;

void ScriptedKvo::On(const std::string &op, int component, int code, Answer answer, int times)
{
    rules_.push_back({op, component, code, std::move(answer), times});
}

QString ScriptedKvo::Line(const std::string &op, int32_t handle, const QByteArray &name,
                          const DeviceRecord &r)
{
    const QString o = QString::fromStdString(op);
    const auto in = [&r] { return QString::fromLatin1(Hex(r.InData.left(std::max(r.InLength, 0)))); };
    if (op == "Enum")
        return o;
    if (op == "Open")
        return o + ' ' + QString::fromLatin1(name);
    if (op == "Close")
        return o + ' ' + QString::number(handle);
    if (op == "Get")
        return QStringLiteral("Get c%1 p%2 t%3").arg(r.Component).arg(r.PropertyId).arg(r.PropertyType);
    if (op == "Set")
        return QStringLiteral("Set c%1 p%2 t%3 in=%4")
            .arg(r.Component)
            .arg(r.PropertyId)
            .arg(r.PropertyType)
            .arg(in());
    if (op == "Call")
        return QStringLiteral("Call c%1 f%2 in=%3").arg(r.Component).arg(r.Function).arg(in());
    return QStringLiteral("Wait ctl%1 to%2").arg(r.Control).arg(r.Timeout);
}

QStringList ScriptedKvo::Lines(const std::vector<std::string> &skipOps) const
{
    QStringList out;
    for (const auto &c : calls)
        if (std::find(skipOps.begin(), skipOps.end(), c.op) == skipOps.end())
            out << c.line;
    return out;
}

void ScriptedKvo::Record(const std::string &op, int32_t handle, const QByteArray &name, const DeviceRecord &r)
{
    calls.push_back({op, handle, name, r, Line(op, handle, name, r)});
}

bool ScriptedKvo::Apply(const std::string &op, DeviceRecord &r, int32_t &result)
{
    const int code = (op == "Call" || op == "Wait") ? r.Function : r.PropertyId;
    for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
        if (it->op != op || it->times == 0)
            continue;
        if (it->component != -1 && it->component != r.Component)
            continue;
        if (it->code != -1 && it->code != code)
            continue;
        if (it->times > 0)
            --it->times;
        result = it->answer(r);
        return true;
    }
    return false;
}

int32_t ScriptedKvo::KvoEnum(DeviceRecord &r)
{
    Record("Enum", 0, {}, r);
    int32_t result = 0;
    if (Apply("Enum", r, result))
        return result;
    if (r.AuxValue < 0 || r.AuxValue >= int32_t(instances.size()))
        return enumEndCode;
    SetTextReply(r, instances[size_t(r.AuxValue)]);
    ++r.AuxValue;
    return 0;
}

int32_t ScriptedKvo::KvoOpen(const QByteArray &name, int32_t &handle)
{
    Record("Open", 0, name, DeviceRecord{});
    if (openResult != 0)
        return openResult;
    handle = nextHandle++;
    return 0;
}

int32_t ScriptedKvo::KvoClose(int32_t handle)
{
    Record("Close", handle, {}, DeviceRecord{});
    return 0;
}

int32_t ScriptedKvo::KvoGet(int32_t handle, DeviceRecord &r)
{
    Record("Get", handle, {}, r);
    int32_t result = 0;
    if (Apply("Get", r, result))
        return result;
    if (r.Component == 0 && r.PropertyId == 0) {
        if (modelResult == 0)
            SetTextReply(r, model);
        return modelResult;
    }
    if (r.Component == 0 && r.PropertyId == 1) {
        if (softwareIdResult == 0)
            SetTextReply(r, softwareId);
        return softwareIdResult;
    }
    if (r.Component == 130 && r.PropertyId == 0) {
        if (transportResult == 0)
            SetReply(r, QByteArray(1, char(transportStatus)) + QByteArray(3, '\0'));
        return transportResult;
    }
    return 0;
}

int32_t ScriptedKvo::KvoSet(int32_t handle, DeviceRecord &r)
{
    Record("Set", handle, {}, r);
    int32_t result = 0;
    Apply("Set", r, result);
    return result;
}

int32_t ScriptedKvo::KvoCall(int32_t handle, DeviceRecord &r)
{
    Record("Call", handle, {}, r);
    int32_t result = 0;
    if (!Apply("Call", r, result))
        r.Status = 0;
    return result;
}

int32_t ScriptedKvo::KvoWait(int32_t handle, DeviceRecord &r)
{
    Record("Wait", handle, {}, r);
    int32_t result = 259; // nothing to report
    Apply("Wait", r, result);
    return result;
}

int32_t ScriptedKvo::KvoPcscReaders(QList<QByteArray> &names)
{
    ++pcscQueries;
    names = pcscResult == 0 ? pcscReaders : QList<QByteArray>();
    return pcscResult;
}

void SetReply(DeviceRecord &r, const QByteArray &bytes)
{
    r.OutData = bytes;
    r.OutLength = int32_t(bytes.size());
}

void SetTextReply(DeviceRecord &r, const QByteArray &text)
{
    SetReply(r, text + '\0');
}

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

QByteArray FromHex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}
