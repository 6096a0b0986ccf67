#include "model/component.h"

#include "kvo/contract.h"

#include <algorithm>

namespace vreader {

namespace {

bool Accepts(const std::vector<int32_t> &forms, int32_t form)
{
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// The stored bytes in the form asked for. Values are stored as they were
// written, so an int32 is already four bytes and text has no terminator.
Bytes Formatted(const Bytes &value, int32_t form)
{
    switch (form) {
    case KVO_TYPE_INT32: {
        Bytes four(value.begin(), value.begin() + std::min<size_t>(value.size(), 4));
        four.resize(4, 0);
        return four;
    }
    case KVO_TYPE_BYTE: return {value.empty() ? uint8_t{0} : value.front()};
    case KVO_TYPE_TEXT: return TextBytes(std::string(value.begin(), value.end()));
    default: return value;
    }
}

} // namespace

Reply Component::Get(int32_t property, int32_t form) const
{
    const auto it = properties_.find(property);
    if (it == properties_.end())
        return Failed(KVO_ERR_NOT_SUPPORTED);
    const Property &p = it->second;
    if (!Accepts(p.forms, form))
        return Failed(KVO_ERR_BAD_ARGUMENT);
    return Done(Formatted(p.read ? p.read() : p.value, form));
}

Reply Component::Set(int32_t property, int32_t form, const Bytes &value)
{
    const auto it = properties_.find(property);
    if (it == properties_.end() || !it->second.writable)
        return Failed(KVO_ERR_NOT_SUPPORTED);
    Property &p = it->second;
    if (!Accepts(p.forms, form))
        return Failed(KVO_ERR_BAD_ARGUMENT);

    Bytes stored = value;
    switch (form) {
    case KVO_TYPE_INT32:
        if (value.size() != 4)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        break;
    case KVO_TYPE_BYTE:
        if (value.size() != 1)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        break;
    case KVO_TYPE_TEXT:
        // Text ends at its first zero byte, if it has one.
        stored.erase(std::find(stored.begin(), stored.end(), uint8_t{0}), stored.end());
        break;
    default: break;
    }
    if (p.accept) {
        if (const int32_t code = p.accept(stored); code != KVO_OK)
            return Failed(code);
    }
    p.value = std::move(stored);
    return Done();
}

Reply Component::Call(int32_t function, const Bytes &input)
{
    const auto it = functions_.find(function);
    if (it == functions_.end())
        return Failed(KVO_ERR_NOT_SUPPORTED);
    return it->second(input);
}

void Component::AddSetting(int32_t id, std::initializer_list<int32_t> forms, Bytes initial, Accept accept)
{
    properties_[id] = Property{forms, std::move(initial), nullptr, std::move(accept), true};
}

void Component::AddConstant(int32_t id, int32_t form, Bytes value)
{
    properties_[id] = Property{{form}, std::move(value), nullptr, nullptr, false};
}

void Component::AddLive(int32_t id, int32_t form, Live read)
{
    properties_[id] = Property{{form}, {}, std::move(read), nullptr, false};
}

void Component::AddFunction(int32_t id, Function function)
{
    functions_[id] = std::move(function);
}

const Bytes &Component::Value(int32_t id) const
{
    static const Bytes kNone;
    const auto it = properties_.find(id);
    return it == properties_.end() ? kNone : it->second.value;
}

Reply Component::Done(Bytes data)
{
    return Reply{KVO_OK, KVO_STATUS_DONE, std::move(data)};
}

Reply Component::Failed(int32_t code)
{
    return Reply{code, KVO_STATUS_FAILED, {}};
}

Reply Component::NotCompleted()
{
    return Reply{KVO_OK, KVO_STATUS_FAILED, {}};
}

} // namespace vreader
