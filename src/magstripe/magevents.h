#pragma once
// The event-log lines of the magnetic-stripe side: read results, the
// reader's notifications and the encoder's outcome. Pure functions.

#include "magstripe/tracks.h"

#include <QByteArray>
#include <QStringList>

namespace pelmora {

// A read result: status and format, then one line per track it carries.
QStringList MagReadEvents(const MagReadResult &result);
// A read with decode errors that the reader is about to repeat.
QString MagReReadEvent(const QByteArray &firstReply);
// A magnetic-track notification (sentinel-delimited track text).
QString MagNotificationEvent(const QByteArray &data);
// A contactless card's data: its tracks and its identifier.
QString ContactlessEvent(const QByteArray &data);
// The encoder's outcome from the completion wait.
QString EncodeEvent(bool failed, int32_t result, int32_t status, int outcomeByte);

} // namespace pelmora
