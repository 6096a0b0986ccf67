#pragma once
// One addressable unit of the reader (the Component field of a request):
// a set of properties that are read and written in given forms, and a set
// of functions. The concrete units build their tables in their
// constructors.

#include "request.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

namespace vreader {

class Component {
public:
    explicit Component(int32_t id) : id_(id) {}
    virtual ~Component() = default;
    Component(const Component &) = delete;
    Component &operator=(const Component &) = delete;

    int32_t Id() const { return id_; }

    // A unit whose properties describe something that may be absent (a
    // card) answers its own reads.
    virtual Reply Get(int32_t property, int32_t form) const;
    Reply Set(int32_t property, int32_t form, const Bytes &value);
    Reply Call(int32_t function, const Bytes &input);

protected:
    using Live = std::function<Bytes()>;
    // Checks (and acts on) a new value before it is stored; a non-zero code
    // refuses it.
    using Accept = std::function<int32_t(const Bytes &value)>;
    using Function = std::function<Reply(const Bytes &input)>;

    // A property the host can write; it reads back what was written last.
    void AddSetting(int32_t id, std::initializer_list<int32_t> forms, Bytes initial, Accept accept = nullptr);
    // A read-only property with a fixed value.
    void AddConstant(int32_t id, int32_t form, Bytes value);
    // A read-only property computed at each read.
    void AddLive(int32_t id, int32_t form, Live read);
    void AddFunction(int32_t id, Function function);

    // The stored value of a property (empty for an unknown one).
    const Bytes &Value(int32_t id) const;

    static Reply Done(Bytes data = {});
    static Reply Failed(int32_t code);
    // The call was taken but the unit could not carry it out.
    static Reply NotCompleted();

private:
    struct Property {
        std::vector<int32_t> forms;
        Bytes value;
        Live read;
        Accept accept;
        bool writable = false;
    };

    int32_t id_;
    std::map<int32_t, Property> properties_;
    std::map<int32_t, Function> functions_;
};

} // namespace vreader
