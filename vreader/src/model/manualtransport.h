#pragma once
// The transport of a manual (push-in, pull-out) reader. Property 3 (int32):
// writing 1 makes the reader ready and releases a card in it. With a
// latch, function 128 latches a seated card and function 129 releases it.
//
// A release stands until the reader is made ready again, which takes a 1
// written once the host (on the handle it opened last) has read the status
// of an empty reader: a card pushed in meanwhile is given back at once. So
// a card that arrives between a release and the host's seeing the reader
// empty (the program's start-up release, on opening, with a fast hand) is
// taken back by the hand, and the host never waits for the removal of a
// card it was not told about. The slot light (WantsCard) is on while the
// reader is ready, from power-up until a card goes in or a release is
// ordered.

#include "model/transport.h"

namespace vreader {

class ManualTransport final : public Transport {
public:
    explicit ManualTransport(const ModelConfig &model);

    bool Manual() const override { return true; }
    bool Latched() const override { return latched_; }
    void HostOpened() override { seenEmpty_ = false; }

protected:
    bool SlotLit() const override { return ready_; }
    void Inserted() override;
    void StatusRead() override { seenEmpty_ = position_ == CardPosition::Out; }

private:
    void Release();

    bool latched_ = false;
    bool ready_ = true;      // the slot light
    bool releasing_ = false; // a release stands
    bool seenEmpty_ = false; // the host's last status read found no card
};

} // namespace vreader
