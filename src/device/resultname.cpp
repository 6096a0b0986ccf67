#include "device/resultname.h"

#include "base/eventlog.h"
#include "kvo/kvoapi.h"

#include <QStringList>

namespace pelmora {

namespace {

struct NamedCode {
    int32_t code;
    const char *name;
};
constexpr NamedCode kNames[] = {
    {KVO_OK, "KVO_OK"},
    {KVO_END_OF_LIST, "KVO_END_OF_LIST"},
    {KVO_ERR_BAD_HANDLE, "KVO_ERR_BAD_HANDLE"},
    {KVO_ERR_NO_DEVICE, "KVO_ERR_NO_DEVICE"},
    {KVO_ERR_BAD_ARGUMENT, "KVO_ERR_BAD_ARGUMENT"},
    {KVO_ERR_NOT_SUPPORTED, "KVO_ERR_NOT_SUPPORTED"},
    {KVO_ERR_TIMEOUT, "KVO_ERR_TIMEOUT"},
    {KVO_ERR_NOT_RESPONDING, "KVO_ERR_NOT_RESPONDING"},
    {KVO_ERR_BUFFER_TOO_SMALL, "KVO_ERR_BUFFER_TOO_SMALL"},
    {KVO_ERR_NO_EVENT, "KVO_ERR_NO_EVENT"},
    {KVO_ERR_NO_SERVICE, "KVO_ERR_NO_SERVICE"},
};

// Where the user picks another instance.
QString Where(DeviceChooser chooser)
{
    return chooser == DeviceChooser::Setup ? QStringLiteral("in Setup") : QStringLiteral("with --device");
}

// Why the PC/SC instance `name` is missing, by what the library says of PC/SC.
QString PcscFaultText(const QByteArray &name, const QString &configOrigin, const PcscReaders &pcsc,
                      DeviceChooser chooser)
{
    using Service = PcscReaders::Service;
    switch (pcsc.service) {
    case Service::NotServed:
        return QStringLiteral(
                   "This device library serves no PC/SC readers: it was built without pcsc-lite, or "
                   "its configuration (") +
               configOrigin +
               QStringLiteral(") switches them off (\"pcsc\": {\"enabled\": false}). Choose another "
                              "instance ") +
               Where(chooser) + u'.';
    case Service::Unreachable:
        return QStringLiteral(
                   "pcscd, the PC/SC service, cannot be reached: it is not running, or not "
                   "installed. Start it (sudo systemctl start pcscd) or install it (sudo apt install "
                   "pcscd), plug the reader in and restart; or choose another instance ") +
               Where(chooser) + u'.';
    case Service::Running: break;
    }
    if (pcsc.names.isEmpty())
        return QStringLiteral("pcscd lists no reader at all: is the reader plugged in, and its driver "
                              "installed? Plug the reader in and restart, or choose another instance ") +
               Where(chooser) + u'.';
    // Plugged in between the enumeration and this question.
    if (pcsc.names.contains(name))
        return QStringLiteral("pcscd lists it now: it was plugged in just after the program looked; restart "
                              "to use it.");
    QStringList others;
    for (const QByteArray &other : pcsc.names)
        others << QuotedBytes(other);
    return QStringLiteral("pcscd lists no reader of that name, only ") + others.join(QStringLiteral(", ")) +
           QStringLiteral(". Choose one of them ") + Where(chooser) +
           QStringLiteral(", or plug the reader in and restart.");
}

} // namespace

QString ResultName(int32_t code)
{
    for (const NamedCode &n : kNames)
        if (n.code == code)
            return QString::fromLatin1(n.name);
    return QStringLiteral("code ") + QString::number(code);
}

QString ResultText(int32_t code)
{
    return ResultName(code) + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
}

QString OpenFailureText(const QString &name, int32_t code, const QString &configOrigin, DeviceChooser chooser)
{
    QString text =
        QStringLiteral("Could not open \"") + name + QStringLiteral("\": ") + ResultText(code) + u'.';
    if (IsPcscName(name))
        return text +
               QStringLiteral(" Is pcscd running (systemctl start pcscd.socket)? Is the reader "
                              "still plugged in? Check both, then ") +
               (chooser == DeviceChooser::Setup ? QStringLiteral("press Setup to try again.")
                                                : QStringLiteral("run the command again."));
    text += QStringLiteral(" The virtual reader uses ") + configOrigin + u'.';
    if (code == KVO_ERR_NO_DEVICE)
        text += QStringLiteral(" The instance may be configured to fail its open (\"openFails\"), or "
                               "it is not in that configuration.");
    return text;
}

QString NotListedText(const QString &name, const QString &configOrigin, const PcscReaders &pcsc,
                      DeviceChooser chooser)
{
    const QString text =
        QStringLiteral("The device instance \"") + name + QStringLiteral("\" is not listed.");
    if (!IsPcscName(name))
        return text + QStringLiteral(" The virtual reader uses ") + configOrigin +
               QStringLiteral("; choose one of its instances ") + Where(chooser) +
               QStringLiteral(", or add this one to the configuration.");
    return text + u' ' + PcscFaultText(name.toLatin1(), configOrigin, pcsc, chooser);
}

} // namespace pelmora
