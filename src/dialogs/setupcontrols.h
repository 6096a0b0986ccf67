#pragma once
// The Setup dialog's controls: the rows it is built from and typed access
// to each control, bound by name once after the dialog has been built.
// Both come from the one list of its controls (setupcontrols.def).

#include "layout/formbuilder.h"

#include <vector>

namespace pelmora {

// In the list's order: frames before what they hold.
const std::vector<ControlRow> &SetupFormControls();

struct SetupControls {
#define SETUP_CONTROL(KIND, NAME, ...) WidgetFor<ControlKind::KIND> *NAME = nullptr;
#define SETUP_CONTROL_IN(FRAME, KIND, NAME, ...) WidgetFor<ControlKind::KIND> *NAME = nullptr;
#include "dialogs/setupcontrols.def"
#undef SETUP_CONTROL
#undef SETUP_CONTROL_IN

    // Binds every pointer to the control of that name below `form`.
    void Bind(const QWidget *form);
};

} // namespace pelmora
