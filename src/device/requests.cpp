#include "device/requests.h"

#include "base/eventlog.h"
#include "device/devicerecord.h"
#include "device/kvo.h"
#include "device/resultname.h"
#include "kvo/contract.h"

#include <algorithm>
#include <vector>

namespace pelmora {

namespace {

constexpr int32_t kReplyCapacity = 4096;

// The failure of the last wait, while waits keep failing the same way. A
// library that cannot deliver a queued event (one too long for the reply
// buffer) may fail every wait after it; the log says so once, not at every
// poll.
int32_t g_repeatedWaitFailure = KVO_OK;

// The units the open reader does not have (SetComponentAbsent).
std::vector<int32_t> g_absentComponents;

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
template <typename Describe> int32_t Logged(int32_t result, int32_t component, Describe request)
{
    const bool absent = std::find(g_absentComponents.begin(), g_absentComponents.end(), component) !=
                        g_absentComponents.end();
    if (absent && result == KVO_ERR_NOT_SUPPORTED)
        return result;
    return Logged(result, request);
}

QString Fields(const char *op, int32_t component, const char *codeName, int32_t code)
{
    return QString::fromLatin1(op) + QStringLiteral(" component ") + QString::number(component) + u' ' +
           QString::fromLatin1(codeName) + u' ' + QString::number(code);
}

DeviceReply Finish(int32_t result, Keep keep)
{
    if (keep == Keep::Result)
        LastResult = result;
    const DeviceRecord &r = DeviceRequest;
    return {result, r.Component, r.Function, r.Status, r.reply(), r.replyText()};
}

} // namespace

int DeviceReply::byte(int offset) const
{
    if (offset < 0 || offset >= data.size())
        return -1;
    return static_cast<unsigned char>(data.at(offset));
}

void PrepareRecord()
{
    DeviceRequest.OutData.clear();
    DeviceRequest.OutCapacity = kReplyCapacity;
    DeviceRequest.Control = KVO_WAIT_POLL;
    DeviceRequest.AuxText.clear();
    DeviceRequest.AuxValue = 0;
    LastResult = 0;
    g_repeatedWaitFailure = KVO_OK;
    g_absentComponents.clear();
}

void SetComponentAbsent(int32_t component)
{
    if (std::find(g_absentComponents.begin(), g_absentComponents.end(), component) ==
        g_absentComponents.end())
        g_absentComponents.push_back(component);
}

DeviceReply Enum(bool restart, Keep keep)
{
    if (restart)
        DeviceRequest.AuxValue = 0;
    const int32_t result = Kvo().KvoEnum(DeviceRequest);
    // The end of the list is how every enumeration ends.
    if (result != KVO_END_OF_LIST)
        Logged(result, [] { return QStringLiteral("Enum"); });
    return Finish(result, keep);
}

DeviceReply Open(const QByteArray &name, Keep keep)
{
    g_repeatedWaitFailure = KVO_OK;
    g_absentComponents.clear();
    return Finish(Logged(Kvo().KvoOpen(name, DeviceHandle),
                         [&] { return QStringLiteral("Open ") + QuotedBytes(name); }),
                  keep);
}

DeviceReply Close(Keep keep)
{
    const int32_t handle = DeviceHandle;
    return Finish(
        Logged(Kvo().KvoClose(handle), [&] { return QStringLiteral("Close ") + QString::number(handle); }),
        keep);
}

DeviceReply Get(int32_t component, int32_t property, int32_t type, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    return Finish(Logged(Kvo().KvoGet(DeviceHandle, DeviceRequest), component,
                         [&] { return Fields("Get", component, "property", property); }),
                  keep);
}

DeviceReply Set(int32_t component, int32_t property, int32_t type, const QByteArray &data, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    DeviceRequest.InData = data;
    DeviceRequest.InLength = int32_t(data.size());
    return Finish(Logged(Kvo().KvoSet(DeviceHandle, DeviceRequest), component,
                         [&] { return Fields("Set", component, "property", property); }),
                  keep);
}

DeviceReply Call(int32_t component, int32_t function, const QByteArray &data, int32_t length, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.Function = function;
    DeviceRequest.InLength = length;
    DeviceRequest.InData = data;
    return Finish(Logged(Kvo().KvoCall(DeviceHandle, DeviceRequest), component,
                         [&] { return Fields("Call", component, "function", function); }),
                  keep);
}

DeviceReply Call(int32_t component, int32_t function, const QByteArray &data, Keep keep)
{
    return Call(component, function, data, int32_t(data.size()), keep);
}

DeviceReply Wait(int32_t control, int32_t timeout, Keep keep)
{
    DeviceRequest.Control = control;
    DeviceRequest.Timeout = timeout;
    const int32_t result = Kvo().KvoWait(DeviceHandle, DeviceRequest);
    // A poll, or a wait that only collects what is already queued, finding
    // nothing is no failure.
    const bool looking = timeout <= 1 && (result == KVO_ERR_NO_EVENT || result == KVO_ERR_TIMEOUT);
    if (looking || result == KVO_OK) {
        g_repeatedWaitFailure = KVO_OK;
    } else if (result != g_repeatedWaitFailure) {
        g_repeatedWaitFailure = result;
        Logged(result,
               [&] { return QStringLiteral("Wait mode %1, time-out %2 ms").arg(control).arg(timeout); });
    }
    DeviceReply reply = Finish(result, keep);
    if (control != KVO_WAIT_POLL)
        DeviceRequest.Control = KVO_WAIT_POLL;
    return reply;
}

} // namespace pelmora
