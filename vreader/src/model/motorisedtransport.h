#pragma once
// The transport of a motorised reader. A card the hand puts in the slot is
// taken in while intake is on (property 3, one byte: 01 on, 00 off):
// status 01 at the slot, 03 inside, 07 taken in. Function 128 takes a card
// in (also one just ejected), function 129 ejects it back to the slot. An
// eject stands until intake is turned on or a card is taken in: a card that
// reaches the slot meanwhile, intake off, is given back where it is.

#include "model/transport.h"

namespace vreader {

class MotorisedTransport final : public Transport {
public:
    explicit MotorisedTransport(const ModelConfig &model);

    bool Manual() const override { return false; }

protected:
    // The slot light: intake is on and no eject stands.
    bool SlotLit() const override { return intake_ && !ejecting_; }
    void Inserted() override;
    std::optional<int64_t> Moved() override;

private:
    bool Grippable() const { return card_ && !card_->neverTakenIn; }
    void MoveIn();
    int32_t FirstHalfMs() const { return intakeMs_ / 2; }
    int32_t SecondHalfMs() const { return intakeMs_ - intakeMs_ / 2; }

    int32_t intakeMs_;
    int32_t ejectMs_;
    bool intake_ = false;
    bool inward_ = false;
    bool ejecting_ = false; // the last order was an eject
};

} // namespace vreader
