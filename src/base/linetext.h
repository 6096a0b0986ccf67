#pragma once
// Texts from the settings store or the reader shown on one-line labels
// (status panels, the device name, the connect message) are cut to a length
// a label lays out at once: a name of megabytes would otherwise stall the
// window on every repaint. What is stored stays whole.

#include <QString>

namespace pelmora {

// Characters shown before the ellipsis.
constexpr qsizetype kOneLineChars = 200;

// `text` itself when it has at most kOneLineChars characters; otherwise its
// first kOneLineChars characters (never half of a surrogate pair) and "…".
QString OneLineText(const QString &text);

} // namespace pelmora
