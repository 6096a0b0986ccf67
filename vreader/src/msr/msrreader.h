#pragma once
// An MSR605-family reader/writer on a serial line, as the device behind a
// SwipeReader instance "MSR: <port>".
//
// At the open it is reset and asked the communication test (ESC e, which
// must answer ESC y), its model (ESC t) and firmware (ESC v), and given the
// configured coercivity and leading zeros. Then its thread keeps an ISO
// read (ESC r) standing: each swipe answers it and the next is sent. A
// write resets the standing read (ESC a), sends the ISO write (ESC w) and
// waits for the card's swipe and the status; a reply that never comes is
// given up after the write time, the reader is reset and stays usable.

#include "model/swipereader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vreader::msr {

struct Settings {
    std::string port;
    std::optional<bool> highCoercivity;                      // none: as the reader is
    std::optional<std::pair<uint8_t, uint8_t>> leadingZeros; // tracks 1 and 3, track 2
    int32_t answerMs = 1000;                                 // a command's reply
    int32_t writeMs = 12000;                                 // the swipe of a card to write
};

// The reader on `settings.port`; null, with why in one line, when it cannot
// be opened or does not answer.
std::unique_ptr<SwipeDevice> OpenReader(const Settings &settings, std::shared_ptr<SwipeInbox> inbox,
                                        std::string &why);

// Whether an MSR605-family reader answers the communication test on `port`.
bool Answers(const std::string &port, int32_t answerMs);

} // namespace vreader::msr
