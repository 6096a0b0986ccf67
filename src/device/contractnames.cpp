#include "device/contractnames.h"

#include "kvo/contract.h"

namespace pelmora {

namespace {

enum class Kind { Property, Function };

struct MemberRow {
    int32_t component;
    Kind kind;
    int32_t number;
    const char *name;
    int32_t type = -1; // a property's value form
};

// Every property and function the contract names, by component.
constexpr MemberRow kMembers[] = {
    {KVO_COMP_DEVICE, Kind::Property, KVO_DEVICE_MODEL, "model", KVO_TYPE_TEXT},
    {KVO_COMP_DEVICE, Kind::Property, KVO_DEVICE_SOFTWARE, "software", KVO_TYPE_TEXT},
    {KVO_COMP_MAGREADER, Kind::Property, KVO_MAG_COERCIVITY, "coercivity", KVO_TYPE_INT32},
    {KVO_COMP_MAGREADER, Kind::Property, KVO_MAG_READ_MODE, "read mode", KVO_TYPE_INT32},
    {KVO_COMP_MAGREADER, Kind::Function, KVO_MAG_PREPARE_READ, "prepare read"},
    {KVO_COMP_MAGREADER, Kind::Function, KVO_MAG_READ_RESULT, "read result"},
    {KVO_COMP_MAGREADER, Kind::Function, KVO_MAG_WRITE_DATA, "write data"},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_LAST_ERROR, "last error", KVO_TYPE_INT32},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_SETTING_46, "setting 46", KVO_TYPE_BYTES},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_PROTOCOL, "protocol", KVO_TYPE_BYTES},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_CLOCK_RATE, "clock rate", KVO_TYPE_INT32},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_ATR_RECORD, "ATR record", KVO_TYPE_BYTES},
    {KVO_COMP_SMARTCARD, Kind::Property, KVO_SC_POWERED, "powered", KVO_TYPE_BYTE},
    {KVO_COMP_SMARTCARD, Kind::Function, KVO_SC_ACTIVATE, "activate"},
    {KVO_COMP_SMARTCARD, Kind::Function, KVO_SC_DEACTIVATE, "deactivate"},
    {KVO_COMP_SMARTCARD, Kind::Function, KVO_SC_EXCHANGE, "exchange"},
    {KVO_COMP_SMARTCARD, Kind::Function, KVO_SC_SELECT_SLOT, "select slot"},
    {KVO_COMP_SMARTCARD, Kind::Function, KVO_SC_EXCHANGE_AS_GIVEN, "exchange as given"},
    {KVO_COMP_CONTACTLESS, Kind::Function, KVO_CL_COMMAND, "command"},
    {KVO_COMP_INDICATOR, Kind::Property, KVO_LED_COLOUR, "colour", KVO_TYPE_INT32},
    {KVO_COMP_TRANSPORT, Kind::Property, KVO_TR_STATUS, "status", KVO_TYPE_INT32},
    {KVO_COMP_TRANSPORT, Kind::Property, KVO_TR_ENCODE_SETTING, "encode setting", KVO_TYPE_INT32},
    {KVO_COMP_TRANSPORT, Kind::Property, KVO_TR_INTAKE, "intake", KVO_TYPE_BYTE},
    {KVO_COMP_TRANSPORT, Kind::Property, KVO_TR_SETTING_4, "setting 4", KVO_TYPE_INT32},
    {KVO_COMP_TRANSPORT, Kind::Property, KVO_TR_POWER_FAIL, "power-fail detection", KVO_TYPE_BYTE},
    {KVO_COMP_TRANSPORT, Kind::Function, KVO_TR_TAKE_IN, "take in"},
    {KVO_COMP_TRANSPORT, Kind::Function, KVO_TR_EJECT, "eject"},
    {KVO_COMP_TRANSPORT, Kind::Function, KVO_TR_WRITE, "write"},
};

std::vector<ContractName> Members(int32_t component, Kind kind)
{
    std::vector<ContractName> names;
    for (const MemberRow &row : kMembers)
        if (row.component == component && row.kind == kind)
            names.push_back({row.number, QString::fromLatin1(row.name)});
    return names;
}

} // namespace

const std::vector<ContractName> &ComponentNames()
{
    static const std::vector<ContractName> names = {
        {KVO_COMP_DEVICE, QStringLiteral("device")},
        {KVO_COMP_MAGREADER, QStringLiteral("magnetic reader")},
        {KVO_COMP_SMARTCARD, QStringLiteral("smart card")},
        {KVO_COMP_MAG_NOTIFY, QStringLiteral("magnetic notifications")},
        {KVO_COMP_CONTACTLESS, QStringLiteral("contactless")},
        {KVO_COMP_INDICATOR, QStringLiteral("indicator")},
        {KVO_COMP_TRANSPORT, QStringLiteral("transport")},
    };
    return names;
}

std::vector<ContractName> PropertyNames(int32_t component)
{
    return Members(component, Kind::Property);
}

std::vector<ContractName> FunctionNames(int32_t component)
{
    return Members(component, Kind::Function);
}

std::optional<int32_t> PropertyType(int32_t component, int32_t property)
{
    for (const MemberRow &row : kMembers)
        if (row.component == component && row.kind == Kind::Property && row.number == property)
            return row.type;
    return std::nullopt;
}

const std::vector<ContractName> &TypeNames()
{
    static const std::vector<ContractName> names = {
        {KVO_TYPE_ONCE, QStringLiteral("once")},   {KVO_TYPE_INT32, QStringLiteral("int32")},
        {KVO_TYPE_TEXT, QStringLiteral("text")},   {KVO_TYPE_BYTE, QStringLiteral("byte")},
        {KVO_TYPE_BYTES, QStringLiteral("bytes")},
    };
    return names;
}

const std::vector<ContractName> &WaitControlNames()
{
    static const std::vector<ContractName> names = {
        {KVO_WAIT_POLL, QStringLiteral("poll")},
        {KVO_WAIT_COMPLETION, QStringLiteral("completion")},
    };
    return names;
}

} // namespace pelmora
