#pragma once
// Component 1, the magnetic-stripe reader and, on models that have one, its
// encoder.
//
// Reading: the head reads a card each time it passes (the transport tells
// when). Function 128 prepares a new read, forgetting the last pass;
// function 129 answers the read result of the latest pass since then, or
// "none read" (format 6) when no card has passed. A card's first pass since
// it was inserted and its later passes (a re-read, a manual reader's
// withdrawal) may fail to decode different tracks. A card swiped past the
// head is reported as a notification of component 13 instead.
//
// Encoding: property 2 is the coercivity (int32 0 low, 1 high, 2 auto);
// function 132 takes one track's write data (track number 1..3, a byte 00,
// then the text); the transport's function 131 writes the tracks taken so
// far onto the card and completes a short while later with a completion of
// component 130, function 131.

#include "config/configuration.h"
#include "model/component.h"
#include "model/notificationqueue.h"
#include "model/stripe.h"
#include "model/transport.h"

#include <array>
#include <optional>
#include <string>

namespace vreader {

class MagneticReader final : public Component {
public:
    // From the write's start to its completion.
    static constexpr int32_t kWriteMs = 800;

    // Byte 1 of a write completion: why the write failed (0 when it did not).
    enum WriteFault : uint8_t {
        kWriteOk = 0,
        kNoCard = 1,         // no card where the encoder can reach it
        kNotWritable = 2,    // a card without a stripe, or one marked unwritable
        kNoEncoder = 3,      // the model has no encoder
        kNothingToWrite = 4, // no track write data since the last write
    };

    MagneticReader(const ModelConfig &model, NotificationQueue &events);

    // The card in the reader passed the head (see Transport::OnHeadPass).
    void HeadPass(const Card &card, int pass);
    // The hand swiped a card past the head: one pass, reported at once.
    void Swiped(const Card &card);

    // The transport's function 131: starts writing the tracks taken so far
    // onto the card in `transport`, which holds the card until the write
    // ends; the call is left pending.
    Reply StartWrite(Transport &transport, int64_t now);
    std::optional<int64_t> WriteDueAt() const;
    // The write due now ends: the card gets its tracks and the completion
    // is queued.
    void FinishWrite(Transport &transport);

private:
    using TrackTexts = std::array<std::optional<std::string>, 3>;
    struct Write {
        int64_t due = 0;
        TrackTexts tracks;
        WriteFault fault = kWriteOk;
    };

    Reply TakeTrack(const Bytes &input);
    bool CardAtEncoder(const Transport &transport) const;

    bool encoder_;
    NotificationQueue &events_;
    std::optional<StripeRead> lastRead_;
    TrackTexts trackData_;
    std::optional<Write> write_;
};

} // namespace vreader
