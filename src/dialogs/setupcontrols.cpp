#include "dialogs/setupcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <type_traits>

namespace pelmora {

const std::vector<ControlRow> &SetupFormControls()
{
    static const std::vector<ControlRow> rows = {
#define SETUP_CONTROL(KIND, NAME, ...)                                                                       \
    {.name = QStringLiteral(#NAME), .kind = ControlKind::KIND, __VA_ARGS__},
#define SETUP_CONTROL_IN(FRAME, KIND, NAME, ...)                                                             \
    {.name = QStringLiteral(#NAME), .kind = ControlKind::KIND, .parent = QStringLiteral(#FRAME), __VA_ARGS__},
#include "dialogs/setupcontrols.def"
#undef SETUP_CONTROL
#undef SETUP_CONTROL_IN
    };
    return rows;
}

void SetupControls::Bind(const QWidget *form)
{
#define SETUP_CONTROL(KIND, NAME, ...) NAME = Control<WidgetFor<ControlKind::KIND>>(form, #NAME);
    // A frame's name that is mistyped, or names no frame, fails here as the
    // list compiles rather than when the dialog is first opened.
#define SETUP_CONTROL_IN(FRAME, KIND, NAME, ...)                                                             \
    static_assert(std::is_same_v<decltype(FRAME), QGroupBox *>,                                              \
                  #FRAME ", the frame named for " #NAME ", is no frame");                                    \
    NAME = Control<WidgetFor<ControlKind::KIND>>(form, #NAME);
#include "dialogs/setupcontrols.def"
#undef SETUP_CONTROL
#undef SETUP_CONTROL_IN
}

} // namespace pelmora
