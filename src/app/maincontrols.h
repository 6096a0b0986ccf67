#pragma once
// Typed access to every control of the main window, bound by name once
// after the inventory has been built. The members come from the list the
// inventory is built from (maincontrols.def).

#include "layout/formbuilder.h"
#include "layout/stretchedpicture.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <cstddef>
#include <vector>

namespace pelmora {

// What the window shows: each field is named by one caption label and shown
// by one or more value labels. In the order "Copy card data" gives them.
enum class Field {
    MagStatus,
    MagFormat,
    Track1,
    Track2,
    Track3,
    CardType,
    CardStatus,
    Atr,
    TS,
    T0,
    TA1,
    TB1,
    TC1,
    TD1,
    TA2,
    TB2,
    TC2,
    TD2,
    HLen,
    HistBytes,
    TCK,
    Convention,
    Protocols,
    FI,
    DI,
    N,
    WI,
    CWI,
    BWI,
    EDC,
    Voltage,
    DataRate,
    Cardholder,
};
constexpr size_t kFieldCount = size_t(Field::Cardholder) + 1;

// The parts of the window that are blanked or hidden as one.
enum class Area { MagStripe, SmartCard, Cardholder };

constexpr Area AreaOf(Field field)
{
    if (field <= Field::Track3)
        return Area::MagStripe;
    return field == Field::Cardholder ? Area::Cardholder : Area::SmartCard;
}

struct MainControls {
#define MAIN_CONTROL(KIND, NAME, ...) WidgetFor<ControlKind::KIND> *NAME = nullptr;
#define MAIN_CAPTION(NAME, FIELD, ...) QLabel *NAME = nullptr;
#define MAIN_VALUE(NAME, FIELD, ...) QLabel *NAME = nullptr;
#include "app/maincontrols.def"
#undef MAIN_CONTROL
#undef MAIN_CAPTION
#undef MAIN_VALUE

    // Binds every pointer to the control of that name below `form`.
    void Bind(const QWidget *form);

    // The label that names `field`.
    QLabel *Caption(Field field) const
    {
        return fields_[size_t(field)].caption;
    }
    // The labels that show `field`, in the order of the list.
    const std::vector<QLabel *> &Values(Field field) const
    {
        return fields_[size_t(field)].values;
    }
    // The value labels of every field of `area`, field by field.
    std::vector<QLabel *> Values(Area area) const;
    // Every value label, field by field.
    std::vector<QLabel *> AllValues() const;

private:
    struct FieldLabels {
        QLabel *caption = nullptr;
        std::vector<QLabel *> values;
    };
    std::array<FieldLabels, kFieldCount> fields_;
};

} // namespace pelmora
