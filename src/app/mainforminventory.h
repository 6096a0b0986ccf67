#pragma once
// The main window's control inventory, as data.

#include "layout/formbuilder.h"

#include <vector>

namespace pelmora {

// Design size of the main window's client area, in form units.
constexpr int kMainDesignWidth = 11880;
constexpr int kMainDesignHeight = 8580;

const std::vector<ControlRow> &MainFormControls();

} // namespace pelmora
