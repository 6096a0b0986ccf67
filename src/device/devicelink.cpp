#include "device/devicelink.h"

#include "base/eventlog.h"
#include "device/resultname.h"
#include "kvo/contract.h"

#include <algorithm>

namespace pelmora {

namespace {

constexpr int32_t kReplyCapacity = 4096;

// Every failed call goes to the event log, with the request that failed.
// The request is described only when it failed.
template <typename Describe> int32_t Logged(int32_t result, Describe request)
{
    if (result != KVO_OK)
        LogEvent(QStringLiteral("Device call failed: ") + request() + QStringLiteral(" -> ") +
                 ResultText(result));
    return result;
}

// The same for a request to one unit of the reader: a unit it does not
// have refuses every request, which the log has said once already.
template <typename Describe> int32_t Logged(int32_t result, bool absentUnit, Describe request)
{
    if (absentUnit && result == KVO_ERR_NOT_SUPPORTED)
        return result;
    return Logged(result, request);
}

QString Fields(const char *op, int32_t component, const char *codeName, int32_t code)
{
    return QString::fromLatin1(op) + QStringLiteral(" component ") + QString::number(component) + u' ' +
           QString::fromLatin1(codeName) + u' ' + QString::number(code);
}

} // namespace

int DeviceReply::byte(int offset) const
{
    if (offset < 0 || offset >= data.size())
        return -1;
    return static_cast<unsigned char>(data.at(offset));
}

DeviceLink::DeviceLink(KvoLibrary *library)
    : owned_(library ? nullptr : std::make_unique<LinkedKvoLibrary>()), library_(library ? *library : *owned_)
{
}

DeviceReply DeviceLink::Finish(int32_t result, Keep keep)
{
    if (keep == Keep::Result)
        lastResult_ = result;
    const DeviceRecord &r = record_;
    return {result, r.Component, r.Function, r.Status, r.reply(), r.replyText()};
}

bool DeviceLink::Absent(int32_t component) const
{
    return std::find(absentComponents_.begin(), absentComponents_.end(), component) !=
           absentComponents_.end();
}

void DeviceLink::PrepareRecord()
{
    record_.OutData.clear();
    record_.OutCapacity = kReplyCapacity;
    record_.Control = KVO_WAIT_POLL;
    record_.AuxText.clear();
    record_.AuxValue = 0;
    lastResult_ = 0;
    repeatedWaitFailure_ = KVO_OK;
    absentComponents_.clear();
}

void DeviceLink::SetComponentAbsent(int32_t component)
{
    if (!Absent(component))
        absentComponents_.push_back(component);
}

DeviceReply DeviceLink::Enum(bool restart, Keep keep)
{
    if (restart)
        record_.AuxValue = 0;
    const int32_t result = library_.KvoEnum(record_);
    // The end of the list is how every enumeration ends.
    if (result != KVO_END_OF_LIST)
        Logged(result, [] { return QStringLiteral("Enum"); });
    return Finish(result, keep);
}

DeviceReply DeviceLink::Open(const QByteArray &name, Keep keep)
{
    repeatedWaitFailure_ = KVO_OK;
    absentComponents_.clear();
    return Finish(
        Logged(library_.KvoOpen(name, handle_), [&] { return QStringLiteral("Open ") + QuotedBytes(name); }),
        keep);
}

DeviceReply DeviceLink::Close(Keep keep)
{
    const int32_t handle = handle_;
    return Finish(
        Logged(library_.KvoClose(handle), [&] { return QStringLiteral("Close ") + QString::number(handle); }),
        keep);
}

DeviceReply DeviceLink::Get(int32_t component, int32_t property, int32_t type, Keep keep)
{
    record_.Component = component;
    record_.PropertyId = property;
    record_.PropertyType = type;
    const int32_t result = library_.KvoGet(handle_, record_);
    return Finish(
        Logged(result, Absent(component), [&] { return Fields("Get", component, "property", property); }),
        keep);
}

DeviceReply DeviceLink::Set(int32_t component, int32_t property, int32_t type, const QByteArray &data,
                            Keep keep)
{
    record_.Component = component;
    record_.PropertyId = property;
    record_.PropertyType = type;
    record_.InData = data;
    record_.InLength = int32_t(data.size());
    const int32_t result = library_.KvoSet(handle_, record_);
    return Finish(
        Logged(result, Absent(component), [&] { return Fields("Set", component, "property", property); }),
        keep);
}

DeviceReply DeviceLink::Call(int32_t component, int32_t function, const QByteArray &data, int32_t length,
                             Keep keep)
{
    record_.Component = component;
    record_.Function = function;
    record_.InLength = length;
    record_.InData = data;
    const int32_t result = library_.KvoCall(handle_, record_);
    return Finish(
        Logged(result, Absent(component), [&] { return Fields("Call", component, "function", function); }),
        keep);
}

DeviceReply DeviceLink::Call(int32_t component, int32_t function, const QByteArray &data, Keep keep)
{
    return Call(component, function, data, int32_t(data.size()), keep);
}

DeviceReply DeviceLink::Wait(int32_t control, int32_t timeout, Keep keep)
{
    record_.Control = control;
    record_.Timeout = timeout;
    const int32_t result = library_.KvoWait(handle_, record_);
    // A poll, or a wait that only collects what is already queued, finding
    // nothing is no failure.
    const bool looking = timeout <= 1 && (result == KVO_ERR_NO_EVENT || result == KVO_ERR_TIMEOUT);
    if (looking || result == KVO_OK) {
        repeatedWaitFailure_ = KVO_OK;
    } else if (result != repeatedWaitFailure_) {
        repeatedWaitFailure_ = result;
        Logged(result,
               [&] { return QStringLiteral("Wait mode %1, time-out %2 ms").arg(control).arg(timeout); });
    }
    DeviceReply reply = Finish(result, keep);
    if (control != KVO_WAIT_POLL)
        record_.Control = KVO_WAIT_POLL;
    return reply;
}

PcscReaders DeviceLink::PcscReadersFor(const QString &name)
{
    PcscReaders pcsc;
    if (!IsPcscName(name))
        return pcsc;
    switch (library_.KvoPcscReaders(pcsc.names)) {
    case KVO_OK: pcsc.service = PcscReaders::Service::Running; break;
    case KVO_ERR_NO_SERVICE: pcsc.service = PcscReaders::Service::Unreachable; break;
    default: pcsc.names.clear(); break; // nothing to say of PC/SC
    }
    return pcsc;
}

} // namespace pelmora
