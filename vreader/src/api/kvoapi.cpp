// The C interface of the device-access library (kvoapi.h), on top of the
// reader model. This layer checks the request record and owns all access
// to the caller's buffers: it reads at most InLength bytes of InData and
// writes at most OutCapacity bytes to OutData. Nothing below it sees a raw
// pointer, and no exception crosses it.

#include "kvo/kvoapi.h"

#include "api/library.h"
#include "request.h"

#include <cstring>
#include <string>
#include <vector>

using vreader::Bytes;
using vreader::Command;
using vreader::Library;
using vreader::Reply;

namespace {

// More than any request of the readers carries.
constexpr int32_t kMaxInLength = 64 * 1024;

int32_t ReadInput(const KvoRequest &r, Bytes &input)
{
    if (r.InLength < 0 || r.InLength > kMaxInLength)
        return KVO_ERR_BAD_ARGUMENT;
    if (r.InLength > 0 && !r.InData)
        return KVO_ERR_BAD_ARGUMENT;
    input.assign(r.InData, r.InData + r.InLength);
    return KVO_OK;
}

// Room for a reply: none without a buffer.
size_t Capacity(const KvoRequest &r)
{
    return r.OutData ? static_cast<size_t>(r.OutCapacity) : 0;
}

// A reply that does not fit is not written at all; OutLength then tells
// the length it needs.
int32_t Deliver(KvoRequest &r, const Bytes &data)
{
    r.OutLength = static_cast<int32_t>(data.size());
    if (data.size() > Capacity(r))
        return KVO_ERR_BUFFER_TOO_SMALL;
    if (!data.empty())
        std::memcpy(r.OutData, data.data(), data.size());
    return KVO_OK;
}

Command CommandOf(const KvoRequest &r)
{
    Command c;
    c.component = r.Component;
    c.function = r.Function;
    c.property = r.PropertyId;
    c.form = r.PropertyType;
    return c;
}

template <typename Body> int32_t Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return KVO_ERR_NOT_RESPONDING;
    }
}

} // namespace

extern "C" {

int32_t KvoEnum(KvoRequest *request)
{
    return Guarded([&] {
        if (!request || request->OutCapacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        std::string name;
        if (const int32_t code = Library::Instance().Enumerate(request->AuxValue, name))
            return code;
        const int32_t code = Deliver(*request, vreader::TextBytes(name));
        if (code == KVO_OK)
            ++request->AuxValue;
        return code;
    });
}

int32_t KvoOpen(const char *name, int32_t *handle)
{
    return Guarded([&] {
        if (!handle)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        *handle = 0;
        if (!name)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        return Library::Instance().Open(name, *handle);
    });
}

int32_t KvoClose(int32_t handle)
{
    return Guarded([&] { return Library::Instance().Close(handle); });
}

int32_t KvoGet(int32_t handle, KvoRequest *request)
{
    return Guarded([&] {
        if (!request || request->OutCapacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        const Reply reply = Library::Instance().Request(handle, Library::Operation::Get, CommandOf(*request));
        if (reply.code != KVO_OK)
            return reply.code;
        return Deliver(*request, reply.data);
    });
}

int32_t KvoSet(int32_t handle, KvoRequest *request)
{
    return Guarded([&] {
        if (!request)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        Command command = CommandOf(*request);
        if (const int32_t code = ReadInput(*request, command.input))
            return code;
        return Library::Instance().Request(handle, Library::Operation::Set, command).code;
    });
}

int32_t KvoCall(int32_t handle, KvoRequest *request)
{
    return Guarded([&] {
        if (!request || request->OutCapacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        Command command = CommandOf(*request);
        if (const int32_t code = ReadInput(*request, command.input))
            return code;
        const Reply reply = Library::Instance().Request(handle, Library::Operation::Call, command);
        request->Status = reply.status;
        if (reply.code != KVO_OK)
            return reply.code;
        return Deliver(*request, reply.data);
    });
}

int32_t KvoWait(int32_t handle, KvoRequest *request)
{
    return Guarded([&] {
        if (!request || request->OutCapacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        vreader::DeviceEvent event;
        const int32_t code = Library::Instance().Wait(handle, request->Control == 1, request->Timeout,
                                                      Capacity(*request), event);
        if (code == KVO_ERR_BUFFER_TOO_SMALL)
            request->OutLength = static_cast<int32_t>(event.data.size());
        if (code != KVO_OK)
            return code;
        request->Component = event.component;
        request->Function = event.function;
        request->Status = event.status;
        return Deliver(*request, event.data);
    });
}

void KvoSetClock(KvoNowFn now_ms, KvoSleepFn sleep_ms, void *context)
{
    Guarded([&] {
        Library::Instance().SetClock(now_ms, sleep_ms, context);
        return int32_t{KVO_OK};
    });
}

int32_t KvoReloadConfig(const char *path)
{
    return Guarded([&] { return Library::Instance().ReloadConfig(path); });
}

int32_t KvoLoadConfigText(const char *json)
{
    return Guarded([&] { return Library::Instance().LoadConfigText(json); });
}

int32_t KvoConfigOrigin(char *text, int32_t capacity)
{
    return Guarded([&] {
        if (!text || capacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        const std::string origin = Library::Instance().ConfigOrigin();
        if (origin.size() + 1 > static_cast<size_t>(capacity))
            return int32_t{KVO_ERR_BUFFER_TOO_SMALL};
        std::memcpy(text, origin.c_str(), origin.size() + 1);
        return int32_t{KVO_OK};
    });
}

int32_t KvoPcscReaders(char *text, int32_t capacity)
{
    return Guarded([&] {
        if (!text || capacity < 0)
            return int32_t{KVO_ERR_BAD_ARGUMENT};
        std::vector<std::string> names;
        if (const int32_t code = Library::Instance().PcscReaders(names))
            return code;
        // Each name with its zero byte, then the empty name that ends the list.
        std::string list;
        for (const std::string &name : names)
            list.append(name).push_back('\0');
        list.push_back('\0');
        if (list.size() > static_cast<size_t>(capacity))
            return int32_t{KVO_ERR_BUFFER_TOO_SMALL};
        std::memcpy(text, list.data(), list.size());
        return int32_t{KVO_OK};
    });
}

int32_t KvoSetTrace(const char *path)
{
    return Guarded([&] {
        Library::Instance().SetTrace(path ? path : "");
        return int32_t{KVO_OK};
    });
}

int32_t KvoOnTraceFailure(KvoTraceFailureHandler handler, void *context)
{
    return Guarded([&] {
        Library::Instance().OnTraceFailure({handler, context});
        return int32_t{KVO_OK};
    });
}

} // extern "C"
