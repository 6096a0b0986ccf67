/*
 * The device-access library's C interface.
 *
 * Every reader operation takes the one request record below. Fields keep
 * whatever earlier calls left in them; each operation reads only the fields
 * it needs and may change any of them in its reply.
 *
 * Byte strings (InData, OutData) carry their count in InLength / OutLength
 * and may hold zero bytes. Text replies count their terminating zero byte in
 * OutLength. The caller owns both buffers: the library reads at most
 * InLength bytes of InData and writes at most OutCapacity bytes to OutData.
 *
 * All operations return 0 for success. KvoEnum returns KVO_END_OF_LIST once
 * the instances are exhausted.
 */
#ifndef PELMORA_KVOAPI_H
#define PELMORA_KVOAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvoRequest {
    int32_t Control;       /* wait mode: 1 for a completion wait, else 0 */
    int32_t Component;     /* unit addressed; after a wait, the unit reporting */
    int32_t Function;      /* function called; after a wait, the one completed */
    int32_t Status;        /* 0 / 2 done, 128 pending, anything else failed */
    const char *AuxText;   /* NUL-terminated; unused by the readers so far */
    int32_t PropertyId;    /* property to get or set */
    int32_t PropertyType;  /* 1 int32, 2 text, 3 one byte, 4 byte string, 0 once */
    const uint8_t *InData; /* bytes sent */
    int32_t InLength;      /* count of InData */
    uint8_t *OutData;      /* reply buffer, OutCapacity bytes long */
    int32_t OutCapacity;   /* size of the OutData buffer */
    int32_t OutLength;     /* count of the reply; text counts its NUL */
    int32_t Timeout;       /* milliseconds a wait may block; 0 polls */
    int32_t AuxValue;      /* enumeration position; 0 restarts */
} KvoRequest;

enum {
    KVO_OK = 0,
    KVO_END_OF_LIST = 62,
    /* Further codes of our own library; callers treat any non-zero as failure. */
    KVO_ERR_BAD_HANDLE = 6,
    KVO_ERR_NO_DEVICE = 2,
    KVO_ERR_BAD_ARGUMENT = 87,
    KVO_ERR_NOT_SUPPORTED = 50,
    KVO_ERR_TIMEOUT = 1460,
    KVO_ERR_NOT_RESPONDING = 121,
    KVO_ERR_BUFFER_TOO_SMALL = 122,
    KVO_ERR_NO_EVENT = 259,
    KVO_ERR_NO_SERVICE = 1062 /* a service the library needs (pcscd) cannot be reached */
};

/* Completion status values found in Status. */
enum { KVO_STATUS_DONE = 0, KVO_STATUS_DONE_ALT = 2, KVO_STATUS_PENDING = 128, KVO_STATUS_FAILED = 1 };

int32_t KvoEnum(KvoRequest *request);
int32_t KvoOpen(const char *name, int32_t *handle);
int32_t KvoClose(int32_t handle);
int32_t KvoGet(int32_t handle, KvoRequest *request);
int32_t KvoSet(int32_t handle, KvoRequest *request);
int32_t KvoCall(int32_t handle, KvoRequest *request);
int32_t KvoWait(int32_t handle, KvoRequest *request);

/*
 * Clock hook of our own library: the host program hands the library the
 * time source it uses itself, so that the readers' timing and the program's
 * time-outs follow one clock (and tests can step it).
 *   now_ms   milliseconds on a monotonic scale
 *   sleep_ms block (or, for a test clock, advance) by that many milliseconds
 * Passing NULL for both restores the library's own steady clock.
 */
typedef int64_t (*KvoNowFn)(void *context);
typedef void (*KvoSleepFn)(void *context, int32_t ms);
void KvoSetClock(KvoNowFn now_ms, KvoSleepFn sleep_ms, void *context);

/*
 * Our library reads its instances from a configuration file (see README).
 * KvoReloadConfig re-reads it from the given path (NULL: the usual places)
 * and forgets every open handle; it returns 0 or a failure code.
 */
int32_t KvoReloadConfig(const char *path);
/* The same from configuration text (JSON) held in memory. */
int32_t KvoLoadConfigText(const char *json);

/*
 * Where the configuration in force came from, in words: the file, or the
 * built-in configuration and why no file was used. Written NUL-terminated
 * to `text`; KVO_ERR_BUFFER_TOO_SMALL (nothing written) when it does not
 * fit `capacity` bytes.
 */
int32_t KvoConfigOrigin(char *text, int32_t capacity);

/*
 * The PC/SC readers as pcscd lists them now (asked afresh; the list KvoEnum
 * walks stays as it was taken): the names of the instances they make, as
 * KvoEnum lists them ("PCSC: " and the reader's name), each NUL-terminated,
 * the list ended by an empty name, so that no reader at all is one zero
 * byte. KVO_ERR_NO_SERVICE (nothing written) when pcscd cannot be reached,
 * KVO_ERR_NOT_SUPPORTED when the library lists no PC/SC readers (built
 * without pcsc-lite, or switched off in its configuration), and
 * KVO_ERR_BUFFER_TOO_SMALL (nothing written) when the list does not fit
 * `capacity` bytes.
 */
int32_t KvoPcscReaders(char *text, int32_t capacity);

/*
 * The request/reply trace goes to `path` from now on, whatever the
 * configuration's "trace" says, also after a reload. NULL or "" hands the
 * choice back to the configuration.
 */
int32_t KvoSetTrace(const char *path);

/*
 * `handler` is told, once for each trace file, the first time the trace
 * cannot be opened or a line cannot be written to it, with the system's
 * reason ("No space left on device"); later lines are still tried. Only a
 * regular file, a terminal or the null device is opened, without waiting
 * (a fifo nobody reads is refused). The handler runs inside the request
 * whose line failed and must not call this library. NULL: nobody is told.
 */
typedef void (*KvoTraceFailureHandler)(const char *reason, void *context);
int32_t KvoOnTraceFailure(KvoTraceFailureHandler handler, void *context);

#ifdef __cplusplus
}
#endif

#endif
