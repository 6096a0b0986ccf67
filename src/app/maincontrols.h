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
    // The stripe, as the window shows it.
    MagStatus,
    MagFormat,
    Track1,
    Track2,
    Track3,
    // The chip: type and status, then the ATR, first whole, then byte by
    // byte in the order it is sent: TS, T0, the interface bytes, the
    // historical bytes (their number is T0's low half), TCK.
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
    // What the bytes set, in the order of the bytes they come from:
    // convention (TS), protocols (TD1, TD2), FI and DI (TA1), N (TC1),
    // WI (TC2, T=0), CWI and BWI (the first TB for T=1), EDC (the first TC
    // for T=1), voltage class (the first TA for T=15); last the data rate,
    // which the reader works out from them.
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
    // The cardholder panel.
    Cardholder
};
constexpr size_t kFieldCount = size_t(Field::Cardholder) + 1;

// The parts of the window that are blanked or hidden as one.
enum class Area { MagStripe, SmartCard, Cardholder };

// By the sections of Field: the stripe's first, the cardholder's last.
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
