#include "app/maincontrols.h"

namespace pelmora {

void MainControls::Bind(const QWidget *form)
{
    fields_ = {};
#define MAIN_CONTROL(KIND, NAME, ...) NAME = Control<WidgetFor<ControlKind::KIND>>(form, #NAME);
#define MAIN_CAPTION(NAME, FIELD, ...)                                                                       \
    NAME = Control<QLabel>(form, #NAME);                                                                     \
    fields_[size_t(Field::FIELD)].caption = NAME;
#define MAIN_VALUE(NAME, FIELD, ...)                                                                         \
    NAME = Control<QLabel>(form, #NAME);                                                                     \
    fields_[size_t(Field::FIELD)].values.push_back(NAME);
#include "app/maincontrols.def"
#undef MAIN_CONTROL
#undef MAIN_CAPTION
#undef MAIN_VALUE
}

std::vector<QLabel *> MainControls::Values(Area area) const
{
    std::vector<QLabel *> labels;
    for (size_t f = 0; f < kFieldCount; ++f)
        if (AreaOf(Field(f)) == area)
            labels.insert(labels.end(), fields_[f].values.begin(), fields_[f].values.end());
    return labels;
}

std::vector<QLabel *> MainControls::AllValues() const
{
    std::vector<QLabel *> labels;
    for (const FieldLabels &f : fields_)
        labels.insert(labels.end(), f.values.begin(), f.values.end());
    return labels;
}

} // namespace pelmora
