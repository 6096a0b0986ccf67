#include "device/directory.h"

#include "device/devicelink.h"
#include "device/kvo.h"
#include "device/resultname.h"
#include "kvo/contract.h"

namespace pelmora {

bool InstanceList::Found() const
{
    return result == KVO_OK && !names.isEmpty();
}

bool InstanceList::Complete() const
{
    return result == KVO_END_OF_LIST;
}

InstanceList ListInstances(DeviceLink &link, bool store, const std::optional<QString> &until)
{
    const Keep keep = store ? Keep::Result : Keep::Nothing;
    InstanceList list;
    for (bool first = true;; first = false) {
        const DeviceReply r = link.Enum(first, keep);
        list.result = r.result;
        if (!r.ok())
            return list;
        list.names.append(r.text);
        if (until && QString::fromLatin1(r.text) == *until)
            return list;
    }
}

DeviceIdentity IdentifyDevice(DeviceLink &link, const std::function<void(const QByteArray &model)> &onModel)
{
    DeviceIdentity identity;
    if (const DeviceReply r = link.Get(KVO_COMP_DEVICE, KVO_DEVICE_MODEL, KVO_TYPE_TEXT, Keep::Nothing);
        r.ok()) {
        identity.model = r.text;
        if (onModel)
            onModel(r.text);
    }
    if (const DeviceReply r = link.Get(KVO_COMP_DEVICE, KVO_DEVICE_SOFTWARE, KVO_TYPE_TEXT, Keep::Nothing);
        r.ok())
        identity.software = r.text;
    return identity;
}

ExaminedInstance ExamineInstance(DeviceLink &link, const QByteArray &name)
{
    ExaminedInstance i;
    i.name = name;
    i.pcsc = IsPcscName(QString::fromLatin1(name));
    const DeviceReply opened = link.Open(name, Keep::Nothing);
    i.openResult = opened.result;
    if (!opened.ok())
        return i;
    i.identity = IdentifyDevice(link);
    if (i.pcsc) {
        // A card in a PC/SC reader counts as at the slot and seated.
        const DeviceReply status = link.Get(KVO_COMP_TRANSPORT, KVO_TR_STATUS, KVO_TYPE_INT32, Keep::Nothing);
        if (status.ok() && !status.data.isEmpty())
            i.cardPresent = (status.byte(0) & KVO_TR_AT_SLOT) != 0;
    }
    link.Close(Keep::Nothing);
    return i;
}

std::optional<QString> OpenListedInstance(DeviceLink &link, const QString &name, DeviceChooser chooser)
{
    link.PrepareRecord();
    if (!ListInstances(link, false, name).Found())
        return NotListedText(name, LibraryConfigOrigin(), link.PcscReadersFor(name), chooser);
    const DeviceReply opened = link.Open(name.toLatin1(), Keep::Nothing);
    if (!opened.ok())
        return OpenFailureText(name, opened.result, LibraryConfigOrigin(), chooser);
    return std::nullopt;
}

void CloseInstance(DeviceLink &link)
{
    link.Close(Keep::Nothing);
}

} // namespace pelmora
