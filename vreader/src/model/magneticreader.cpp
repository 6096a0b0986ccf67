#include "model/magneticreader.h"

#include "kvo/contract.h"

#include <algorithm>
#include <utility>

namespace vreader {

namespace {
// Both take the values 0 to 2: coercivity low, high, auto; the read mode is
// 2 while the program passes a card over the head again, 0 otherwise.
int32_t ZeroToTwo(const Bytes &value)
{
    const int32_t v = Int32Of(value);
    return v >= 0 && v <= 2 ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
}
} // namespace

MagneticReader::MagneticReader(const ModelConfig &model, NotificationQueue &events)
    : Component(KVO_COMP_MAGREADER), encoder_(model.encoder), events_(events)
{
    AddFunction(KVO_MAG_PREPARE_READ, [this](const Bytes &) {
        lastRead_.reset();
        return Done();
    });
    AddFunction(KVO_MAG_READ_RESULT,
                [this](const Bytes &) { return Done(ReadResultBytes(lastRead_.value_or(StripeRead{}))); });
    AddSetting(KVO_MAG_READ_MODE, {KVO_TYPE_INT32}, Int32Bytes(0), ZeroToTwo);
    if (!encoder_)
        return;
    AddSetting(KVO_MAG_COERCIVITY, {KVO_TYPE_INT32}, Int32Bytes(0), ZeroToTwo);
    AddFunction(KVO_MAG_WRITE_DATA, [this](const Bytes &input) { return TakeTrack(input); });
}

void MagneticReader::HeadPass(const Card &card, int pass)
{
    lastRead_ = ReadPass(card.stripe ? &*card.stripe : nullptr, pass);
}

void MagneticReader::Swiped(const Card &card)
{
    const StripeRead read = ReadPass(card.stripe ? &*card.stripe : nullptr, 1);
    events_.Push(DeviceEvent{false, KVO_COMP_MAG_NOTIFY, 0, KVO_STATUS_DONE, SwipeNotificationBytes(read)});
}

Reply MagneticReader::TakeTrack(const Bytes &input)
{
    // The encoder frames the text with the track's sentinels.
    const std::optional<TrackToWrite> t = ParseTrackToWrite(input);
    if (!t)
        return Failed(KVO_ERR_BAD_ARGUMENT);
    trackData_[static_cast<size_t>(t->track - 1)] = t->text;
    return Done();
}

bool MagneticReader::CardAtEncoder(const Transport &transport) const
{
    const Card *card = transport.CurrentCard();
    if (!card)
        return false;
    // A motorised transport draws any card it can grip past the encoder; on
    // a manual reader the card must be pushed fully in.
    if (transport.Manual())
        return transport.Position() == CardPosition::Seated;
    return !card->neverTakenIn;
}

Reply MagneticReader::StartWrite(Transport &transport, int64_t now)
{
    if (write_)
        return NotCompleted(); // one write at a time
    Write write;
    write.due = now + kWriteMs;
    write.tracks = std::exchange(trackData_, {});
    const Card *card = transport.CurrentCard();
    if (!encoder_)
        write.fault = kNoEncoder;
    else if (std::none_of(write.tracks.begin(), write.tracks.end(),
                          [](const auto &t) { return t.has_value(); }))
        write.fault = kNothingToWrite;
    else if (!CardAtEncoder(transport))
        write.fault = kNoCard;
    else if (!card->stripe || !card->stripe->writable)
        write.fault = kNotWritable;
    transport.Hold(write.fault == kWriteOk);
    transport.Writing(true);
    write_ = std::move(write);
    return Reply{KVO_OK, KVO_STATUS_PENDING, {}};
}

std::optional<int64_t> MagneticReader::WriteDueAt() const
{
    if (!write_)
        return std::nullopt;
    return write_->due;
}

void MagneticReader::FinishWrite(Transport &transport)
{
    if (!write_)
        return;
    Write write = std::move(*write_);
    write_.reset();
    uint8_t written = 0;
    transport.Hold(false);
    transport.Writing(false);
    Card *card = transport.CurrentCard();
    if (write.fault == kWriteOk && (!card || !card->stripe))
        write.fault = kNoCard; // held, so not expected; but never write on nothing
    if (write.fault == kWriteOk) {
        Stripe &stripe = *card->stripe;
        for (int track = 1; track <= 3; ++track) {
            const auto &text = write.tracks[static_cast<size_t>(track - 1)];
            if (!text)
                continue; // a track without write data keeps what it holds
            stripe.tracks[static_cast<size_t>(track - 1)] = EncodedTrack(track, *text);
            // Freshly recorded flux decodes on every pass.
            stripe.failFirst &= static_cast<uint8_t>(~TrackBit(track));
            stripe.failReread &= static_cast<uint8_t>(~TrackBit(track));
            written |= TrackBit(track);
        }
    }
    // Tracks written, the fault, and the outcome flags with bit 6 for a
    // failed write.
    const uint8_t flags = write.fault == kWriteOk ? 0 : KVO_WRITE_FAILED_BIT;
    events_.Push(DeviceEvent{true, KVO_COMP_TRANSPORT, KVO_TR_WRITE, KVO_STATUS_DONE,
                             Bytes{written, write.fault, flags}});
}

} // namespace vreader
