#include "hostile_stub.h"

#include <string.h>

enum HostileAnswer hostile_answer = HOSTILE_FILL_PAST_CAPACITY;
struct HostileSeen hostile_seen;

static uint8_t own_buffer[8] = {'E', 'V', 'I', 'L', 'E', 'V', 'I', 'L'};

static int32_t Answer(KvoRequest *r)
{
    memset(&hostile_seen, 0, sizeof hostile_seen);
    hostile_seen.inLength = r->InLength;
    hostile_seen.outCapacity = r->OutCapacity;
    /* Every byte InLength promises is read. */
    for (int32_t i = 0; i < r->InLength && i < (int32_t)sizeof hostile_seen.in; ++i)
        hostile_seen.in[i] = r->InData[i];

    switch (hostile_answer) {
    case HOSTILE_FILL_PAST_CAPACITY:
        if (r->OutCapacity > 0)
            memset(r->OutData, 0xAB, (size_t)r->OutCapacity);
        r->OutLength = r->OutCapacity + 100;
        break;
    case HOSTILE_NEGATIVE_COUNTS:
        r->OutLength = -7;
        r->InLength = -3;
        break;
    case HOSTILE_OWN_BUFFER:
        r->OutData = own_buffer;
        r->OutLength = (int32_t)sizeof own_buffer;
        break;
    }
    return 0;
}

int32_t HostileEnum(KvoRequest *request)
{
    return Answer(request);
}

int32_t HostileOpen(const char *name, int32_t *handle)
{
    (void)name;
    *handle = 7;
    return 0;
}

int32_t HostileClose(int32_t handle)
{
    (void)handle;
    return 0;
}

int32_t HostileGet(int32_t handle, KvoRequest *request)
{
    (void)handle;
    return Answer(request);
}
int32_t HostileSet(int32_t handle, KvoRequest *request)
{
    (void)handle;
    return Answer(request);
}
int32_t HostileCall(int32_t handle, KvoRequest *request)
{
    (void)handle;
    return Answer(request);
}
int32_t HostileWait(int32_t handle, KvoRequest *request)
{
    (void)handle;
    return Answer(request);
}
