#include "session/cardsession.h"

#include "app/clock.h"
#include "app/frmmain.h"
#include "app/globals.h"
#include "app/numeric.h"
#include "device/kvo.h"
#include "device/requests.h"
#include "settings/settings.h"

namespace {

const QString kConnecting =
    QStringLiteral("  Attempting  To  Establish  Communications  With  The  Device... ");
constexpr int kOstrelPx = 5;
constexpr int kTolvaneM1 = 1;
constexpr int kTolvaneM4 = 4;

// Reader components.
constexpr int32_t kDevice = 0;
constexpr int32_t kMagReader = 1;
constexpr int32_t kSmartCard = 2;
constexpr int32_t kIndicator = 129;
constexpr int32_t kTransport = 130;

// Start-up and cycle commands store their result and go on regardless.
void Set(int32_t component, int32_t property, int32_t type, const QByteArray &data)
{
    LastResult = SetProperty(component, property, type, data);
}

void Call(int32_t component, int32_t function)
{
    LastResult = CallFunction(component, function);
}

} // namespace

ModelRow LookUpModel(const QByteArray &model)
{
    struct Row {
        const char *model;
        bool manual;
        uint8_t index;
    };
    static const Row table[] = {
        {"Tolvane M1", true, 1}, {"Tolvane M2", false, 2}, {"Tolvane M3", false, 3},
        {"Tolvane M4", false, 4}, {"Ostrel PX", true, 5},
    };
    for (const Row &r : table)
        if (model == r.model)
            return {true, r.manual, r.index};
    return {};
}

bool CardSession::Enter(const char *message)
{
    if (!f_.StateEntered)
        return false;
    f_.ShowStatus(QString::fromLatin1(message));
    f_.StateEntered = false;
    return true;
}

void CardSession::ConnectState()
{
    f_.ShowStatus(kConnecting);
    f_.SetPanelText(2, DeviceName);
    f_.sbStatusBar->repaint();
    f_.SetState(2);
}

void CardSession::OpenDeviceState()
{
    if (f_.StateEntered) {
        f_.ShowStatus(f_.DeviceFound ? kConnecting : QStringLiteral("  ") + f_.ConnectMessage);
        f_.StateEntered = false;
        DeviceModel = QStringLiteral("None");
        DeviceSoftwareId = QStringLiteral("None");
    }
    if (!f_.DeviceFound)
        return;

    // A re-open closes the old handle first; from then on it is not ours,
    // so nothing (the notification poll, shut-down) may address it until an
    // open succeeds again.
    if (f_.DeviceOpen) {
        f_.DeviceOpen = false;
        Kvo().KvoClose(DeviceHandle);
    }
    const int32_t opened = Kvo().KvoOpen(DeviceName.toLatin1(), DeviceHandle);
    if (opened != 0) {
        // With the Setup button's dialog already up, no second one is shown:
        // the step simply tries again on the next tick.
        if (ContRetry != 1 && f_.ShowSetupDialog()) {
            SaveSettings();
            f_.SetState(1);
        }
        return;
    }
    f_.DeviceOpen = true;

    if (GetProperty(kDevice, 0, 2) == 0) {
        f_.c.btnEncode->hide();
        const QByteArray model = DeviceRequest.replyText();
        DeviceModel = QString::fromLatin1(model);
        const ModelRow row = LookUpModel(model);
        ManualReader = row.manual;
        if (row.known)
            ModelIndex = row.index;
        if (row.known && row.index == kTolvaneM1)
            f_.Mag.ContactlessCommand(true);
        if (row.known && row.index == kTolvaneM4)
            f_.c.btnEncode->show();
        if (row.known && row.index == kOstrelPx) {
            // Nothing shows the Eject button again: it stays hidden for the run.
            f_.c.btnEncode->hide();
            f_.c.btnEject->hide();
        }
    }
    if (GetProperty(kDevice, 1, 2) == 0)
        DeviceSoftwareId = QString::fromLatin1(DeviceRequest.replyText());

    // Start-up configuration, in this order, whatever the results.
    Set(kIndicator, 0, 1, Int32Bytes(2));                                  // indicator green
    Call(kMagReader, 128);                                                 // prepare a new read
    Set(kTransport, 255, 3, QByteArray(1, PowerFailDetectEnable ? 1 : 0)); // power-fail detection
    Set(kTransport, 4, 1, Int32Bytes(0));
    Set(kSmartCard, 46, 4, QByteArray(1, '\0'));

    RemoveCard();
}

bool CardSession::ReadTransportStatus(int &status)
{
    const int32_t result = GetProperty(kTransport, 0, 1);
    const QByteArray reply = DeviceRequest.reply();
    // A reader that answers without a status byte is as good as lost.
    if (result != 0 || reply.isEmpty()) {
        f_.SetState(1);
        return false;
    }
    status = static_cast<unsigned char>(reply.at(0));
    return true;
}

bool CardSession::CardPresent(int status) const
{
    if (ModelIndex == kOstrelPx)
        return (status & (kCardPresent | kCardSeated | kCardTakenIn)) != 0;
    return (status & kCardPresent) != 0;
}

void CardSession::TransportProperty3Off()
{
    Set(kTransport, 3, 3, QByteArray(1, '\0'));
}

void CardSession::TransportProperty3On()
{
    if (ManualReader)
        Set(kTransport, 3, 1, Int32Bytes(1));
    else
        Set(kTransport, 3, 3, QByteArray(1, 1));
}

void CardSession::MagPrepare()
{
    Call(kMagReader, 128);
}

void CardSession::TransportCall(int32_t function)
{
    Call(kTransport, function);
}

void CardSession::WaitCardInsertedState()
{
    Enter("  Please  Insert  A  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status) || !CardPresent(status))
        return;

    f_.SC.ForgetCard();
    f_.Mag.ClearMagData();
    f_.SC.ClearSCData();

    if (ManualReader) {
        if (status & kCardSeated)
            AcceptCard();
        else
            f_.SetState(4);
    } else {
        if (status & kCardTakenIn) {
            TransportProperty3Off();
            AcceptCard();
        } else {
            f_.SetState(4);
        }
    }
}

void CardSession::ReadCardState()
{
    if (Enter("  Reading  In  The  Card ..."))
        ReadStartTime = int32_t(RoundHalfEven(AppClock().SecondsOfDay()));
    int status = 0;
    if (!ReadTransportStatus(status))
        return;
    const double now = AppClock().SecondsOfDay();

    if (ManualReader) {
        if (status & kCardSeated)
            AcceptCard();
        else if (!(status & kCardPresent))
            f_.SetState(6); // pulled out before it was seated
        else if (now > ReadStartTime + 10)
            RemoveCard();
    } else {
        if (status & kCardTakenIn) {
            TransportProperty3Off();
            f_.SetState(5);
        } else if (now > ReadStartTime + 5) {
            TransportProperty3Off();
            RemoveCard();
        }
    }
}

void CardSession::ProcessCardState()
{
    Enter("  Processing  The  Card ... ");
    if (!(ManualReader && MSRReadDirManual == 1))
        f_.Mag.ProcessMagRead();
    if (SmartCardEnable)
        f_.SC.ProcessSC(0);
    if (EjectEnable || ManualReader)
        RemoveCard();
    else
        f_.SetState(6); // the card stays until Eject or the user pulls it
}

void CardSession::WaitCardRemovedState()
{
    Enter("  Please  Remove  The  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status))
        return;

    if (ManualReader) {
        if (CardPresent(status))
            return;
        if (MSRReadDirManual != 0 && f_.ReadPending)
            f_.Mag.ProcessMagRead(); // the read made as the card was pulled out
        f_.ReadPending = false;
        MagPrepare();
        TransportProperty3On();
        f_.SetState(3);
        return;
    }

    if (status & (kCardPresent | kCardSeated | kCardTakenIn)) {
        if (status & (kCardSeated | kCardTakenIn))
            f_.ShowStatus(QStringLiteral(" Manually Remove Card....OR....Press Eject Button"));
        return;
    }
    MagPrepare();
    TransportProperty3On();
    f_.Mag.RestoreEncodeButton();
    f_.SetState(3);
}

void CardSession::WaitCardUnseatedState()
{
    Enter("  Please  Remove  The  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status))
        return;
    if (status & kCardSeated)
        return;
    if (MSRReadDirManual != 0)
        f_.Mag.ClearMagData(); // empty until the read made on the way out is shown
    f_.SetState(6);
}

void CardSession::RemoveCard()
{
    MagPrepare();
    if (ManualReader) {
        TransportProperty3On();
        if (ModelIndex == kTolvaneM1 && LatchEnable)
            TransportCall(129); // open the latch
        f_.SetState(7);
    } else {
        TransportCall(129); // eject
        f_.SetState(6);
    }
}

void CardSession::AcceptCard()
{
    f_.ReadPending = true;
    if (ManualReader && ModelIndex == kTolvaneM1 && LatchEnable)
        TransportCall(128); // latch the card
    f_.SetState(5);
}
