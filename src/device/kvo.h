#pragma once
// The one seam between the program and the device-access library.
//
// The program never calls the C functions itself: a device link
// (requests.h) goes through a KvoLibrary, by default the linked library
// (our virtual reader), which tests replace with a scripted device.

#include "device/devicerecord.h"
#include "kvo/kvoapi.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace pelmora {

class KvoLibrary {
public:
    virtual ~KvoLibrary() = default;
    virtual int32_t KvoEnum(DeviceRecord &request) = 0;
    virtual int32_t KvoOpen(const QByteArray &name, int32_t &handle) = 0;
    virtual int32_t KvoClose(int32_t handle) = 0;
    virtual int32_t KvoGet(int32_t handle, DeviceRecord &request) = 0;
    virtual int32_t KvoSet(int32_t handle, DeviceRecord &request) = 0;
    virtual int32_t KvoCall(int32_t handle, DeviceRecord &request) = 0;
    virtual int32_t KvoWait(int32_t handle, DeviceRecord &request) = 0;
    // Our library's own: the PC/SC instances pcscd's readers make now
    // (KvoPcscReaders), or why there are none (KVO_ERR_NO_SERVICE,
    // KVO_ERR_NOT_SUPPORTED).
    virtual int32_t KvoPcscReaders(QList<QByteArray> &names) = 0;
};

// The seven operations of a C library with the device library's interface.
struct KvoFunctions {
    int32_t (*Enum)(KvoRequest *request);
    int32_t (*Open)(const char *name, int32_t *handle);
    int32_t (*Close)(int32_t handle);
    int32_t (*Get)(int32_t handle, KvoRequest *request);
    int32_t (*Set)(int32_t handle, KvoRequest *request);
    int32_t (*Call)(int32_t handle, KvoRequest *request);
    int32_t (*Wait)(int32_t handle, KvoRequest *request);
};

// The operations of the library the program is linked with.
KvoFunctions LinkedKvoFunctions();

// Forwards to a C library, copying the record in and out so that the
// library never sees more than InLength bytes nor writes past OutCapacity,
// and the record never takes more than OutCapacity bytes back.
class LinkedKvoLibrary final : public KvoLibrary {
public:
    explicit LinkedKvoLibrary(const KvoFunctions &functions = LinkedKvoFunctions()) : c_(functions) {}

    int32_t KvoEnum(DeviceRecord &request) override;
    int32_t KvoOpen(const QByteArray &name, int32_t &handle) override;
    int32_t KvoClose(int32_t handle) override;
    int32_t KvoGet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoSet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoCall(int32_t handle, DeviceRecord &request) override;
    int32_t KvoWait(int32_t handle, DeviceRecord &request) override;
    // Always the linked library's: a C library of the maker's interface
    // has no such function.
    int32_t KvoPcscReaders(QList<QByteArray> &names) override;

private:
    KvoFunctions c_;
};

// Hands the linked library the program's clock (AppClock, whichever clock
// is installed when the library asks), so that the readers' timing and the
// program's time-outs follow one clock. Called once at start-up.
void HandClockToLibrary();

// Where the linked library's configuration came from, in words.
QString LibraryConfigOrigin();
// Has the linked library trace every request and reply to `path` for the
// rest of the run (empty: as its configuration says); false when the
// library refused.
bool SetLibraryTrace(const QString &path);
// `report` is told, with the system's reason, when the linked library could
// not open its trace file or write a line to it (once for each file).
// Called inside the failing request: it must not make requests.
void OnLibraryTraceFailure(std::function<void(const QString &reason)> report);

} // namespace pelmora
