#pragma once
// A device instance on a PC/SC reader (any reader pcscd serves, every CCID
// reader among them): it presents itself as a manual reader of a model the
// program does not know, whose card transport status is the card presence
// of the reader's contact slot and whose smart-card interface serves that
// card; a reader with a contactless field (one device with two PC/SC
// names, or a contactless-only reader) also has a contactless unit.
//
// Components: 0 the device (model "PC/SC Reader", software "PCSC-LITE"),
// 1 a magnetic reader that has no head (its functions and properties are
// refused), 2 the smart-card interface (contactinterface.h), 14 the
// contactless unit where there is a field (contactlessfield.h), 129 the
// indicator and 130 the transport, whose settings and functions are taken
// and change nothing. Transport property 0 is 03 (present and seated)
// while a card is in the contact slot, 00 otherwise (always, without a
// contact slot), read from pcscd without waiting; it fails when pcscd or
// the reader has gone.
//
// PC/SC runs in real time: a wait here is on the steady clock, whatever
// clock the host hands the library. Calls may come from any thread.

#include "model/component.h"
#include "model/deviceinstance.h"
#include "model/notificationqueue.h"
#include "pcscapi.h"
#include "request.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vreader::pcsc {

class ContactInterface;
class ContactlessField;
struct Core;

// The PC/SC readers of one instance.
struct Readers {
    std::string card;                // the contact slot; empty: none
    std::string field;               // the contactless field; empty: none
    std::array<std::string, 7> sams; // the readers of SAM slots 1 to 7
    // The reader the instance is named after: the contact slot, else the field.
    const std::string &Named() const { return card.empty() ? field : card; }
};

class Device final : public DeviceInstance {
public:
    // The instance is named after its reader: "PCSC: " and the reader's name.
    static constexpr std::string_view kNamePrefix = "PCSC: ";
    static constexpr char kModel[] = "PC/SC Reader";
    static constexpr char kSoftware[] = "PCSC-LITE";
    // The program's completion wait: a command running longer is given up.
    static constexpr int32_t kGiveUpMs = 5000;

    // The device for `readers`; null, with KVO_ERR_NO_DEVICE in `code`, when
    // pcscd cannot be reached or does not know the reader it is named after.
    static std::shared_ptr<Device> Open(const Connector &connector, Readers readers, int32_t &code,
                                        int32_t giveUpMs = kGiveUpMs);
    // A contact reader without a field.
    static std::shared_ptr<Device> Open(const Connector &connector, const std::string &reader,
                                        const std::array<std::string, 7> &sams, int32_t &code,
                                        int32_t giveUpMs = kGiveUpMs)
    {
        return Open(connector, Readers{reader, {}, sams}, code, giveUpMs);
    }
    ~Device() override;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // The reader the instance is named after.
    const std::string &Reader() const { return readers_.Named(); }
    std::string Name() const override { return std::string(kNamePrefix) + Reader(); }

    Reply Request(Host &host, Operation operation, const Command &command) override;
    // PC/SC runs in real time: the device waits on its own (the wait
    // below) with the library let go.
    int32_t Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                 DeviceEvent &event) override;

    Reply Get(const Command &command);
    Reply Set(const Command &command);
    Reply Call(const Command &command);
    // The oldest event (a completion, or a tap's notification), waiting up
    // to timeoutMs for one; the event queue's rules as for a virtual reader
    // (an event too big for `capacity`: KVO_ERR_BUFFER_TOO_SMALL with a copy,
    // the event kept for one more wait). The contactless field is looked at
    // first.
    int32_t Wait(bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event);

private:
    Device(const Connector &connector, std::unique_ptr<Context> monitor, Readers readers, int32_t giveUpMs);
    Component *Find(int32_t id) const;
    Reply TransportStatus();

    std::shared_ptr<Core> core_;
    std::unique_ptr<Context> monitor_; // for card presence, on the callers' threads
    Readers readers_;
    std::map<int32_t, std::unique_ptr<Component>> components_;
    ContactInterface *contact_ = nullptr;
    ContactlessField *field_ = nullptr;
};

} // namespace vreader::pcsc
