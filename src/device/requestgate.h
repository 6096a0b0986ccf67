#pragma once
// Keeps requests of the user's own out of the middle of a card step. A step
// that runs a sequence of requests holds the gate; window events that run
// inside it (a repaint's pending events, a pause) may ask for a request of
// their own, which then waits until the step is over. One thread: no lock.

#include <functional>
#include <vector>

namespace pelmora {

class RequestGate {
public:
    // Holds the gate for a scope; scopes nest.
    class Hold {
    public:
        explicit Hold(RequestGate &gate) : gate_(gate) { ++gate_.depth_; }
        ~Hold() { gate_.Release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        RequestGate &gate_;
    };

    bool Busy() const { return depth_ > 0; }
    // Runs `request` now when the gate is free, else when it is released.
    void Run(std::function<void()> request)
    {
        if (!Busy()) {
            request();
            return;
        }
        waiting_.push_back(std::move(request));
    }

private:
    void Release()
    {
        if (--depth_ > 0)
            return;
        // Each waiting request runs with the gate held, so that one that lets
        // events run cannot be overtaken by a later one.
        while (!waiting_.empty()) {
            std::function<void()> next = std::move(waiting_.front());
            waiting_.erase(waiting_.begin());
            ++depth_;
            next();
            --depth_;
        }
    }

    int depth_ = 0;
    std::vector<std::function<void()>> waiting_;
};

} // namespace pelmora
