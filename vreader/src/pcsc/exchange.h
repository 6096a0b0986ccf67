#pragma once
// One command APDU to a card over PC/SC, carried through the status words
// by which a T=0 card asks for more (ISO 7816-3 10.3.3, ISO 7816-4 5.1.3):
// 61xx, xx more bytes wait: fetched with GET RESPONSE and joined on;
// 6Cxx, wrong Le: the command is sent once more with Le = xx.
// The caller gets the response APDU (data, SW1, SW2) the card would have
// given had it answered at once. Or, for a caller that follows those
// status words up itself, the one transmission and the card's reply as it
// came.

#include "pcscapi.h"

namespace vreader::pcsc {

// One transmission, as Context::Transmit with the card and protocol bound.
using Transmitter = std::function<Result(const Bytes &command, Bytes &response)>;

// Ok with a response of at least SW1 SW2; a reply of fewer than two bytes
// at any step is Failed, and a failed transmission gives its own result.
Result ExchangeApdu(const Bytes &command, const Transmitter &transmit, Bytes &response);

// The command transmitted once, exactly as given, and the reply as the card
// gave it (61xx and 6Cxx too). Ok with a response of at least SW1 SW2, as
// ExchangeApdu; a shorter reply is Failed.
Result TransmitApdu(const Bytes &command, const Transmitter &transmit, Bytes &response);

} // namespace vreader::pcsc
