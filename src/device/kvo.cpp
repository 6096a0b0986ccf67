#include "device/kvo.h"

#include "base/clock.h"

#include <QFile>
#include <algorithm>
#include <vector>

namespace pelmora {

namespace {

// The most the list of PC/SC readers may take.
constexpr size_t kMaxPcscListBytes = 1 << 20;

// Runs one C operation on a copy of the record. The reply buffer starts out
// holding the previous reply, so an operation that leaves OutData alone
// leaves the same bytes behind.
template <typename Op> int32_t Marshal(DeviceRecord &r, Op op)
{
    const int capacity = std::max<int32_t>(r.OutCapacity, 0);
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1, 0);
    std::copy_n(reinterpret_cast<const uint8_t *>(r.OutData.constData()),
                std::min<qsizetype>(r.OutData.size(), capacity), out.begin());

    // The library may read InLength bytes; never let that run past our data.
    QByteArray in = r.InData;
    if (r.InLength > in.size())
        in.append(QByteArray(r.InLength - in.size(), '\0'));
    QByteArray aux = r.AuxText;

    KvoRequest c{};
    c.Control = r.Control;
    c.Component = r.Component;
    c.Function = r.Function;
    c.Status = r.Status;
    c.AuxText = aux.constData();
    c.PropertyId = r.PropertyId;
    c.PropertyType = r.PropertyType;
    c.InData = reinterpret_cast<const uint8_t *>(in.constData());
    c.InLength = r.InLength;
    c.OutData = out.data();
    c.OutCapacity = capacity;
    c.OutLength = r.OutLength;
    c.Timeout = r.Timeout;
    c.AuxValue = r.AuxValue;

    const int32_t result = op(&c);

    r.Control = c.Control;
    r.Component = c.Component;
    r.Function = c.Function;
    r.Status = c.Status;
    r.PropertyId = c.PropertyId;
    r.PropertyType = c.PropertyType;
    r.InLength = c.InLength;
    r.OutLength = c.OutLength;
    r.Timeout = c.Timeout;
    r.AuxValue = c.AuxValue;
    const int kept = std::clamp<int32_t>(c.OutLength, 0, capacity);
    r.OutData = QByteArray(reinterpret_cast<const char *>(out.data()), kept);
    return result;
}

int64_t LibraryNow(void *)
{
    return AppClock().NowMs();
}
void LibrarySleep(void *, int32_t ms)
{
    AppClock().SleepMs(ms);
}

} // namespace

KvoFunctions LinkedKvoFunctions()
{
    return {&::KvoEnum, &::KvoOpen, &::KvoClose, &::KvoGet, &::KvoSet, &::KvoCall, &::KvoWait};
}

void HandClockToLibrary()
{
    ::KvoSetClock(&LibraryNow, &LibrarySleep, nullptr);
}

QString LibraryConfigOrigin()
{
    std::vector<char> text(4096);
    if (::KvoConfigOrigin(text.data(), int32_t(text.size())) != KVO_OK)
        return QStringLiteral("a configuration it does not name");
    return QString::fromLocal8Bit(text.data());
}

bool SetLibraryTrace(const QString &path)
{
    return ::KvoSetTrace(path.isEmpty() ? nullptr : QFile::encodeName(path).constData()) == KVO_OK;
}

void OnLibraryTraceFailure(std::function<void(const QString &reason)> report)
{
    static std::function<void(const QString &)> told;
    told = std::move(report);
    KvoTraceFailureHandler handler = nullptr;
    if (told)
        handler = [](const char *reason, void *) { told(QString::fromLocal8Bit(reason)); };
    ::KvoOnTraceFailure(handler, nullptr);
}

int32_t LinkedKvoLibrary::KvoEnum(DeviceRecord &request)
{
    return Marshal(request, [this](KvoRequest *c) { return c_.Enum(c); });
}

int32_t LinkedKvoLibrary::KvoOpen(const QByteArray &name, int32_t &handle)
{
    // The name goes as a NUL-terminated string: anything after an embedded
    // zero byte cannot be part of it.
    return c_.Open(name.constData(), &handle);
}

int32_t LinkedKvoLibrary::KvoClose(int32_t handle)
{
    return c_.Close(handle);
}

int32_t LinkedKvoLibrary::KvoGet(int32_t handle, DeviceRecord &request)
{
    return Marshal(request, [this, handle](KvoRequest *c) { return c_.Get(handle, c); });
}

int32_t LinkedKvoLibrary::KvoSet(int32_t handle, DeviceRecord &request)
{
    return Marshal(request, [this, handle](KvoRequest *c) { return c_.Set(handle, c); });
}

int32_t LinkedKvoLibrary::KvoCall(int32_t handle, DeviceRecord &request)
{
    return Marshal(request, [this, handle](KvoRequest *c) { return c_.Call(handle, c); });
}

int32_t LinkedKvoLibrary::KvoWait(int32_t handle, DeviceRecord &request)
{
    return Marshal(request, [this, handle](KvoRequest *c) { return c_.Wait(handle, c); });
}

int32_t LinkedKvoLibrary::KvoPcscReaders(QList<QByteArray> &names)
{
    names.clear();
    // Room for a few hundred readers; a list that needs more is not believed.
    std::vector<char> text(4096);
    int32_t result = KVO_ERR_BUFFER_TOO_SMALL;
    while (result == KVO_ERR_BUFFER_TOO_SMALL && text.size() <= kMaxPcscListBytes) {
        result = ::KvoPcscReaders(text.data(), int32_t(text.size()));
        if (result == KVO_ERR_BUFFER_TOO_SMALL)
            text.resize(text.size() * 4);
    }
    if (result != KVO_OK)
        return result;
    // Names ended by a zero byte each, the list by an empty one; nothing is
    // read past the buffer, whatever the library left in it.
    const char *const end = text.data() + text.size();
    for (const char *at = text.data(); at < end && *at != '\0';) {
        const char *const stop = std::find(at, end, '\0');
        names.append(QByteArray(at, stop - at));
        at = stop + 1;
    }
    return KVO_OK;
}

} // namespace pelmora
