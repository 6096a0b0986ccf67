#pragma once
// The transport of a manual (push-in, pull-out) reader. Property 3 (int32):
// writing 1 makes the reader ready and releases a card in it. With a
// latch, function 128 latches a seated card and function 129 releases it.

#include "model/transport.h"

namespace vreader {

class ManualTransport final : public Transport {
public:
    explicit ManualTransport(const ModelConfig &model);

    bool Manual() const override { return true; }
    bool Latched() const override { return latched_; }

private:
    bool latched_ = false;
};

} // namespace vreader
