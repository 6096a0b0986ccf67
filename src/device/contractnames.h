#pragma once
// The device library's components, properties and functions by name, for
// people who address the reader by hand (the command console's device
// requests): "transport / eject" rather than 130 / 129. The numbers are the
// contract's own constants.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

struct ContractName {
    int32_t number = 0;
    QString name;
};

// The units of a reader, in the contract's order.
const std::vector<ContractName> &ComponentNames();
// The properties and the functions of one component; none for a number the
// contract does not name.
std::vector<ContractName> PropertyNames(int32_t component);
std::vector<ContractName> FunctionNames(int32_t component);
// The value form a property is read and written in; none for a property
// the contract does not name.
std::optional<int32_t> PropertyType(int32_t component, int32_t property);
// The value forms of a property.
const std::vector<ContractName> &TypeNames();
// The controls of a wait: poll, completion.
const std::vector<ContractName> &WaitControlNames();

} // namespace pelmora
