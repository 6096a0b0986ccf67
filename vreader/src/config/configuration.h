#pragma once
// The library's configuration: reader models, cards, and the device
// instances that KvoEnum lists, each with its model, the deck of cards its
// hand inserts, the hand's timings and any injected faults. Parsed from
// JSON; README.md describes the format.

#include "card/chipdefinition.h"
#include "card/contactlesscard.h"
#include "card/magneticstripe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vreader {

enum class TransportKind { Manual, Motorised };

// The transport status byte the sensors report for each card position.
struct StatusBits {
    uint8_t slot = 0;    // card in the slot, not (yet) further in
    uint8_t inside = 0;  // motorised: card moving between slot and home
    uint8_t takenIn = 0; // motorised: card taken in by the transport
    uint8_t seated = 0;  // manual: card pushed fully in
};

struct ModelConfig {
    std::string name; // the model string the reader reports
    TransportKind transport = TransportKind::Manual;
    bool latch = false;
    bool contactless = false;
    bool encoder = false;
    std::string software; // software identification
    StatusBits bits;
    int32_t intakeMs = 600; // motorised: slot to taken in
    int32_t ejectMs = 600;  // motorised: taken in back to the slot
};

// How the hand presents a card of its deck: inserted, swiped past the
// magnetic head, or held to the contactless unit (tapped).
enum class Presentation { Insert, Swipe, Tap };

// A card of the demo decks. More of its contents (stripe, chip) come as
// further fields of the same record.
struct Card {
    std::string id;
    std::string label;
    bool neverTakenIn = false; // the transport cannot grip it
    bool pulledEarly = false;  // the hand pulls it out before it is seated
    // How the hand presents it; set per deck entry.
    Presentation presented = Presentation::Insert;
    std::optional<Stripe> stripe;               // none: no magnetic stripe (reads blank, cannot be written)
    std::optional<ContactlessCard> contactless; // what it gives a contactless unit
    ChipRef chip;                               // none: no chip at the contacts
};

struct HandTiming {
    int32_t insertDelayMs = 1500; // reader empty to next card in the slot
    int32_t seatMs = 400;         // manual: slot to seated
    int32_t removeDelayMs = 1200; // card given back to the hand taking it
    int32_t pullMs = 400;         // manual: unseated to out of the slot
    int32_t earlyPullMs = 800;    // a card pulled early: slot to out
};

struct FaultConfig {
    bool openFails = false;
    int32_t hangAfterRequests = 0; // 0: never
};

struct InstanceConfig {
    std::string name;
    ModelConfig model;
    std::vector<Card> deck;
    HandTiming hand;
    FaultConfig faults;
    ContactConfig contact; // SAM sockets, card line speed
};

struct Configuration {
    std::vector<InstanceConfig> instances;
    std::string tracePath; // empty: no trace
};

// Throws std::exception (with a message saying what is wrong) on text that
// is not JSON or does not describe a usable configuration.
Configuration ParseConfiguration(std::string_view text);

} // namespace vreader
