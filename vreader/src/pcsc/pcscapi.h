#pragma once
// The part of PC/SC (pcsc-lite) that the library's PC/SC instances use, as
// an interface: one PC/SC context, used by one thread at a time. The real
// one talks to pcscd through libpcsclite; tests put a stand-in in its
// place. Results are sorted into what the reader model needs to tell apart,
// so nothing above this file sees a PC/SC return code.

#include "bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vreader::pcsc {

enum class Result {
    Ok,
    NoCard,      // the reader holds no card
    Mute,        // a card is there but gives no usable answer to reset
    CardRemoved, // the card left the reader while it was connected
    ReaderGone,  // the reader is no longer known to pcscd (unplugged)
    NoService,   // pcscd is not there (any more)
    Failed,      // anything else: the command did not get through
};

// A card connection made by a context; only that context uses it.
using CardHandle = int64_t;

// Protocols as the reader reports them: T=0 and T=1.
inline constexpr uint8_t kT0 = 0;
inline constexpr uint8_t kT1 = 1;

class Context {
public:
    virtual ~Context() = default;

    // The readers pcscd knows now, in its order.
    virtual Result ListReaders(std::vector<std::string> &names) = 0;
    // Whether a card is in the reader, without waiting for a change.
    virtual Result CardPresent(const std::string &reader, bool &present) = 0;
    // The same, and a count that changes with every card that arrives or
    // leaves, so that a card taken away and back between two looks is seen
    // as another (0 where the stack keeps no such count).
    virtual Result CardEvents(const std::string &reader, bool &present, uint32_t &events) = 0;

    // Shared access, T=0 or T=1, whichever pcscd negotiates.
    virtual Result Connect(const std::string &reader, CardHandle &card, uint8_t &protocol) = 0;
    // A warm reset of a connected card; the protocol may change.
    virtual Result Reset(CardHandle card, uint8_t &protocol) = 0;
    // The answer-to-reset of a connected card.
    virtual Result Atr(CardHandle card, Bytes &atr) = 0;
    // One command APDU, as the card's protocol carries it; the response as
    // it came (any length, also fewer than two bytes).
    virtual Result Transmit(CardHandle card, uint8_t protocol, const Bytes &command, Bytes &response) = 0;
    // Ends the connection; `unpower` also switches the card off.
    virtual void Disconnect(CardHandle card, bool unpower) = 0;
};

// Establishes a context; null when pcscd cannot be reached.
using Connector = std::function<std::unique_ptr<Context>()>;

// pcscd through libpcsclite; in a build without pcsc-lite, a connector
// that never reaches anything.
Connector SystemConnector();
// Whether the library was built with pcsc-lite (SystemConnector can reach pcscd).
bool SystemHasPcsc();

} // namespace vreader::pcsc
