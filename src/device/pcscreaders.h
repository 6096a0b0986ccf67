#pragma once
// What the device library says of PC/SC at one moment: whether it serves
// PC/SC readers at all, whether pcscd answered, and the instances its
// readers make. Texts that explain a missing "PCSC: " instance build on it.

#include <QByteArray>
#include <QList>
#include <QString>

namespace pelmora {

struct PcscReaders {
    enum class Service {
        NotServed,   // the library has no PC/SC instances (built without, or switched off)
        Unreachable, // pcscd did not answer: not running, or not installed
        Running,     // pcscd answered; `names` is what it lists now (maybe nothing)
    };
    Service service = Service::NotServed;
    // The PC/SC instances, named as KvoEnum lists them ("PCSC: " and the reader).
    QList<QByteArray> names;
};

// Whether an instance name is one of the library's PC/SC readers.
inline bool IsPcscName(const QString &name)
{
    return name.startsWith(QLatin1String("PCSC: "));
}

} // namespace pelmora
