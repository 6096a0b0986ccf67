#include "device/rawrequest.h"

#include "device/devicelink.h"
#include "kvo/contract.h"

#include <algorithm>

namespace pelmora {

namespace {

// As much as the program's own requests take back.
constexpr int32_t kReplyCapacity = 4096;

} // namespace

const char *OperationName(RequestOperation op)
{
    switch (op) {
    case RequestOperation::Get: return "Get";
    case RequestOperation::Set: return "Set";
    case RequestOperation::Call: return "Call";
    case RequestOperation::Wait: return "Wait";
    }
    return "";
}

RawReply SendRawRequest(DeviceLink &link, const RawRequest &request)
{
    DeviceRecord r;
    r.OutCapacity = kReplyCapacity;
    r.Control = KVO_WAIT_POLL;
    KvoLibrary &library = link.Library();
    int32_t result = 0;
    switch (request.op) {
    case RequestOperation::Get:
        r.Component = request.component;
        r.PropertyId = request.code;
        r.PropertyType = request.type;
        result = library.KvoGet(link.Handle(), r);
        break;
    case RequestOperation::Set:
        r.Component = request.component;
        r.PropertyId = request.code;
        r.PropertyType = request.type;
        r.InData = request.inData;
        r.InLength = int32_t(request.inData.size());
        result = library.KvoSet(link.Handle(), r);
        break;
    case RequestOperation::Call:
        r.Component = request.component;
        r.Function = request.code;
        r.InData = request.inData;
        r.InLength = int32_t(request.inData.size());
        result = library.KvoCall(link.Handle(), r);
        break;
    case RequestOperation::Wait:
        r.Control = request.code;
        r.Timeout = request.type;
        result = library.KvoWait(link.Handle(), r);
        break;
    }
    RawReply reply;
    reply.result = result;
    reply.status = r.Status;
    reply.outLength = r.OutLength;
    if (result == KVO_OK)
        reply.outData = r.reply();
    reply.component = r.Component;
    reply.function = r.Function;
    return reply;
}

} // namespace pelmora
