#pragma once
// Result codes of the device library in words, for the event log.

#include "device/pcscreaders.h"

#include <QString>
#include <cstdint>

namespace pelmora {

// The code's name in the library's interface ("KVO_ERR_TIMEOUT"); for a
// code the interface does not name, "code " and the number.
QString ResultName(int32_t code);
// The name followed by the number in brackets: "KVO_ERR_TIMEOUT (1460)".
QString ResultText(int32_t code);

// How the user picks another device instance: the window's Setup dialog,
// or the command line's --device.
enum class DeviceChooser { Setup, DeviceOption };

// What the event log says when the instance `name` could not be opened
// (open result `code`): the likely cause, in words a user can act on.
// `configOrigin` tells where the virtual reader's configuration came from.
QString OpenFailureText(const QString &name, int32_t code, const QString &configOrigin,
                        DeviceChooser chooser = DeviceChooser::Setup);
// The same for a name that is not among the instances the library lists.
// For a PC/SC name ("PCSC: ...") `pcsc` tells which fault it is: no
// PC/SC service, a service with no reader, or one with other readers
// (named); it is not read for any other name.
QString NotListedText(const QString &name, const QString &configOrigin, const PcscReaders &pcsc,
                      DeviceChooser chooser = DeviceChooser::Setup);

} // namespace pelmora
