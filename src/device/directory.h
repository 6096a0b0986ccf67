#pragma once
// The device directory: the instances the library lists, what one of them
// is (opened for a moment, identified, closed), and the open of a listed
// one. The card session, the Setup dialog and the command-line tool all
// find their readers through it, on the device link of whoever asks.

#include "device/resultname.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora {

class DeviceLink;

// The instance names, in the library's order, as far as the enumeration went.
struct InstanceList {
    QList<QByteArray> names;
    // The enumeration's last result: KVO_OK when it stopped at the name
    // looked for (the last of `names`), the end-of-list code when every
    // name was listed, any other code when it failed.
    int32_t result = 0;

    bool Found() const;    // it stopped at the name looked for
    bool Complete() const; // it reached the end of the list
};

// Lists the instances from the start. `until`: stop at that name (the
// session looks for its one). `store`: the results go to the link's
// LastResult, as the session's own requests do; the Setup dialog and the
// command-line tool leave it alone.
InstanceList ListInstances(DeviceLink &link, bool store, const std::optional<QString> &until = std::nullopt);

// What the open reader says it is: model and software, each when it answered.
struct DeviceIdentity {
    std::optional<QByteArray> model;
    std::optional<QByteArray> software;
};

// The identify step on the open device: its model, then its software
// (their results are tested, never stored). `onModel` runs between the two
// reads with the model read, before the software is asked for.
DeviceIdentity IdentifyDevice(DeviceLink &link,
                              const std::function<void(const QByteArray &model)> &onModel = {});

// One instance as it answered a moment's open.
struct ExaminedInstance {
    QByteArray name;
    int32_t openResult = 0; // the open's result code
    DeviceIdentity identity;
    bool pcsc = false;               // a PC/SC reader ("PCSC: ...")
    std::optional<bool> cardPresent; // PC/SC: a card in it, when the transport status answered

    bool Opened() const { return openResult == 0; }
};

// Opens `name`, identifies it (and for a PC/SC reader asks whether a card
// is in it), and closes it again.
ExaminedInstance ExamineInstance(DeviceLink &link, const QByteArray &name);

// Opens `name` once the library has listed it; nothing, or why not in a
// line the user can act on (not listed, with PC/SC's side of it; or the
// open's failure).
std::optional<QString> OpenListedInstance(DeviceLink &link, const QString &name,
                                          DeviceChooser chooser = DeviceChooser::DeviceOption);
// Closes what OpenListedInstance opened.
void CloseInstance(DeviceLink &link);

} // namespace pelmora
