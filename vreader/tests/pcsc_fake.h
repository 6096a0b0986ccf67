#pragma once
// A stand-in for pcscd and its readers, behind the PC/SC context interface:
// readers are plugged in and out, cards inserted and removed, pcscd
// stopped, and transmissions can be held (they block until released,
// then see whatever happened meanwhile). Every context it hands out
// shares the one state, as every client of pcscd does, and keeps it alive
// (a worker thread let go may outlive the test's own reference).

#include "pcsc/pcscapi.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pcsc_fake {

using vreader::Bytes;
using vreader::pcsc::CardHandle;
using vreader::pcsc::Result;

struct Card {
    Bytes atr;
    uint8_t protocol = vreader::pcsc::kT0;
    bool mute = false;
    // The response APDU to a command; by default 90 00.
    std::function<Bytes(const Bytes &)> respond = [](const Bytes &) { return Bytes{0x90, 0x00}; };
};

class World {
public:
    void Plug(const std::string &reader)
    {
        std::lock_guard lock(mutex_);
        readers_[reader];
    }
    void Unplug(const std::string &reader)
    {
        std::lock_guard lock(mutex_);
        readers_.erase(reader);
        changed_.notify_all();
    }
    void Insert(const std::string &reader, Card card)
    {
        std::lock_guard lock(mutex_);
        readers_[reader] = Slot{std::move(card), ++insertions_};
    }
    void Remove(const std::string &reader)
    {
        std::lock_guard lock(mutex_);
        readers_[reader].card.reset();
        changed_.notify_all();
    }
    void StopService()
    {
        std::lock_guard lock(mutex_);
        service_ = false;
        changed_.notify_all();
    }
    // Transmissions wait while held.
    void Hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits (a few seconds at most) until `count` transmissions are held.
    bool HeldTransmissions(int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return waiting_ == count; });
    }
    // Every card operation in order: "connect R", "reset", "atr",
    // "transmit <hex>", "disconnect" or "disconnect unpower".
    std::vector<std::string> Log()
    {
        std::lock_guard lock(mutex_);
        return log_;
    }
    size_t OpenConnections()
    {
        std::lock_guard lock(mutex_);
        return handles_.size();
    }

private:
    friend class FakeContext;
    friend vreader::pcsc::Connector ConnectorTo(const std::shared_ptr<World> &world);
    struct Slot {
        std::optional<Card> card;
        uint64_t insertion = 0;
    };
    struct Handle {
        std::string reader;
        uint64_t insertion = 0;
    };

    // The card a handle was connected to, if it is still there.
    Result Reach(CardHandle h, const Card **card)
    {
        const auto handle = handles_.find(h);
        if (handle == handles_.end())
            return Result::Failed;
        const auto reader = readers_.find(handle->second.reader);
        if (reader == readers_.end())
            return Result::ReaderGone;
        if (!reader->second.card || reader->second.insertion != handle->second.insertion)
            return Result::CardRemoved;
        *card = &*reader->second.card;
        return Result::Ok;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Slot> readers_;
    std::map<CardHandle, Handle> handles_;
    CardHandle lastHandle_ = 0;
    uint64_t insertions_ = 0;
    bool service_ = true;
    bool held_ = false;
    int waiting_ = 0;
    std::vector<std::string> log_;
};

class FakeContext final : public vreader::pcsc::Context {
public:
    explicit FakeContext(std::shared_ptr<World> world) : world_(std::move(world)), w_(*world_) {}

    Result ListReaders(std::vector<std::string> &names) override
    {
        std::lock_guard lock(w_.mutex_);
        if (!w_.service_)
            return Result::NoService;
        names.clear();
        for (const auto &[name, slot] : w_.readers_)
            names.push_back(name);
        return Result::Ok;
    }
    Result CardPresent(const std::string &reader, bool &present) override
    {
        std::lock_guard lock(w_.mutex_);
        if (!w_.service_)
            return Result::NoService;
        const auto it = w_.readers_.find(reader);
        if (it == w_.readers_.end())
            return Result::ReaderGone;
        present = it->second.card.has_value();
        return Result::Ok;
    }
    Result CardEvents(const std::string &reader, bool &present, uint32_t &events) override
    {
        const Result r = CardPresent(reader, present);
        std::lock_guard lock(w_.mutex_);
        if (const auto it = w_.readers_.find(reader); r == Result::Ok && it != w_.readers_.end())
            events = static_cast<uint32_t>(it->second.insertion);
        return r;
    }
    Result Connect(const std::string &reader, CardHandle &card, uint8_t &protocol) override
    {
        std::lock_guard lock(w_.mutex_);
        w_.log_.push_back("connect " + reader);
        if (!w_.service_)
            return Result::NoService;
        const auto it = w_.readers_.find(reader);
        if (it == w_.readers_.end())
            return Result::ReaderGone;
        if (!it->second.card)
            return Result::NoCard;
        if (it->second.card->mute)
            return Result::Mute;
        card = ++w_.lastHandle_;
        w_.handles_[card] = World::Handle{reader, it->second.insertion};
        protocol = it->second.card->protocol;
        return Result::Ok;
    }
    Result Reset(CardHandle card, uint8_t &protocol) override
    {
        std::lock_guard lock(w_.mutex_);
        w_.log_.push_back("reset");
        const Card *c = nullptr;
        const Result r = w_.Reach(card, &c);
        if (r == Result::Ok)
            protocol = c->protocol;
        return r;
    }
    Result Atr(CardHandle card, Bytes &atr) override
    {
        std::lock_guard lock(w_.mutex_);
        w_.log_.push_back("atr");
        const Card *c = nullptr;
        const Result r = w_.Reach(card, &c);
        if (r == Result::Ok)
            atr = c->atr;
        return r;
    }
    Result Transmit(CardHandle card, uint8_t, const Bytes &command, Bytes &response) override
    {
        std::unique_lock lock(w_.mutex_);
        w_.log_.push_back("transmit " + vreader::HexOf(command));
        ++w_.waiting_;
        w_.changed_.notify_all();
        w_.changed_.wait(lock, [&] { return !w_.held_; });
        --w_.waiting_;
        if (!w_.service_)
            return Result::NoService;
        const Card *c = nullptr;
        const Result r = w_.Reach(card, &c);
        if (r == Result::Ok)
            response = c->respond(command);
        return r;
    }
    void Disconnect(CardHandle card, bool unpower) override
    {
        std::lock_guard lock(w_.mutex_);
        w_.log_.push_back(unpower ? "disconnect unpower" : "disconnect");
        w_.handles_.erase(card);
    }

private:
    std::shared_ptr<World> world_;
    World &w_;
};

// Contexts on `world`; none while its pcscd is stopped.
inline vreader::pcsc::Connector ConnectorTo(const std::shared_ptr<World> &world)
{
    return [world]() -> std::unique_ptr<vreader::pcsc::Context> {
        {
            std::lock_guard lock(world->mutex_);
            if (!world->service_)
                return nullptr;
        }
        return std::make_unique<FakeContext>(world);
    };
}

} // namespace pcsc_fake
