#include "device/requests.h"

#include "device/devicerecord.h"
#include "device/kvo.h"
#include "kvo/contract.h"

namespace pelmora {

namespace {

constexpr int32_t kReplyCapacity = 4096;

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
}

DeviceReply Enum(bool restart, Keep keep)
{
    if (restart)
        DeviceRequest.AuxValue = 0;
    return Finish(Kvo().KvoEnum(DeviceRequest), keep);
}

DeviceReply Open(const QByteArray &name, Keep keep)
{
    return Finish(Kvo().KvoOpen(name, DeviceHandle), keep);
}

DeviceReply Close(Keep keep)
{
    return Finish(Kvo().KvoClose(DeviceHandle), keep);
}

DeviceReply Get(int32_t component, int32_t property, int32_t type, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    return Finish(Kvo().KvoGet(DeviceHandle, DeviceRequest), keep);
}

DeviceReply Set(int32_t component, int32_t property, int32_t type, const QByteArray &data, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    DeviceRequest.InData = data;
    DeviceRequest.InLength = int32_t(data.size());
    return Finish(Kvo().KvoSet(DeviceHandle, DeviceRequest), keep);
}

DeviceReply Call(int32_t component, int32_t function, const QByteArray &data, int32_t length, Keep keep)
{
    DeviceRequest.Component = component;
    DeviceRequest.Function = function;
    DeviceRequest.InLength = length;
    DeviceRequest.InData = data;
    return Finish(Kvo().KvoCall(DeviceHandle, DeviceRequest), keep);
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
    DeviceReply reply = Finish(result, keep);
    if (control != KVO_WAIT_POLL)
        DeviceRequest.Control = KVO_WAIT_POLL;
    return reply;
}

} // namespace pelmora
