#include "smartcard/smartcard.h"

#include "base/eventlog.h"
#include "base/globals.h"
#include "base/wholefile.h"
#include "device/requests.h"
#include "host/sessionhost.h"
#include "kvo/contract.h"
#include "smartcard/atrtext.h"
#include "smartcard/scevents.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTextDocument>
#include <variant>

namespace pelmora {

namespace {

// A completion wait may block this long, in milliseconds.
constexpr int32_t kCompletionTimeoutMs = 5000;
// The wait that collects a completion still queued before a new command.
constexpr int32_t kCollectTimeoutMs = 1;

bool Completed(int32_t status)
{
    return status == KVO_STATUS_DONE || status == KVO_STATUS_DONE_ALT;
}

// Which label of the ATR grid shows which text of an AtrGrid.
struct AtrGridRow {
    QLabel *SmartCardWidgets::*label;
    std::variant<QString AtrGrid::*, std::optional<QString> AtrGrid::*> text;
};

const AtrGridRow kAtrGrid[] = {
    {&SmartCardWidgets::Label34, &AtrGrid::TS},        {&SmartCardWidgets::Label35, &AtrGrid::T0},
    {&SmartCardWidgets::Label36, &AtrGrid::TA1},       {&SmartCardWidgets::Label37, &AtrGrid::TB1},
    {&SmartCardWidgets::Label38, &AtrGrid::TC1},       {&SmartCardWidgets::Label39, &AtrGrid::TD1},
    {&SmartCardWidgets::Label45, &AtrGrid::TA2},       {&SmartCardWidgets::Label46, &AtrGrid::TB2},
    {&SmartCardWidgets::Label47, &AtrGrid::TC2},       {&SmartCardWidgets::Label48, &AtrGrid::TD2},
    {&SmartCardWidgets::Label49, &AtrGrid::TCK},       {&SmartCardWidgets::Label51, &AtrGrid::HLen},
    {&SmartCardWidgets::Label53, &AtrGrid::HistBytes}, {&SmartCardWidgets::Label55, &AtrGrid::Convention},
    {&SmartCardWidgets::Label57, &AtrGrid::Protocols}, {&SmartCardWidgets::Label73, &AtrGrid::WI},
    {&SmartCardWidgets::Label68, &AtrGrid::CWI},       {&SmartCardWidgets::Label69, &AtrGrid::BWI},
    {&SmartCardWidgets::Label59, &AtrGrid::Voltage},   {&SmartCardWidgets::Label70, &AtrGrid::FI},
    {&SmartCardWidgets::Label71, &AtrGrid::DI},        {&SmartCardWidgets::Label72, &AtrGrid::N},
    {&SmartCardWidgets::Label74, &AtrGrid::EDC},
};

void ShowGridText(QLabel *label, const QString &text)
{
    label->setText(text);
}

// Nothing: the label keeps what it shows.
void ShowGridText(QLabel *label, const std::optional<QString> &text)
{
    if (text)
        label->setText(*text);
}

// Blanked with the grid: type, status, the ATR bytes and the data rate.
QLabel *SmartCardWidgets::*const kCardLabels[] = {
    &SmartCardWidgets::Label15,
    &SmartCardWidgets::Label19,
    &SmartCardWidgets::Label20,
    &SmartCardWidgets::Label75,
};

} // namespace

std::optional<QByteArray> SmartCard::SendSCCommand(int32_t function, int32_t length, const QByteArray &data)
{
    // Collect whatever completion is still queued before the new command.
    Wait(KVO_WAIT_COMPLETION, kCollectTimeoutMs);

    const DeviceReply call = Call(KVO_COMP_SMARTCARD, function, data, length);
    failure_ = {call.result, call.status, false};
    if (!call.ok())
        return std::nullopt;
    if (Completed(call.status))
        return call.data;
    if (call.status != KVO_STATUS_PENDING)
        return std::nullopt;

    // Still running: wait for its completion, which must be this command's.
    const DeviceReply done = Wait(KVO_WAIT_POLL, kCompletionTimeoutMs, Keep::Nothing);
    failure_ = {done.result, done.status,
                done.ok() && (done.function != function || done.component != KVO_COMP_SMARTCARD)};
    if (!done.ok())
        return std::nullopt;
    if (done.function != function || done.component != KVO_COMP_SMARTCARD)
        return std::nullopt;
    if (!Completed(done.status))
        return std::nullopt;
    return done.data;
}

void SmartCard::ProcessSC(uint8_t slot)
{
    const QString area =
        slot == 0 ? QStringLiteral("Smart Card") : QStringLiteral("SAM ") + QString::number(slot);
    w_.Label13->setText(area + QStringLiteral(" Data"));
    w_.Label18->setText(area + QStringLiteral(" Type"));
    w_.Label14->setText(area + QStringLiteral(" Status"));
    w_.Label21->setText(area + QStringLiteral(" ATR"));
    HideCardholderPanel();

    // Nothing was selected, so there is nothing to activate or deactivate.
    if (!SendSCCommand(KVO_SC_SELECT_SLOT, 1, QByteArray(1, char(slot)))) {
        LogEvent(SlotFailureEvent(slot, "select", failure_));
        return;
    }

    if (const std::optional<QByteArray> atr = SendSCCommand(KVO_SC_ACTIVATE, 0, QByteArray())) {
        w_.Label19->setText(QStringLiteral("SmartCard"));
        DisplayATR(*atr); // the ATR is the activation's reply
        DisplayATRParams();
        DisplayDataRate();
        DisplaySCProtocol();
        LogEvent(SlotEvent(slot, *atr, w_.Label15->text(), w_.Label75->text()));
        ReadCardholderData();
    } else {
        LogEvent(SlotFailureEvent(slot, "activate", failure_));
        w_.Label19->setText(QStringLiteral("Incompatible Card"));
    }
    SendSCCommand(KVO_SC_DEACTIVATE, 0, QByteArray());
}

void SmartCard::HideCardholderPanel()
{
    for (QWidget *w : {static_cast<QWidget *>(w_.Picture1), static_cast<QWidget *>(w_.Label25),
                       static_cast<QWidget *>(w_.Label26), static_cast<QWidget *>(w_.Label27)})
        w->hide();
}

void SmartCard::ClearSCData()
{
    for (QLabel *SmartCardWidgets::*label : kCardLabels)
        (w_.*label)->setText(QString());
    w_.Label20->setToolTip(QString());
    for (const AtrGridRow &row : kAtrGrid)
        (w_.*row.label)->setText(QString());
    HideCardholderPanel();
    host_.DoEvents();
}

void SmartCard::ForgetCard()
{
    AtrText = "0";
    PhotoData = "0";
    // A fixed-length text: "0" left-aligned and padded with spaces.
    PersonalRecord = QByteArray("0").leftJustified(kPersonalRecordLength, ' ');
}

void SmartCard::DisplayATR(const QByteArray &atr)
{
    AtrText = atr;
    AtrLength = int16_t(AtrText.size());
    w_.Label20->setText(AtrHexText(AtrText));
    w_.Label20->setToolTip(QString());
    // Named once the card step is over: reading the list the first time
    // must not hold up the card.
    QMetaObject::invokeMethod(
        w_.Label20, [this, atr] { ShowCardNames(atr); }, Qt::QueuedConnection);
}

void SmartCard::ShowCardNames(const QByteArray &atr)
{
    // Another card has been shown meanwhile, or the display was cleared.
    if (atr != AtrText || w_.Label20->text().isEmpty())
        return;
    const QStringList names = knownCards_.Lookup(atr);
    if (!names.isEmpty())
        w_.Label20->setToolTip(Qt::convertFromPlainText(names.join(QLatin1Char('\n')), Qt::WhiteSpaceNormal));
}

void SmartCard::DisplayATRParams()
{
    const DeviceReply record = Get(KVO_COMP_SMARTCARD, KVO_SC_ATR_RECORD, KVO_TYPE_BYTES);
    if (!record.ok())
        return;
    AtrParams = record.data;
    const std::optional<AtrGrid> g = AtrGridTexts(AtrParams, w_.Label57->text());
    if (!g)
        return;
    for (const AtrGridRow &row : kAtrGrid)
        std::visit([&](auto text) { ShowGridText(w_.*row.label, (*g).*text); }, row.text);
}

void SmartCard::DisplayDataRate()
{
    const DeviceReply clock = Get(KVO_COMP_SMARTCARD, KVO_SC_CLOCK_RATE, KVO_TYPE_INT32);
    if (!clock.ok())
        return;
    if (const std::optional<int> d = ClocksPerBit(clock.data))
        w_.Label75->setText(DataRateText(*d));
}

void SmartCard::DisplaySCProtocol()
{
    const DeviceReply protocol = Get(KVO_COMP_SMARTCARD, KVO_SC_PROTOCOL, KVO_TYPE_BYTES);
    if (!protocol.ok())
        return;
    // An empty reply names no protocol: the status line stays as it is.
    if (protocol.data.isEmpty())
        return;
    // The protocol number as a digit: T=0 for 0, T=1 for 1.
    const int b = protocol.byte(0);
    w_.Label15->setText(QStringLiteral("Using IS0 7816 T=") + QChar(48 + b) + QStringLiteral(" Protocol"));
}

std::optional<QByteArray> SmartCard::SendApdu(const QByteArray &apdu)
{
    return SendSCCommand(KVO_SC_EXCHANGE, int32_t(apdu.size()), apdu);
}

void SmartCard::ShowNameLabels()
{
    w_.Label25->show();
    w_.Label26->show();
    w_.Label27->show();
}

void SmartCard::ReadCardholderData()
{
    if (PersonalEnabled) {
        const auto selected = SendApdu(SelectPersonalFileApdu());
        if (!selected || !SelectSucceeded(*selected))
            return;
        const auto record = SendApdu(ReadPersonalRecordApdu());
        if (!record || !ReadSucceeded(*record, kPersonalRecordLength))
            return;
        PersonalRecord = record->left(kPersonalRecordLength);
        const std::optional<PersonalFields> fields = SplitPersonalRecord(PersonalRecord);
        if (!fields)
            return;
        // Shown once the photo half is done (or straight away without it).
        LogEvent(CardholderEvent(fields->name, fields->third));
        w_.Label26->setText(fields->name);
        w_.Label27->setText(fields->third);
    }
    if (PhotoEnabled && !ReadPhoto()) {
        LogEvent(QStringLiteral("Photo not read from the card; no file written"));
        return;
    }
    if (PersonalEnabled)
        ShowNameLabels();
}

bool SmartCard::ReadPhoto()
{
    const auto selected = SendApdu(SelectPhotoFileApdu());
    if (!selected || !SelectSucceeded(*selected))
        return false;
    const auto head = SendApdu(ReadPhotoLengthApdu());
    if (!head || !ReadSucceeded(*head, 2))
        return false;
    // The file starts with the photo's length, most significant byte first.
    int length = uint8_t(head->at(0)) * 256 + uint8_t(head->at(1));

    w_.PictureProgress->setRange(0, PhotoProgressMaximum(length));
    w_.PictureProgress->setValue(0);
    w_.PictureProgress->show();
    w_.PictureAmount->setText(kInitialPhotoAmount);
    w_.PictureAmount->show();
    w_.PictureAmount->repaint();
    w_.Label5->show();
    if (PersonalEnabled)
        ShowNameLabels();

    // Stops with the progress display left up: it shows how far it got.
    if (length < kMinPhotoLength || length > kMaxPhotoLength)
        return false;

    PhotoData.clear();
    for (const PhotoChunk &chunk : PhotoChunkPlan(length)) {
        const auto reply = SendApdu(ReadBinaryApdu(chunk.offset, chunk.count));
        if (!reply) {
            // The reader is asked for its state once; the answer is not used.
            Get(KVO_COMP_SMARTCARD, KVO_SC_LAST_ERROR, KVO_TYPE_ONCE, Keep::Nothing);
            return false;
        }
        // The bar would put the window on the screen by itself; its step
        // goes out with the amount's repaint instead, once per chunk.
        w_.PictureProgress->setUpdatesEnabled(false);
        w_.PictureProgress->setValue(w_.PictureProgress->value() + kProgressStep);
        w_.PictureProgress->setUpdatesEnabled(true);
        // No window events run during the transfer: repaint by hand.
        w_.PictureAmount->setText(PhotoAmountText(chunk.offset + chunk.count));
        w_.PictureAmount->repaint();
        if (!ReadSucceeded(*reply, chunk.count))
            return false;
        PhotoData += reply->left(chunk.count);
    }

    w_.PictureProgress->hide();
    w_.PictureAmount->hide();
    w_.Label5->hide();
    ShowPhoto();
    return true;
}

void SmartCard::ShowPhoto()
{
    // All or nothing: a photo that cannot be saved whole leaves the previous
    // file as it was, and the user is told why.
    const QDir folder(PhotoFolder.isEmpty() ? QDir::currentPath() : PhotoFolder);
    const QString path = folder.filePath(QString::fromLatin1(kPhotoFileName));
    if (const std::optional<QString> failure = WriteWholeFile(path, PhotoData)) {
        LogEvent(PhotoNotSavedEvent(path, *failure));
        host_.ShowStatus(kPhotoNotSaved + *failure);
    } else {
        LogEvent(
            PhotoSavedEvent(folder.absolutePath(), QString::fromLatin1(kPhotoFileName), PhotoData.size()));
    }
    // Shown from memory: the same bytes as the file, and still shown when
    // the file could not be written.
    QPixmap photo;
    if (photo.loadFromData(PhotoData)) {
        w_.Picture1->setPixmap(photo);
        w_.Picture1->show();
    } else {
        // Bytes that are no picture: no photo, and no empty frame either.
        w_.Picture1->clear();
        w_.Picture1->hide();
    }
}

} // namespace pelmora
