#pragma once
// The thread that talks to the cards of a PC/SC instance. Connecting to a
// card and exchanging a command with it take as long as the card and the
// reader take, so they never run on the caller's thread: the worker has a
// PC/SC context of its own, keeps the card connection of each slot, runs
// one job at a time and reports how it went through a callback (on its own
// thread).
//
// A worker whose job has run too long can be let go: its destructor then
// leaves the thread to finish the job, report it (the callback must cope
// with a late report) and close its connections by itself. An idle worker
// is stopped and joined.

#include "pcscapi.h"

#include <memory>
#include <thread>

namespace vreader::pcsc {

struct CardJob {
    // ReadTap: the identifier of a contactless card (contactlessdata.h),
    // read on a connection of its own that leaves the card as it is.
    // Exchange follows 61xx and 6Cxx up (exchange.h), ExchangeAsGiven
    // transmits the command once and hands the reply on as it came.
    enum class Kind { Activate, Exchange, ExchangeAsGiven, Deactivate, ReadTap };
    Kind kind = Kind::Activate;
    uint8_t slot = 0;
    std::string reader; // the reader that serves the slot
    Bytes apdu;         // Exchange, ExchangeAsGiven: the command APDU
};

struct CardJobResult {
    Result result = Result::Failed;
    Bytes data;           // Activate: the ATR; Exchange: the response APDU; ReadTap: the
                          // notification items, Ok only with the whole identifier
    uint8_t protocol = 0; // Activate: the protocol pcscd negotiated
    uint32_t events = 0;  // Activate: the reader's card event count once connected (pcscapi.h)
};

class CardWorker {
public:
    using Report = std::function<void(uint64_t job, CardJobResult result)>;

    CardWorker(Connector connector, Report report);
    ~CardWorker();
    CardWorker(const CardWorker &) = delete;
    CardWorker &operator=(const CardWorker &) = delete;

    // Starts a job; the owner posts the next only after the report of this one.
    void Post(uint64_t id, CardJob job);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace vreader::pcsc
