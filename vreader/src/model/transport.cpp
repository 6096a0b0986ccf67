#include "model/transport.h"

#include "kvo/contract.h"

namespace vreader {

Transport::Transport(const StatusBits &bits) : Component(KVO_COMP_TRANSPORT), bits_(bits)
{
    AddLive(KVO_TR_STATUS, KVO_TYPE_INT32, [this] {
        StatusRead();
        return Int32Bytes(StatusByte());
    });
    AddSetting(KVO_TR_SETTING_4, {KVO_TYPE_INT32}, Int32Bytes(0));
    // Stored for the encoder; the program sets it before a write.
    AddSetting(KVO_TR_ENCODE_SETTING, {KVO_TYPE_INT32}, Int32Bytes(0));
    AddFunction(KVO_TR_WRITE,
                [this](const Bytes &) { return write_ ? write_() : Failed(KVO_ERR_NOT_SUPPORTED); });
    AddSetting(KVO_TR_POWER_FAIL, {KVO_TYPE_BYTE}, Bytes{0});
}

uint8_t Transport::StatusByte() const
{
    switch (position_) {
    case CardPosition::Out: return 0;
    case CardPosition::Slot: return bits_.slot;
    case CardPosition::Inside: return bits_.inside;
    case CardPosition::TakenIn: return bits_.takenIn;
    case CardPosition::Seated: return bits_.seated;
    }
    return 0;
}

void Transport::Step()
{
    if (due_ && *due_ <= now_)
        due_ = Moved();
}

bool Transport::Insert(const Card &card)
{
    if (position_ != CardPosition::Out)
        return false;
    card_ = card;
    position_ = CardPosition::Slot;
    returned_ = false;
    passes_ = 0;
    Inserted();
    return true;
}

bool Transport::Seat()
{
    if (!Manual() || position_ != CardPosition::Slot || returned_)
        return false;
    position_ = CardPosition::Seated;
    // A manual reader's head sits in the throat: pushing the card in passes it.
    HeadPassed();
    return true;
}

bool Transport::Unseat()
{
    if (position_ != CardPosition::Seated || Latched() || held_)
        return false;
    position_ = CardPosition::Slot;
    HeadPassed(); // and so does drawing it out
    return true;
}

void Transport::HeadPassed()
{
    ++passes_;
    if (headPass_ && card_)
        headPass_(*card_, passes_);
}

bool Transport::Pull()
{
    if (position_ != CardPosition::Slot || Moving() || Latched() || held_)
        return false;
    position_ = CardPosition::Out;
    card_.reset();
    returned_ = false;
    return true;
}

} // namespace vreader
