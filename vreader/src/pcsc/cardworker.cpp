#include "cardworker.h"

#include "contactlessdata.h"
#include "exchange.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace vreader::pcsc {

struct CardWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::pair<uint64_t, CardJob>> job;
    bool busy = false; // a job runs or is being reported
    bool quit = false;
};

namespace {

struct Connection {
    CardHandle handle = 0;
    uint8_t protocol = kT0;
};

using Connections = std::map<uint8_t, Connection>;

// The connection is no use any more: the card or the reader has gone.
bool Lost(Result result)
{
    return result == Result::CardRemoved || result == Result::NoCard || result == Result::ReaderGone ||
           result == Result::NoService;
}

void Drop(Context &context, Connections &cards, uint8_t slot)
{
    if (const auto it = cards.find(slot); it != cards.end()) {
        context.Disconnect(it->second.handle, false);
        cards.erase(it);
    }
}

CardJobResult Activate(Context &context, Connections &cards, const CardJob &job)
{
    CardJobResult r;
    // A card already connected is reset; if that fails (another card, or
    // none), the slot starts again with a new connection.
    if (const auto it = cards.find(job.slot); it != cards.end()) {
        r.result = context.Reset(it->second.handle, it->second.protocol);
        if (r.result != Result::Ok)
            Drop(context, cards, job.slot);
    }
    if (!cards.count(job.slot)) {
        Connection card;
        r.result = context.Connect(job.reader, card.handle, card.protocol);
        if (r.result != Result::Ok)
            return r;
        cards[job.slot] = card;
    }
    const Connection &card = cards.at(job.slot);
    r.result = context.Atr(card.handle, r.data);
    r.protocol = card.protocol;
    if (r.result != Result::Ok) {
        Drop(context, cards, job.slot);
        return r;
    }
    // Taken after the connection, so that a card put in since can be told
    // from this one; a count that cannot be read stays 0, as for a stack
    // that keeps none.
    bool present = false;
    if (context.CardEvents(job.reader, present, r.events) != Result::Ok)
        r.events = 0;
    return r;
}

CardJobResult Exchange(Context &context, Connections &cards, const CardJob &job)
{
    CardJobResult r;
    const auto it = cards.find(job.slot);
    if (it == cards.end())
        return r;
    const Connection card = it->second;
    const Transmitter transmit = [&](const Bytes &command, Bytes &response) {
        return context.Transmit(card.handle, card.protocol, command, response);
    };
    r.result = job.kind == CardJob::Kind::ExchangeAsGiven ? TransmitApdu(job.apdu, transmit, r.data)
                                                          : ExchangeApdu(job.apdu, transmit, r.data);
    if (Lost(r.result))
        Drop(context, cards, job.slot);
    return r;
}

CardJobResult Deactivate(Context &context, Connections &cards, const CardJob &job)
{
    if (const auto it = cards.find(job.slot); it != cards.end()) {
        context.Disconnect(it->second.handle, true);
        cards.erase(it);
    }
    return CardJobResult{Result::Ok, {}, 0};
}

CardJobResult ReadTap(Context &context, const CardJob &job)
{
    CardJobResult r;
    Connection card;
    r.result = context.Connect(job.reader, card.handle, card.protocol);
    if (r.result != Result::Ok)
        return r;
    const auto transmit = [&](const Bytes &command, Bytes &response) {
        return context.Transmit(card.handle, card.protocol, command, response);
    };
    Bytes atr, reply;
    r.result = context.Atr(card.handle, atr);
    if (r.result == Result::Ok)
        r.result = ExchangeApdu(kGetUid, transmit, reply);
    const std::optional<Bytes> uid = GetDataValue(reply);
    if (r.result == Result::Ok && !uid)
        r.result = Result::Failed;
    std::optional<Bytes> ats;
    if (r.result == Result::Ok && ClassifyAtr(atr).kind == ContactlessAtr::Kind::Iso14443Part4) {
        // Not every reader keeps the ATS; without it the ATR tells enough.
        r.result = ExchangeApdu(kGetAts, transmit, reply);
        ats = GetDataValue(reply);
    }
    context.Disconnect(card.handle, false);
    if (r.result == Result::Ok)
        r.data = TapItems(atr, *uid, ats);
    return r;
}

CardJobResult Execute(Context *context, Connections &cards, const CardJob &job)
{
    if (!context)
        return CardJobResult{Result::NoService, {}, 0};
    switch (job.kind) {
    case CardJob::Kind::Activate: return Activate(*context, cards, job);
    case CardJob::Kind::Exchange:
    case CardJob::Kind::ExchangeAsGiven: return Exchange(*context, cards, job);
    case CardJob::Kind::Deactivate: return Deactivate(*context, cards, job);
    case CardJob::Kind::ReadTap: return ReadTap(*context, job);
    }
    return {};
}

} // namespace

CardWorker::CardWorker(Connector connector, Report report) : state_(std::make_shared<State>())
{
    thread_ = std::thread([state = state_, connector = std::move(connector), report = std::move(report)] {
        // The context is this thread's alone.
        const std::unique_ptr<Context> context = connector();
        Connections cards;
        for (;;) {
            std::pair<uint64_t, CardJob> next;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->quit || state->job; });
                if (state->quit)
                    break;
                next = std::move(*state->job);
                state->job.reset();
                state->busy = true;
            }
            report(next.first, Execute(context.get(), cards, next.second));
            std::lock_guard lock(state->mutex);
            state->busy = false;
            if (state->quit)
                break;
        }
        if (context)
            for (const auto &[slot, card] : cards)
                context->Disconnect(card.handle, false);
    });
}

CardWorker::~CardWorker()
{
    bool busy = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
        busy = state_->busy;
    }
    state_->wake.notify_all();
    // A job still running may take any time: the thread finishes it alone,
    // holding what it uses itself.
    if (busy)
        thread_.detach();
    else
        thread_.join();
}

void CardWorker::Post(uint64_t id, CardJob job)
{
    {
        std::lock_guard lock(state_->mutex);
        state_->job.emplace(id, std::move(job));
    }
    state_->wake.notify_all();
}

} // namespace vreader::pcsc
