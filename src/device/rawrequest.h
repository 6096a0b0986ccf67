#pragma once
// One request of the device library exactly as a person gives it (the
// Commands window's device requests), and its reply as a value. It goes
// out on a record of its own, so nothing an earlier request left in the
// link's record reaches the library or comes back as this one's reply.

#include <QByteArray>
#include <cstdint>

namespace pelmora {

class DeviceLink;

enum class RequestOperation { Get, Set, Call, Wait };

struct RawRequest {
    RequestOperation op = RequestOperation::Get;
    int32_t component = 0; // Get, Set, Call
    int32_t code = 0;      // the property, the function, or for a wait its control
    int32_t type = 0;      // Get and Set: the value form; Wait: the time-out in ms
    QByteArray inData;     // Set and Call

    bool operator==(const RawRequest &) const = default;
};

struct RawReply {
    int32_t result = 0;    // the library's result code, 0 for success
    int32_t status = 0;    // Status as the library left it
    int32_t outLength = 0; // OutLength as the library left it
    QByteArray outData;    // the reply's bytes; none when the request failed
    int32_t component = 0; // after a wait: the unit reporting
    int32_t function = 0;  // after a wait: the function completed

    bool ok() const { return result == 0; }
};

// "Get", "Set", "Call", "Wait".
const char *OperationName(RequestOperation op);

// Sends `request` to the link's open device and nothing else.
RawReply SendRawRequest(DeviceLink &link, const RawRequest &request);

} // namespace pelmora
