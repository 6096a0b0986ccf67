#pragma once
/* A device library that answers every request the way a careless or broken
 * one might: it reads all InLength bytes it is given, reports more reply
 * bytes than the buffer holds, negative counts, or writes into a buffer of
 * its own. It records what it was handed. */

#include "kvo/kvoapi.h"

#ifdef __cplusplus
extern "C" {
#endif

enum HostileAnswer {
    HOSTILE_FILL_PAST_CAPACITY, /* fills the whole buffer, claims 100 bytes more */
    HOSTILE_NEGATIVE_COUNTS,    /* OutLength -7, InLength -3 */
    HOSTILE_OWN_BUFFER          /* points OutData at its own bytes */
};

/* What the last request handed over. */
struct HostileSeen {
    uint8_t in[64]; /* the first InLength bytes of InData (at most 64) */
    int32_t inLength;
    int32_t outCapacity;
};

extern enum HostileAnswer hostile_answer;
extern struct HostileSeen hostile_seen;

int32_t HostileEnum(KvoRequest *request);
int32_t HostileOpen(const char *name, int32_t *handle);
int32_t HostileClose(int32_t handle);
int32_t HostileGet(int32_t handle, KvoRequest *request);
int32_t HostileSet(int32_t handle, KvoRequest *request);
int32_t HostileCall(int32_t handle, KvoRequest *request);
int32_t HostileWait(int32_t handle, KvoRequest *request);

#ifdef __cplusplus
}
#endif
