#pragma once
// Component 14 of a PC/SC instance: the contactless field of its reader
// (the PICC slot of a dual-interface reader, or a contactless-only
// reader), as the reader's contactless unit. Each card held to the field
// is one tap: a card left there stays one, a card taken away and back is
// another. A tap is read on a card worker of the field's own (the ATR,
// GET DATA for the identifier and, for an ISO 14443-4 card, its ATS) and
// reported as one notification, as the virtual unit reports a card
// (contactlessdata.h). A card that leaves before its identifier has been
// read, or whose reader gives no identifier, is not reported.
//
// The field is looked at, without waiting, whenever the host waits for an
// event; its reads are given up as the contact interface's commands are.
// Function 129, the unit's command, is taken and answered Done: a PC/SC
// reader has no standard way to beep or light up, so it changes nothing.
//
// Every method but the constructor and the destructor expects the caller
// to hold Core::mutex.

#include "cardworker.h"
#include "model/component.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace vreader::pcsc {

struct Core;

class ContactlessField final : public Component {
public:
    ContactlessField(std::shared_ptr<Core> core, Connector connector, std::string reader, int32_t giveUpMs);
    ~ContactlessField() override;

    const std::string &Reader() const { return reader_; }
    // Looks at the field through `monitor` and starts reading a new tap.
    void Look(Context &monitor);
    // A tap is being read: its notification may still come.
    bool Reading() const { return running_.has_value(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Running {
        uint64_t id = 0;
        Clock::time_point started;
    };
    // A report of the worker, on its thread, with Core::mutex held.
    void Finished(uint64_t id, CardJobResult result);

    std::shared_ptr<Core> core_;
    Connector connector_;
    std::string reader_;
    Clock::duration giveUp_;
    std::unique_ptr<CardWorker> worker_;
    std::optional<Running> running_;
    uint64_t lastJob_ = 0;
    bool present_ = false;
    uint32_t events_ = 0;
};

} // namespace vreader::pcsc
