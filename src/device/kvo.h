#pragma once
// The one seam between the program and the device-access library.
//
// The program never calls the C functions itself: it goes through Kvo(),
// which by default forwards to the linked library (our virtual reader), and
// which tests replace with a scripted device.

#include "device/devicerecord.h"

#include <cstdint>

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
};

// The library the program talks to now.
KvoLibrary &Kvo();
// Puts another library in place (nullptr restores the linked one). The
// caller keeps ownership and must restore before destroying it.
void SetKvo(KvoLibrary *library);

// Forwards to the linked C library, copying the record in and out so that
// the library never sees more than InLength bytes nor writes past
// OutCapacity.
class LinkedKvoLibrary final : public KvoLibrary {
public:
    int32_t KvoEnum(DeviceRecord &request) override;
    int32_t KvoOpen(const QByteArray &name, int32_t &handle) override;
    int32_t KvoClose(int32_t handle) override;
    int32_t KvoGet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoSet(int32_t handle, DeviceRecord &request) override;
    int32_t KvoCall(int32_t handle, DeviceRecord &request) override;
    int32_t KvoWait(int32_t handle, DeviceRecord &request) override;
};
