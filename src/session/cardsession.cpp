#include "session/cardsession.h"

#include "base/clock.h"
#include "base/eventlog.h"
#include "base/globals.h"
#include "base/linetext.h"
#include "base/numeric.h"
#include "device/devicelink.h"
#include "device/directory.h"
#include "device/kvo.h"
#include "device/resultname.h"
#include "kvo/contract.h"
#include "session/sessionhost.h"
#include "settings/settings.h"

#include <algorithm>

namespace pelmora {

namespace {

const QString kConnecting =
    QStringLiteral("  Attempting  To  Establish  Communications  With  The  Device... ");

// Every step of the session, by the state it belongs to.
struct StepRow {
    SessionStep state;
    void (CardSession::*step)();
};
constexpr StepRow kSteps[] = {
    {SessionStep::ConnectState, &CardSession::ConnectState},
    {SessionStep::OpenDeviceState, &CardSession::OpenDeviceState},
    {SessionStep::WaitCardInsertedState, &CardSession::WaitCardInsertedState},
    {SessionStep::ReadCardState, &CardSession::ReadCardState},
    {SessionStep::ProcessCardState, &CardSession::ProcessCardState},
    {SessionStep::WaitCardRemovedState, &CardSession::WaitCardRemovedState},
    {SessionStep::WaitCardUnseatedState, &CardSession::WaitCardUnseatedState},
};

} // namespace

ModelRow LookUpModel(const QByteArray &model)
{
    struct Row {
        const char *model;
        bool manual;
        uint8_t index;
    };
    static const Row table[] = {
        {"Tolvane M1", true, 1},  {"Tolvane M2", false, 2}, {"Tolvane M3", false, 3},
        {"Tolvane M4", false, 4}, {"Ostrel PX", true, 5},
    };
    for (const Row &r : table)
        if (model == r.model)
            return {true, r.manual, r.index};
    return {};
}

void CardSession::SetState(SessionStep state)
{
    flags_.StateEntered = true;
    state_ = state;
}

void CardSession::RunStep()
{
    for (const StepRow &row : kSteps) {
        if (row.state == state_) {
            (this->*row.step)();
            return;
        }
    }
}

void CardSession::Start()
{
    flags_.ReadPending = false;
    SetState(SessionStep::ConnectState);
    link_.PrepareRecord();
    flags_.DeviceOpen = false;
    flags_.DeviceFound = false;

    const InstanceList list = ListInstances(link_, true, DeviceName);
    QStringList listed;
    for (const QByteArray &name : list.names)
        listed << QuotedBytes(name);
    LogEvent(QStringLiteral("Device instances listed: ") +
             (listed.isEmpty() ? QStringLiteral("none") : listed.join(u", ")));

    flags_.NotListedWhy.clear();
    if (list.Found()) {
        flags_.ConnectMessage.clear();
        flags_.DeviceFound = true;
    } else if (list.Complete() && list.names.isEmpty()) {
        flags_.ConnectMessage = QStringLiteral("No KVO device instances available");
        flags_.NotListedWhy = NotListedText(DeviceName, LibraryConfigOrigin(),
                                            link_.PcscReadersFor(DeviceName), host_.Chooser());
        LogEvent(flags_.NotListedWhy);
    } else if (list.Complete()) {
        flags_.ConnectMessage =
            QStringLiteral("Could not find device instance named ") + OneLineText(DeviceName);
        flags_.NotListedWhy = NotListedText(DeviceName, LibraryConfigOrigin(),
                                            link_.PcscReadersFor(DeviceName), host_.Chooser());
        LogEvent(flags_.NotListedWhy);
        DeviceName.clear(); // for this run only: SaveSettings never writes it
    } else {
        flags_.ConnectMessage = QStringLiteral("Failed to Enumerate KVO devices");
    }
}

bool CardSession::Enter(const char *message)
{
    if (!flags_.StateEntered)
        return false;
    host_.ShowStatus(QString::fromLatin1(message));
    flags_.StateEntered = false;
    return true;
}

void CardSession::CloseDevice()
{
    // From here on the handle is not ours, so nothing (the notification
    // poll, shut-down) may address it until an open succeeds again.
    if (flags_.DeviceOpen) {
        flags_.DeviceOpen = false;
        link_.Close(Keep::Nothing);
        LogEvent(QStringLiteral("Device closed"));
    }
}

void CardSession::DeviceNameChanged()
{
    CloseDevice();
    flags_.DeviceFound = true;
}

void CardSession::Shutdown()
{
    if (!flags_.DeviceOpen)
        return;
    link_.Set(KVO_COMP_INDICATOR, KVO_LED_COLOUR, KVO_TYPE_INT32, Int32Bytes(LEDAtExitState));
    if (!reader_.Manual)
        TransportProperty3Off();
    link_.Close();
    flags_.DeviceOpen = false;
    LogEvent(QStringLiteral("Device closed at exit; indicator left at %1").arg(LEDAtExitState));
}

void CardSession::ConnectState()
{
    host_.ShowStatus(kConnecting);
    host_.SetPanelText(2, DeviceName);
    host_.RepaintStatusBar();
    SetState(SessionStep::OpenDeviceState);
}

void CardSession::OpenDeviceState()
{
    if (flags_.StateEntered) {
        host_.ShowStatus(flags_.DeviceFound ? kConnecting : QStringLiteral("  ") + flags_.ConnectMessage);
        flags_.StateEntered = false;
        reader_.Model = QStringLiteral("None");
        reader_.SoftwareId = QStringLiteral("None");
    }
    if (!flags_.DeviceFound)
        return;

    // A re-open closes the old handle first.
    CloseDevice();
    const DeviceReply opened = link_.Open(DeviceName.toLatin1(), Keep::Nothing);
    if (!opened.ok()) {
        LogOpenFailure(opened.result);
        // With the Setup button's dialog already up, no second one is shown:
        // the step simply tries again on the next tick.
        if (ContRetry != 1 && host_.ShowSetupDialog()) {
            SaveSettings();
            SetState(SessionStep::ConnectState);
        }
        return;
    }
    flags_.DeviceOpen = true;

    const DeviceIdentity identity = IdentifyDevice(link_, [this](const QByteArray &model) {
        reader_.Model = QString::fromLatin1(model);
        const ModelRow row = LookUpModel(model);
        reader_.Manual = row.manual;
        if (row.known)
            reader_.ModelIndex = row.index;
        host_.ShowModelButtons(row);
        if (row.known && row.index == kTolvaneM1Index)
            mag_.ContactlessCommand(true);
    });
    if (identity.software)
        reader_.SoftwareId = QString::fromLatin1(*identity.software);
    LogEvent(QStringLiteral("Device %1 \"%2\" (handle %3): model \"%4\", software \"%5\"")
                 .arg(opens_++ ? QStringLiteral("re-opened") : QStringLiteral("opened"), DeviceName)
                 .arg(link_.Handle())
                 .arg(reader_.Model, reader_.SoftwareId));
    openFailure_ = 0;

    // Start-up configuration, in this order, whatever the results.
    link_.Set(KVO_COMP_INDICATOR, KVO_LED_COLOUR, KVO_TYPE_INT32, Int32Bytes(KVO_LED_GREEN));
    const DeviceReply prepared = MagPrepare();
    // A reader without a magnetic head (a PC/SC reader) refuses every stripe
    // request of every card: said once here, not at each refusal.
    magneticHead_ = prepared.result != KVO_ERR_NOT_SUPPORTED;
    if (!magneticHead_) {
        LogEvent(QStringLiteral("Magnetic stripe: this reader has no magnetic head"));
        link_.SetComponentAbsent(KVO_COMP_MAGREADER);
    }
    link_.Set(KVO_COMP_TRANSPORT, KVO_TR_POWER_FAIL, KVO_TYPE_BYTE,
              QByteArray(1, PowerFailDetectEnable ? 1 : 0));
    link_.Set(KVO_COMP_TRANSPORT, KVO_TR_SETTING_4, KVO_TYPE_INT32, Int32Bytes(0));
    link_.Set(KVO_COMP_SMARTCARD, KVO_SC_SETTING_46, KVO_TYPE_BYTES, QByteArray(1, '\0'));
    LogEvent(
        QStringLiteral("Device configured: indicator green, %1, power-fail detection %2")
            .arg(prepared.ok()
                     ? QStringLiteral("magnetic read prepared")
                     : QStringLiteral("magnetic read not prepared (%1)").arg(ResultText(prepared.result)),
                 PowerFailDetectEnable ? QStringLiteral("on") : QStringLiteral("off")));

    firstStatusAfterOpen_ = true;
    cardThere_ = false; // not known until the transport says
    RemoveCard();
}

void CardSession::LogOpenFailure(int32_t result)
{
    // A reader that stays away is retried on every tick: say so once.
    if (result == openFailure_)
        return;
    openFailure_ = result;
    LogEvent(OpenFailureText(DeviceName, result, LibraryConfigOrigin(), host_.Chooser()));
}

bool CardSession::ReadTransportStatus(int &status)
{
    const DeviceReply reply = link_.Get(KVO_COMP_TRANSPORT, KVO_TR_STATUS, KVO_TYPE_INT32, Keep::Nothing);
    // A reader that answers without a status byte is as good as lost.
    if (!reply.ok() || reply.data.isEmpty()) {
        LogEvent(QStringLiteral("Device lost: the transport status could not be read (%1); connecting again")
                     .arg(reply.ok() ? QStringLiteral("empty reply") : ResultText(reply.result)));
        SetState(SessionStep::ConnectState);
        return false;
    }
    status = reply.byte(0);
    // An eject or release made before a card was seen is told once this
    // status shows that a card was there.
    const bool card = (status & KVO_TR_ANY_CARD) != 0;
    if (card && !unsaidRemoval_.isEmpty())
        LogEvent(unsaidRemoval_);
    unsaidRemoval_.clear();
    cardThere_ = cardThere_ || card;
    if (firstStatusAfterOpen_) {
        firstStatusAfterOpen_ = false;
        // The open ends with RemoveCard, so such a card is never read: say why.
        if (card)
            LogEvent(
                QStringLiteral("Card not read: a card was in the reader when the session started; take it "
                               "out and put it in again"));
    }
    return true;
}

bool CardSession::CardPresent(int status) const
{
    if (reader_.ModelIndex == kOstrelPxIndex)
        return (status & KVO_TR_ANY_CARD) != 0;
    return (status & KVO_TR_AT_SLOT) != 0;
}

void CardSession::TransportProperty3Off()
{
    link_.Set(KVO_COMP_TRANSPORT, KVO_TR_INTAKE, KVO_TYPE_BYTE, QByteArray(1, '\0'));
}

void CardSession::TransportProperty3On()
{
    if (reader_.Manual)
        link_.Set(KVO_COMP_TRANSPORT, KVO_TR_INTAKE, KVO_TYPE_INT32, Int32Bytes(1));
    else
        link_.Set(KVO_COMP_TRANSPORT, KVO_TR_INTAKE, KVO_TYPE_BYTE, QByteArray(1, 1));
}

DeviceReply CardSession::MagPrepare()
{
    return link_.Call(KVO_COMP_MAGREADER, KVO_MAG_PREPARE_READ);
}

void CardSession::TransportCall(int32_t function)
{
    link_.Call(KVO_COMP_TRANSPORT, function);
}

void CardSession::WaitCardInsertedState()
{
    Enter("  Please  Insert  A  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status) || !CardPresent(status))
        return;

    LogEvent(QStringLiteral("Card at the slot"));
    card_.emplace();
    cardProcessed_ = false;
    sc_.ForgetCard();
    host_.ClearStripeData();
    host_.ClearSlotData();

    if (reader_.Manual) {
        if (status & KVO_TR_SEATED)
            AcceptCard();
        else
            SetState(SessionStep::ReadCardState);
    } else {
        if (status & KVO_TR_TAKEN_IN) {
            TransportProperty3Off();
            AcceptCard();
        } else {
            SetState(SessionStep::ReadCardState);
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

    if (reader_.Manual) {
        if (status & KVO_TR_SEATED)
            AcceptCard();
        else if (!(status & KVO_TR_AT_SLOT))
            SetState(SessionStep::WaitCardRemovedState); // pulled out before it was seated
        else if (now > ReadStartTime + 10) {
            LogEvent(QStringLiteral("Card not seated within 10 s"));
            RemoveCard();
        }
    } else {
        if (status & KVO_TR_TAKEN_IN) {
            LogEvent(QStringLiteral("Card taken in"));
            TransportProperty3Off();
            SetState(SessionStep::ProcessCardState);
        } else if (now > ReadStartTime + 5) {
            LogEvent(QStringLiteral("Card not taken in within 5 s"));
            TransportProperty3Off();
            RemoveCard();
        }
    }
}

void CardSession::ProcessCardState()
{
    Enter("  Processing  The  Card ... ");
    cardProcessed_ = true;
    if (!(reader_.Manual && MSRReadDirManual == 1))
        ReadStripe();
    if (SmartCardEnable) {
        const SlotResult chip = ProcessSlot(0);
        if (card_)
            card_->chip = chip;
    }
    if (EjectEnable || reader_.Manual)
        RemoveCard();
    else
        SetState(SessionStep::WaitCardRemovedState); // the card stays until Eject or the user pulls it
    if (card_)
        host_.CardProcessed(*card_);
    // A manual reader that reads the stripe as the card is pulled out has
    // that read still to come.
    if (!(reader_.Manual && MSRReadDirManual != 0 && magneticHead_))
        FinishCard();
}

void CardSession::FinishCard()
{
    if (!card_ || !cardProcessed_)
        return;
    const CardResults done = std::move(*card_);
    card_.reset();
    host_.CardDone(done);
}

void CardSession::WaitCardRemovedState()
{
    Enter("  Please  Remove  The  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status))
        return;

    if (reader_.Manual) {
        if (CardPresent(status))
            return;
        CardGoneFromReader();
        if (MSRReadDirManual != 0 && flags_.ReadPending) {
            ReadStripe(); // the read made as the card was pulled out
            FinishCard();
        }
        flags_.ReadPending = false;
        MagPrepare();
        TransportProperty3On();
        SetState(SessionStep::WaitCardInsertedState);
        return;
    }

    if (status & KVO_TR_ANY_CARD) {
        if (status & (KVO_TR_SEATED | KVO_TR_TAKEN_IN))
            host_.ShowStatus(QStringLiteral(" Manually Remove Card....OR....Press Eject Button"));
        return;
    }
    CardGoneFromReader();
    MagPrepare();
    TransportProperty3On();
    host_.CardGone();
    SetState(SessionStep::WaitCardInsertedState);
}

void CardSession::WaitCardUnseatedState()
{
    Enter("  Please  Remove  The  Card ...");
    int status = 0;
    if (!ReadTransportStatus(status))
        return;
    if (status & KVO_TR_SEATED)
        return;
    if (MSRReadDirManual != 0) {
        host_.ClearStripeData(); // empty until the read made on the way out is shown
        if (card_)
            card_->stripe.reset();
    }
    SetState(SessionStep::WaitCardRemovedState);
}

void CardSession::CardGoneFromReader()
{
    if (cardThere_) {
        LogEvent(QStringLiteral("Card removed"));
        host_.CardRemoved();
    }
    cardThere_ = false;
}

void CardSession::RemoveCard()
{
    // The transport is told to let go whether or not a card is there (the
    // open does so before the first status read); the log speaks of a card
    // only once one has been seen.
    const QString line = reader_.Manual ? QStringLiteral("Card released") : QStringLiteral("Card ejected");
    if (cardThere_)
        LogEvent(line);
    else
        unsaidRemoval_ = line;
    MagPrepare();
    if (reader_.Manual) {
        TransportProperty3On();
        if (reader_.ModelIndex == kTolvaneM1Index && LatchEnable)
            TransportCall(KVO_TR_EJECT); // open the latch
        SetState(SessionStep::WaitCardUnseatedState);
    } else {
        TransportCall(KVO_TR_EJECT);
        SetState(SessionStep::WaitCardRemovedState);
    }
}

void CardSession::AcceptCard()
{
    LogEvent(reader_.Manual ? QStringLiteral("Card seated") : QStringLiteral("Card taken in"));
    flags_.ReadPending = true;
    if (reader_.Manual && reader_.ModelIndex == kTolvaneM1Index && LatchEnable)
        TransportCall(KVO_TR_TAKE_IN); // latch the card
    SetState(SessionStep::ProcessCardState);
}

} // namespace pelmora

namespace pelmora {

void CardSession::ReadStripe()
{
    if (const std::optional<MagRead> read = mag_.Read(host_.StripeEvents())) {
        host_.ShowStripeRead(*read);
        if (card_)
            card_->stripe = read;
    }
}

SlotResult CardSession::ProcessSlot(uint8_t slot)
{
    return sc_.ProcessSlot(slot, host_.SlotDisplay());
}

EncodeOutcome CardSession::Encode(const QByteArray &track1, const QByteArray &track2,
                                  const QByteArray &track3)
{
    const EncodeOutcome outcome = mag_.Encode(track1, track2, track3, host_.StripeEvents());
    if (outcome == EncodeOutcome::NotWritten)
        return outcome;
    host_.StripeEvents().EncodeFinished(outcome);
    SetState(SessionStep::WaitCardRemovedState);
    host_.ShowStatus(kInsertCardMessage);
    return outcome;
}

} // namespace pelmora
