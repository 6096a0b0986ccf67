#pragma once
// What the connection step learnt of the attached reader: the model and
// software it reports, and how it must be driven. The card session owns
// the one value of a run and hands it to those that read it.

#include <QString>
#include <cstdint>

namespace pelmora {

struct ReaderIdentity {
    QString Model;          // "None" until read
    QString SoftwareId;     // "None" until read
    bool Manual = false;    // push-in / pull-out transport
    uint8_t ModelIndex = 0; // row of the model table, 0 before a match
};

} // namespace pelmora
