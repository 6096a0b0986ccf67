#pragma once
// Component 2 of a PC/SC instance: the reader's card in slot 0, further
// PC/SC readers (configured) in the SAM slots 1 to 7. The functions are the
// virtual interface's: 134 selects a slot, 128 activates (connects or
// resets) the card there and answers its ATR, 133 exchanges a command APDU
// (following a T=0 card's 61xx and 6Cxx up, so the reply is the whole
// response), 135 transmits a command APDU once, exactly as given, and
// answers the card's reply as it came (61xx and 6Cxx included), 129
// deactivates (unpowers) it. Activation, exchanges and deactivation of a
// card run on the card worker: the call answers Status 128 and the
// completion (Status 2 with the reply, or 1) comes through Wait.
//
// Each slot has its own connection, to its own reader: activating or
// deactivating one slot leaves the others' connections alone.
//
// One command runs at a time; another sent meanwhile gets Status 1. A
// command that has run longer than the host waits for its completion
// (`giveUpMs`) is given up when the next command comes: its report will be
// dropped, the worker is let go with it, and the next command starts on a
// new worker, so a wedged reader never blocks the instance for good.
//
// Properties: 0 the last error (the virtual interface's codes, and
// kExchangeFailed), 46 a stored byte, 65 whether the selected slot's card
// is powered (connected by its activation, and still the card in its
// reader as pcscd sees it now), and of the active card 56 the protocol
// pcscd negotiated, 58 the clock cycles per bit its ATR announces and 64
// the decoded ATR parameter record.
//
// Every method but the constructor and the destructor expects the caller
// to hold Core::mutex.

#include "cardworker.h"
#include "model/contactcomponent.h"
#include "model/notificationqueue.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace vreader::pcsc {

class ContactInterface;
class ContactlessField;

// What the callers and the card workers share. A worker's late report
// finds `owner` (or `field`) null once its component is gone.
struct Core {
    std::mutex mutex;
    std::condition_variable changed; // an event was queued, or a job ended
    NotificationQueue events;
    ContactInterface *owner = nullptr;
    ContactlessField *field = nullptr;
};

class ContactInterface final : public ContactComponent {
public:
    // The last error after an exchange that did not get through, on top of
    // the virtual interface's codes 0 to 7.
    static constexpr int32_t kExchangeFailed = 8;

    // `monitor` is the device's context for looks at the readers, used on
    // the callers' threads with Core::mutex held; it outlives the interface.
    ContactInterface(std::shared_ptr<Core> core, Connector connector, Context &monitor, std::string reader,
                     std::array<std::string, 7> sams, int32_t giveUpMs);
    ~ContactInterface() override;

    // The reader reports no card: an active card of slot 0 is lost.
    void CardLeft();
    // A command runs: its completion is still to come.
    bool Busy() const { return running_.has_value(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        bool active = false;
        bool lost = false; // left the reader (or was given up) while active
        Bytes atr;
        uint8_t protocol = kT0;
        uint32_t events = 0; // the reader's card event count when it was activated
    };
    struct Running {
        uint64_t id = 0;
        int32_t function = 0;
        uint8_t slot = 0;
        Clock::time_point started;
    };

    Reply SelectSlot(const Bytes &input);
    Reply Activate();
    // 133 and 135: `kind` says whether the worker follows 61xx and 6Cxx up.
    Reply Exchange(int32_t function, CardJob::Kind kind, const Bytes &command);
    Reply Deactivate();

    // False, with the busy reply in `reply`, while another command runs.
    bool Free(Reply &reply);
    Reply Start(int32_t function, CardJob job);
    // A report of a worker, on its thread, with Core::mutex held.
    void Finished(uint64_t id, CardJobResult result);
    const Slot *ActiveSlot() const;
    // The reader that serves a slot; empty when none does.
    const std::string &ReaderOf(uint8_t slot) const;
    int32_t LastError() const override;
    ActiveCard Active() const override;
    bool Powered() const override;

    std::shared_ptr<Core> core_;
    Connector connector_;
    Context &monitor_;
    std::string reader_;
    std::array<std::string, 7> sams_;
    Clock::duration giveUp_;
    std::unique_ptr<CardWorker> worker_;
    std::array<Slot, 8> slots_;
    uint8_t selected_ = 0;
    std::optional<Running> running_;
    uint64_t lastJob_ = 0;
    int32_t lastError_ = 0;
};

} // namespace vreader::pcsc
