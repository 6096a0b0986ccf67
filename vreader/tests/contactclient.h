#pragma once
// The program's side of the contact smart-card interface (component 2), as
// the tests drive it: a reader opened with a card brought to the contacts,
// and commands sent the way the program sends them (a short flush wait for
// completions, the call, and a completion wait when the call is pending).

#include "programdriver.h"
#include "testclock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using ByteString = std::vector<uint8_t>;

// "00 A4 02 0C" -> bytes; blanks between pairs are optional.
ByteString Hex(const std::string &text);
std::string HexText(const ByteString &bytes);

// The outcome of one command.
struct ScReply {
    int32_t code = 0;     // KvoCall's result, or the completion wait's
    int32_t status = 0;   // the call's Status, or the completion's
    ByteString data;      // the reply: ATR, or response data with SW1 SW2
    bool pending = false; // the call answered 128 and its completion was waited for

    bool Completed() const { return code == 0 && (status == 0 || status == 2); }
};

class ContactClient : public DeviceClient {
public:
    explicit ContactClient(TestClock &clock) : clock_(clock) {}

    // Opens the instance and lets its hand bring the first card of the
    // deck to the contacts: taken in (intake on) on a motorised reader,
    // seated on a manual one. False when no card got there.
    bool OpenWithCard(const std::string &instance);
    // Steps the clock 100 ms at a time until the transport reads `status`.
    bool AwaitStatus(int status, int maxSteps = 200);

    ScReply Send(int32_t function, const ByteString &data = {});
    ScReply SelectSlot(uint8_t slot) { return Send(134, {slot}); }
    ScReply Activate() { return Send(128); }
    ScReply Deactivate() { return Send(129); }
    ScReply Apdu(const std::string &hex) { return Send(133, Hex(hex)); }
    // Selects the slot and activates it; the ATR when it answers.
    std::optional<ByteString> PowerUp(uint8_t slot);

    // A property of component 2; none when the read fails.
    std::optional<ByteString> Property(int32_t property, int32_t form);
    ByteString Reply() const;

    // A READ BINARY of the whole of the currently selected file, in chunks
    // of `chunk` bytes, until the card says the end is reached.
    ByteString ReadWholeFile(int chunk = 112);

    TestClock &Clock() { return clock_; }

private:
    TestClock &clock_;
};
