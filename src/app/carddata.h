#pragma once
// "Copy card data": every value the main window shows, as labelled plain
// text, one "label: value" line each.

#include "app/maincontrols.h"

#include <QString>
#include <vector>

class QLabel;

namespace pelmora {

struct LabelledValue {
    QString label;
    QString value;
};

// One line per value that is not empty; labels lose their trailing blanks.
// A value is escaped as the event log escapes it (a line break or a control
// byte read from a card cannot start a line of its own).
QString CardDataText(const std::vector<LabelledValue> &values);
// What the window shows now, each caption once, in the order of Field: the
// stripe, then the chip as its answer-to-reset is sent. `knownAs`, the names
// the list of known cards gives the ATR shown, follows the ATR.
std::vector<LabelledValue> CardDataValues(const MainControls &c, const QString &knownAs = QString());
// The labels that show a value (and so offer Copy).
std::vector<QLabel *> ValueLabels(const MainControls &c);

} // namespace pelmora
