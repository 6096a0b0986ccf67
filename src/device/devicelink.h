#pragma once
// The link to one device: the request record every operation takes, the
// open handle, the last stored result, and the helpers that make requests
// on them. Whoever opens a device owns its link; nothing here is shared
// between links. Each helper sets exactly the fields its operation reads,
// immediately before the call (other fields keep what earlier calls left),
// stores the result in LastResult unless told not to, and returns what
// came back, so that no caller reads the record after the fact.

#include "device/devicerecord.h"
#include "device/kvo.h"
#include "device/pcscreaders.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelmora {

// Whether LastResult takes an operation's result. Most calls store it; a
// few are tested on the spot and must leave the stored result alone.
enum class Keep { Result, Nothing };

// What one operation gave back.
struct DeviceReply {
    int32_t result = 0;    // the library's result code, 0 for success
    int32_t component = 0; // after a wait: the unit reporting
    int32_t function = 0;  // after a wait: the function completed
    int32_t status = 0;    // 0 / 2 done, 128 pending, else failed
    QByteArray data;       // the first OutLength bytes, bounded by what arrived
    QByteArray text;       // a text reply without its terminating zero

    bool ok() const { return result == 0; }
    // Byte at `offset` of the data, or -1 when the data do not reach it.
    int byte(int offset) const;
};

class DeviceLink {
public:
    // A link through `library` (a scripted device in the tests), which the
    // caller keeps alive for the link's life; without one, through the
    // library the program is linked with.
    explicit DeviceLink(KvoLibrary *library = nullptr);
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    KvoLibrary &Library() { return library_; }
    // The one request record of this link's calls.
    DeviceRecord &Record() { return record_; }
    const DeviceRecord &Record() const { return record_; }
    int32_t Handle() const { return handle_; }
    // Most calls' result code, kept for later tests.
    int32_t LastResult() const { return lastResult_; }
    void SetLastResult(int32_t result) { lastResult_ = result; }

    // The record as a session starts with it: no reply, a 4096-byte reply
    // buffer, poll mode, no aux text, enumeration from the start, LastResult 0.
    void PrepareRecord();

    // The open reader has no such unit (a PC/SC reader has no magnetic
    // head): its requests still go out as ever, but their
    // KVO_ERR_NOT_SUPPORTED is no longer logged call by call, until the
    // next Open.
    void SetComponentAbsent(int32_t component);

    // The next device instance name (text). `restart` starts the list again.
    DeviceReply Enum(bool restart, Keep keep = Keep::Result);
    // Opens the named instance into Handle(); every unit counts as there again.
    DeviceReply Open(const QByteArray &name, Keep keep = Keep::Result);
    // Closes Handle().
    DeviceReply Close(Keep keep = Keep::Result);

    DeviceReply Get(int32_t component, int32_t property, int32_t type, Keep keep = Keep::Result);
    DeviceReply Set(int32_t component, int32_t property, int32_t type, const QByteArray &data,
                    Keep keep = Keep::Result);
    // Sends `length` bytes of `data` (a shorter `data` goes out padded with zero bytes).
    DeviceReply Call(int32_t component, int32_t function, const QByteArray &data, int32_t length,
                     Keep keep = Keep::Result);
    DeviceReply Call(int32_t component, int32_t function, const QByteArray &data = QByteArray(),
                     Keep keep = Keep::Result);
    // Waits in mode `control` (0 poll, 1 completion) for up to `timeout` ms.
    // A failure is logged once while later waits keep failing the same way.
    // A completion wait puts the record back in poll mode afterwards.
    DeviceReply Wait(int32_t control, int32_t timeout, Keep keep = Keep::Result);

    // What the library says of PC/SC now, asked only for a PC/SC instance
    // name ("PCSC: ..."): for any other name nothing is asked (NotServed).
    PcscReaders PcscReadersFor(const QString &name);

private:
    DeviceReply Finish(int32_t result, Keep keep);
    bool Absent(int32_t component) const;

    std::unique_ptr<KvoLibrary> owned_; // the linked library, when no other was given
    KvoLibrary &library_;
    DeviceRecord record_;
    int32_t handle_ = 0;
    int32_t lastResult_ = 0;
    // The failure of the last wait, while waits keep failing the same way.
    // A library that cannot deliver a queued event (one too long for the
    // reply buffer) may fail every wait after it; the log says so once, not
    // at every poll.
    int32_t repeatedWaitFailure_ = 0;
    std::vector<int32_t> absentComponents_;
};

} // namespace pelmora
