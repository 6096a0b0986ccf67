#pragma once
// Which PC/SC readers make one instance. A dual-interface reader shows
// pcscd two readers, its contact slot and its contactless field; they are
// one instance, named after the contact slot. How they are told apart:
//
// - A reader whose name holds "PICC" or "Contactless" (any case) is a
//   contactless field.
// - pcsc-lite names each reader "<name> NN SS", NN the reader's number
//   and SS its slot (two hex digits each). Two readers whose names differ
//   only in the slot, and in the words PICC/ICC or Contactless/Contact,
//   are one device. Of such a device, the first reader marked as a field
//   is its field and the first other one its contact slot; a device of
//   exactly two unmarked slots, 00 and 01, has its contact slot in 00 and
//   its field in 01. Other slots stay instances of their own.
// - A field without a contact slot is a contactless-only instance.
// - A "pcsc" configuration entry for a reader overrides all of this for
//   it (config/pcscconfig.h).
//
// Instances are listed in pcscd's order of the readers they are named after.

#include "config/pcscconfig.h"
#include "pcscdevice.h"

#include <string>
#include <vector>

namespace vreader::pcsc {

// Whether the name marks a contactless field.
bool NamedAsField(const std::string &reader);

// The instances of the readers pcscd lists (SAM readers from `config`).
std::vector<Readers> GroupReaders(const std::vector<std::string> &readers, const Config &config);

} // namespace vreader::pcsc
