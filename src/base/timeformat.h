#pragma once
// The status bar's time panel shows hours and minutes, as the status bars
// of desktop programs do, in the system's own short format. Some locales
// (among them "C", the default of a bare system) put seconds in their short
// format; a clock with seconds would repaint every second for nothing the
// user reads.

#include <QString>

namespace pelmora {

// `format` (a QLocale time format) without its seconds field and the
// separator before it: "HH:mm:ss" -> "HH:mm", "h.mm.ss AP" -> "h.mm AP".
// Quoted text is kept as it is.
QString TimeFormatWithoutSeconds(const QString &format);

} // namespace pelmora
