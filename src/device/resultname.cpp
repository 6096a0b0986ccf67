#include "device/resultname.h"

#include "kvo/kvoapi.h"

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
};

const QString kPcscPrefix = QStringLiteral("PCSC: ");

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

QString OpenFailureText(const QString &name, int32_t code, const QString &configOrigin)
{
    QString text =
        QStringLiteral("Could not open \"") + name + QStringLiteral("\": ") + ResultText(code) + u'.';
    if (name.startsWith(kPcscPrefix))
        return text + QStringLiteral(" Is pcscd running (systemctl start pcscd.socket)? Is the reader "
                                     "still plugged in? Check both, then press Setup to try again.");
    text += QStringLiteral(" The virtual reader uses ") + configOrigin + u'.';
    if (code == KVO_ERR_NO_DEVICE)
        text += QStringLiteral(" The instance may be configured to fail its open (\"openFails\"), or "
                               "it is not in that configuration.");
    return text;
}

QString NotListedText(const QString &name, const QString &configOrigin)
{
    QString text = QStringLiteral("The device instance \"") + name + QStringLiteral("\" is not listed.");
    if (name.startsWith(kPcscPrefix))
        return text + QStringLiteral(" pcscd lists no reader of that name: is pcscd running "
                                     "(systemctl start pcscd.socket), and is the reader plugged in? "
                                     "Choose another instance in Setup, or plug the reader in and restart.");
    return text + QStringLiteral(" The virtual reader uses ") + configOrigin +
           QStringLiteral("; choose one of its instances in Setup, or add this one to the configuration.");
}

} // namespace pelmora
