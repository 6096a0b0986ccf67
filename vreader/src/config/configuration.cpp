#include "config/configuration.h"

#include "config/cardconfig.h"
#include "config/chipconfig.h"
#include "config/jsonfields.h"
#include "kvo/contract.h"

#include <limits>
#include <map>
#include <set>
#include <stdexcept>

namespace vreader {

namespace {

// Times are whole milliseconds; zero is refused so that the hand and the
// transport always move forward in time.
constexpr int64_t kMaxMs = 10 * 60 * 1000;

ModelConfig ParseModel(const json &m, const std::string &where)
{
    ModelConfig model;
    model.name = Text(m, "name", where, "");
    const std::string transport = Text(m, "transport", where, "manual");
    if (transport == "manual")
        model.transport = TransportKind::Manual;
    else if (transport == "motorised")
        model.transport = TransportKind::Motorised;
    else
        Reject(where + ": \"transport\" must be \"manual\" or \"motorised\"");
    model.latch = Flag(m, "latch", where, false);
    model.contactless = Flag(m, "contactless", where, false);
    model.encoder = Flag(m, "encoder", where, false);
    model.software = Text(m, "software", where, "VREADER 1.0");
    model.intakeMs = Whole(m, "intakeMs", where, model.intakeMs, 2, kMaxMs);
    model.ejectMs = Whole(m, "ejectMs", where, model.ejectMs, 1, kMaxMs);

    // Manual: bit 0 card in the slot, bit 1 seated. Motorised: bit 0 card
    // anywhere, bit 1 card inside, bit 2 taken in by the transport.
    constexpr uint8_t kSeated = KVO_TR_AT_SLOT | KVO_TR_SEATED;
    constexpr uint8_t kInside = KVO_TR_AT_SLOT | KVO_TR_INSIDE;
    constexpr uint8_t kTakenIn = KVO_TR_AT_SLOT | KVO_TR_INSIDE | KVO_TR_TAKEN_IN;
    if (model.transport == TransportKind::Manual)
        model.bits = StatusBits{KVO_TR_AT_SLOT, KVO_TR_AT_SLOT, kSeated, kSeated};
    else
        model.bits = StatusBits{KVO_TR_AT_SLOT, kInside, kTakenIn, kTakenIn};
    const json &bits = ObjectAt(m, "statusBits", where);
    const std::string bitsWhere = where + " statusBits";
    model.bits.slot = static_cast<uint8_t>(Whole(bits, "slot", bitsWhere, model.bits.slot, 0, 255));
    model.bits.inside = static_cast<uint8_t>(Whole(bits, "inside", bitsWhere, model.bits.inside, 0, 255));
    model.bits.takenIn = static_cast<uint8_t>(Whole(bits, "takenIn", bitsWhere, model.bits.takenIn, 0, 255));
    model.bits.seated = static_cast<uint8_t>(Whole(bits, "seated", bitsWhere, model.bits.seated, 0, 255));
    return model;
}

Card ParseCard(const json &c, const std::string &where)
{
    if (!c.is_object())
        Reject(where + " must be an object");
    Card card;
    card.id = Text(c, "id", where, "");
    if (card.id.empty())
        Reject(where + ": \"id\" is missing");
    card.label = Text(c, "label", where, card.id);
    card.neverTakenIn = Flag(c, "neverTakenIn", where, false);
    card.pulledEarly = Flag(c, "pulledEarly", where, false);
    const std::string cardWhere = "card \"" + card.id + "\"";
    if (c.contains("stripe"))
        card.stripe = ParseStripe(c.at("stripe"), cardWhere);
    if (c.contains("contactless"))
        card.contactless = ParseContactless(c.at("contactless"), cardWhere);
    card.chip = ParseChip(c, cardWhere);
    return card;
}

// A deck entry: a card id (the hand inserts the card), or {"swipe": id} or
// {"tap": id} (the hand swipes it past the head, or holds it to the
// contactless unit).
Card DeckEntry(const json &entry, const std::map<std::string, Card> &cards, const std::string &where)
{
    Presentation presented = Presentation::Insert;
    const json *id = &entry;
    if (entry.is_object() && entry.size() == 1 && (entry.contains("swipe") || entry.contains("tap"))) {
        presented = entry.contains("swipe") ? Presentation::Swipe : Presentation::Tap;
        id = &entry.begin().value();
    }
    if (!id->is_string())
        Reject(where + ": the deck lists card ids as text, or {\"swipe\": id} or {\"tap\": id}");
    const auto card = cards.find(id->get<std::string>());
    if (card == cards.end())
        Reject(where + ": card \"" + id->get<std::string>() + "\" is not defined");
    Card presentedCard = card->second;
    presentedCard.presented = presented;
    return presentedCard;
}

HandTiming ParseHand(const json &h, const std::string &where, HandTiming hand)
{
    hand.insertDelayMs = Whole(h, "insertDelayMs", where, hand.insertDelayMs, 1, kMaxMs);
    hand.seatMs = Whole(h, "seatMs", where, hand.seatMs, 1, kMaxMs);
    hand.removeDelayMs = Whole(h, "removeDelayMs", where, hand.removeDelayMs, 1, kMaxMs);
    hand.pullMs = Whole(h, "pullMs", where, hand.pullMs, 1, kMaxMs);
    hand.earlyPullMs = Whole(h, "earlyPullMs", where, hand.earlyPullMs, 1, kMaxMs);
    return hand;
}

FaultConfig ParseFaults(const json &f, const std::string &where)
{
    FaultConfig faults;
    faults.openFails = Flag(f, "openFails", where, false);
    faults.hangAfterRequests =
        Whole(f, "hangAfterRequests", where, 0, 0, std::numeric_limits<int32_t>::max());
    return faults;
}

// Keys of an instance that are its own; every other key overrides the
// model field of the same name.
const std::set<std::string> kInstanceKeys = {"name", "model", "deck", "hand", "faults"};

} // namespace

Configuration ParseConfiguration(std::string_view text)
{
    const json root = json::parse(text.begin(), text.end());
    if (!root.is_object())
        Reject("the top level must be an object");

    Configuration config;
    config.tracePath = Text(root, "trace", "top level", "");

    std::map<std::string, json> models;
    for (const json &m : ArrayAt(root, "models", "top level")) {
        if (!m.is_object())
            Reject("a model must be an object");
        const std::string name = Text(m, "name", "a model", "");
        if (name.empty())
            Reject("a model has no \"name\"");
        if (!models.emplace(name, m).second)
            Reject("model \"" + name + "\" is defined twice");
        ParseModel(m, "model \"" + name + "\""); // checked on its own, used or not
    }

    std::map<std::string, Card> cards;
    for (const json &c : ArrayAt(root, "cards", "top level")) {
        Card card = ParseCard(c, "a card");
        const std::string id = card.id;
        if (!cards.emplace(id, std::move(card)).second)
            Reject("card \"" + id + "\" is defined twice");
    }

    const HandTiming hand = ParseHand(ObjectAt(root, "hand", "top level"), "hand", HandTiming{});

    const json &instances = Member(root, "instances", "top level");
    if (!instances.is_array() || instances.empty())
        Reject("\"instances\" must be a list of at least one instance");
    std::set<std::string> names;
    for (const json &i : instances) {
        if (!i.is_object())
            Reject("an instance must be an object");
        InstanceConfig instance;
        instance.name = Text(i, "name", "an instance", "");
        if (instance.name.empty())
            Reject("an instance has no \"name\"");
        if (!names.insert(instance.name).second)
            Reject("instance \"" + instance.name + "\" is defined twice");
        const std::string where = "instance \"" + instance.name + "\"";

        const json &modelRef = Member(i, "model", where);
        if (!modelRef.is_string())
            Reject(where + ": \"model\" must be text");
        const std::string modelName = modelRef.get<std::string>();
        const auto model = models.find(modelName);
        if (model == models.end())
            Reject(where + ": model \"" + modelName + "\" is not defined");
        json merged = model->second;
        for (const auto &[key, value] : i.items())
            if (!kInstanceKeys.count(key))
                merged[key] = value;
        merged["name"] = modelName;
        instance.model = ParseModel(merged, where);

        for (const json &entry : ArrayAt(i, "deck", where))
            instance.deck.push_back(DeckEntry(entry, cards, where));
        instance.hand = ParseHand(ObjectAt(i, "hand", where), where + " hand", hand);
        instance.faults = ParseFaults(ObjectAt(i, "faults", where), where + " faults");
        instance.contact = ParseContact(merged, cards, where);
        config.instances.push_back(std::move(instance));
    }
    return config;
}

} // namespace vreader
