/*
 * The vocabulary of the device-access library: which unit a request
 * addresses, which function or property of it, in which value form, and
 * what the replies mean. Named once here and shared by the program and the
 * virtual reader.
 */
#ifndef PELMORA_KVO_CONTRACT_H
#define PELMORA_KVO_CONTRACT_H

#include "kvo/kvoapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Units of a reader (the Component field). */
enum {
    KVO_COMP_DEVICE = 0,       /* the reader itself: model, software */
    KVO_COMP_MAGREADER = 1,    /* magnetic head and encoder */
    KVO_COMP_SMARTCARD = 2,    /* contact interface: card slot 0, SAMs 1..7 */
    KVO_COMP_MAG_NOTIFY = 13,  /* source of magnetic-track notifications */
    KVO_COMP_CONTACTLESS = 14, /* contactless card unit */
    KVO_COMP_INDICATOR = 129,  /* indicator light */
    KVO_COMP_TRANSPORT = 130   /* card transport */
};

/* Value forms (the PropertyType field). */
enum {
    KVO_TYPE_ONCE = 0,  /* read once, value not used */
    KVO_TYPE_INT32 = 1, /* 4 bytes, least significant first */
    KVO_TYPE_TEXT = 2,  /* NUL-terminated; OutLength counts the NUL */
    KVO_TYPE_BYTE = 3,  /* one byte */
    KVO_TYPE_BYTES = 4  /* byte string of InLength / OutLength bytes */
};

/* Control of a wait: 1 waits for the completion of a pending call. */
enum { KVO_WAIT_POLL = 0, KVO_WAIT_COMPLETION = 1 };

/* Device (component 0) properties, both text. */
enum { KVO_DEVICE_MODEL = 0, KVO_DEVICE_SOFTWARE = 1 };

/* Magnetic reader (component 1). */
enum {
    KVO_MAG_PREPARE_READ = 128, /* function: get ready for the next card */
    KVO_MAG_READ_RESULT = 129,  /* function: the read result of the last pass */
    KVO_MAG_WRITE_DATA = 132,   /* function: track data for the next write */
    KVO_MAG_COERCIVITY = 2,     /* property: 0 low, 1 high, 2 auto */
    KVO_MAG_READ_MODE = 4       /* property: 2 while a card passes again, else 0 */
};

/* Values of the magnetic reader's read mode (property 4). */
enum {
    KVO_MAG_READ_NORMAL = 0, /* the usual single pass */
    KVO_MAG_READ_AGAIN = 2   /* the card passes the head once more */
};

/* Contact smart-card interface (component 2). */
enum {
    KVO_SC_ACTIVATE = 128,    /* function: power the selected slot's chip */
    KVO_SC_DEACTIVATE = 129,  /* function: power it down */
    KVO_SC_EXCHANGE = 133,    /* function: one command APDU, reply APDU */
    KVO_SC_SELECT_SLOT = 134, /* function: one data byte, slot 0..7 */
    /* function: one command APDU sent as it is; the reply is the card's own,
       61xx and 6Cxx included (the caller follows them up, if it wants) */
    KVO_SC_EXCHANGE_AS_GIVEN = 135,
    KVO_SC_LAST_ERROR = 0,  /* property: read after a failed exchange */
    KVO_SC_SETTING_46 = 46, /* property: interface setting, set to 0 */
    KVO_SC_PROTOCOL = 56,   /* property: protocol in use, byte string */
    KVO_SC_CLOCK_RATE = 58, /* property: card clock cycles per bit */
    KVO_SC_ATR_RECORD = 64, /* property: decoded ATR parameter record */
    KVO_SC_POWERED = 65,    /* property: one byte, 1 while the selected slot's chip is powered */
    KVO_SC_SLOT_COUNT = 8
};

/* Contactless unit (component 14). */
enum { KVO_CL_COMMAND = 129 }; /* function: acknowledge a shown card */

/* Indicator light (component 129): property 0, one int32 colour. */
enum { KVO_LED_COLOUR = 0 };
enum { KVO_LED_OFF = 0, KVO_LED_RED = 1, KVO_LED_GREEN = 2 };

/* Card transport (component 130). */
enum {
    KVO_TR_STATUS = 0,         /* property: status byte, bits below */
    KVO_TR_ENCODE_SETTING = 2, /* property: set before a write */
    KVO_TR_INTAKE = 3,         /* property: accept cards (motorised) / ready (manual) */
    KVO_TR_SETTING_4 = 4,      /* property: set to 0 when configuring */
    KVO_TR_POWER_FAIL = 255,   /* property: power-fail detection, one byte */
    KVO_TR_TAKE_IN = 128,      /* function: take in (motorised) / latch (manual) */
    KVO_TR_EJECT = 129,        /* function: eject (motorised) / release (manual) */
    KVO_TR_WRITE = 131         /* function: carry the card past the encoder */
};
/* What the transport needs in property 2 before a write. */
enum { KVO_TR_ENCODE_VALUE = 0x20 };

/* Bits of the transport status byte. */
enum {
    KVO_TR_AT_SLOT = 0x01,  /* a card is in the slot */
    KVO_TR_SEATED = 0x02,   /* manual: the card is fully inserted */
    KVO_TR_INSIDE = 0x02,   /* motorised: the card is inside the reader */
    KVO_TR_TAKEN_IN = 0x04, /* motorised: the card is inside */
    KVO_TR_ANY_CARD = 0x07
};

/* A write's completion reply: byte 2, bit 6 set when the write failed. */
enum { KVO_WRITE_OUTCOME_AT = 2, KVO_WRITE_FAILED_BIT = 0x40 };

#ifdef __cplusplus
}
#endif

#endif
