#include "smartcard/smartcard.h"

#include "app/frmmain.h"
#include "app/globals.h"
#include "device/kvo.h"
#include "kvo/kvoapi.h"
#include "device/requests.h"
#include "smartcard/atrtext.h"

#include <QDir>
#include <QPixmap>
#include <QSaveFile>

namespace {

// The reader's contact smart-card interface.
constexpr int32_t kComponent = 2;

// Functions of the smart-card interface.
constexpr int32_t kSelectSlot = 134;
constexpr int32_t kActivate = 128;
constexpr int32_t kDeactivate = 129;
constexpr int32_t kExchangeApdu = 133;

// Properties of the smart-card interface.
constexpr int32_t kProtocolProperty = 56;   // protocol in use, byte string
constexpr int32_t kAtrParamsProperty = 64;  // decoded ATR, byte string
constexpr int32_t kClockRateProperty = 58;  // card clock cycles per bit, integer
constexpr int32_t kAfterFailureProperty = 0;

// A completion wait may block this long, in milliseconds.
constexpr int32_t kCompletionTimeoutMs = 5000;

bool Completed(int32_t status)
{
    return status == KVO_STATUS_DONE || status == KVO_STATUS_DONE_ALT;
}

} // namespace

bool SmartCard::SendSCCommand(int32_t function, int32_t length, const QByteArray &data)
{
    // Collect whatever completion is still queued before the new command.
    DeviceRequest.Control = 1;
    DeviceRequest.Timeout = 1;
    LastResult = Kvo().KvoWait(DeviceHandle, DeviceRequest);

    DeviceRequest.Control = 0;
    DeviceRequest.Component = kComponent;
    DeviceRequest.Function = function;
    DeviceRequest.InLength = length;
    DeviceRequest.InData = data;
    LastResult = Kvo().KvoCall(DeviceHandle, DeviceRequest);
    if (LastResult != 0)
        return false;
    if (Completed(DeviceRequest.Status))
        return true;
    if (DeviceRequest.Status != KVO_STATUS_PENDING)
        return false;

    // Still running: wait for its completion, which must be this command's.
    DeviceRequest.Timeout = kCompletionTimeoutMs;
    if (Kvo().KvoWait(DeviceHandle, DeviceRequest) != 0)
        return false;
    if (DeviceRequest.Function != function || DeviceRequest.Component != kComponent)
        return false;
    return Completed(DeviceRequest.Status);
}

void SmartCard::ProcessSC(uint8_t slot)
{
    auto &c = f_.c;
    const QString area = slot == 0 ? QStringLiteral("Smart Card")
                                   : QStringLiteral("SAM ") + QString::number(slot);
    c.Label13->setText(area + QStringLiteral(" Data"));
    c.Label18->setText(area + QStringLiteral(" Type"));
    c.Label14->setText(area + QStringLiteral(" Status"));
    c.Label21->setText(area + QStringLiteral(" ATR"));
    for (QWidget *w : {static_cast<QWidget *>(c.Picture1), static_cast<QWidget *>(c.Label25),
                       static_cast<QWidget *>(c.Label26), static_cast<QWidget *>(c.Label27)})
        w->hide();

    // Nothing was selected, so there is nothing to activate or deactivate.
    if (!SendSCCommand(kSelectSlot, 1, QByteArray(1, char(slot))))
        return;

    if (SendSCCommand(kActivate, 0, QByteArray())) {
        c.Label19->setText(QStringLiteral("SmartCard"));
        DisplayATR(); // first: the ATR is the activation's reply
        DisplayATRParams();
        DisplayDataRate();
        DisplaySCProtocol();
        ReadCardholderData();
    } else {
        c.Label19->setText(QStringLiteral("Incompatible Card"));
    }
    SendSCCommand(kDeactivate, 0, QByteArray());
}

void SmartCard::ClearSCData()
{
    auto &c = f_.c;
    for (QLabel *l : {c.Label15, c.Label19, c.Label20, c.Label34, c.Label35, c.Label36, c.Label37,
                      c.Label38, c.Label39, c.Label45, c.Label46, c.Label47, c.Label48, c.Label49,
                      c.Label51, c.Label68, c.Label69, c.Label70, c.Label71, c.Label72, c.Label73,
                      c.Label53, c.Label55, c.Label57, c.Label59, c.Label74, c.Label75})
        l->setText(QString());
    for (QWidget *w : {static_cast<QWidget *>(c.Picture1), static_cast<QWidget *>(c.Label25),
                       static_cast<QWidget *>(c.Label26), static_cast<QWidget *>(c.Label27)})
        w->hide();
    f_.DoEvents();
}

void SmartCard::ForgetCard()
{
    AtrText = "0";
    PhotoData = "0";
    // A fixed-length text: "0" left-aligned and padded with spaces.
    PersonalRecord = QByteArray("0").leftJustified(kPersonalRecordLength, ' ');
}

void SmartCard::DisplayATR()
{
    AtrText = DeviceRequest.reply();
    AtrLength = int16_t(AtrText.size());
    f_.c.Label20->setText(AtrHexText(AtrText));
}

void SmartCard::DisplayATRParams()
{
    LastResult = GetProperty(kComponent, kAtrParamsProperty, 4);
    if (LastResult != 0)
        return;
    AtrParams = DeviceRequest.reply();
    auto &c = f_.c;
    const std::optional<AtrGrid> g = AtrGridTexts(AtrParams, c.Label57->text());
    if (!g)
        return;
    c.Label34->setText(g->TS);
    c.Label35->setText(g->T0);
    c.Label36->setText(g->TA1);
    c.Label37->setText(g->TB1);
    c.Label38->setText(g->TC1);
    c.Label39->setText(g->TD1);
    c.Label45->setText(g->TA2);
    c.Label46->setText(g->TB2);
    c.Label47->setText(g->TC2);
    c.Label48->setText(g->TD2);
    c.Label49->setText(g->TCK);
    c.Label51->setText(g->HLen);
    c.Label53->setText(g->HistBytes);
    c.Label55->setText(g->Convention);
    c.Label57->setText(g->Protocols);
    c.Label73->setText(g->WI);
    c.Label68->setText(g->CWI);
    c.Label69->setText(g->BWI);
    if (g->Voltage)
        c.Label59->setText(*g->Voltage);
    c.Label70->setText(g->FI);
    c.Label71->setText(g->DI);
    c.Label72->setText(g->N);
    c.Label74->setText(g->EDC);
}

void SmartCard::DisplayDataRate()
{
    LastResult = GetProperty(kComponent, kClockRateProperty, 1);
    if (LastResult != 0)
        return;
    if (const std::optional<int> d = ClocksPerBit(DeviceRequest.reply()))
        f_.c.Label75->setText(DataRateText(*d));
}

void SmartCard::DisplaySCProtocol()
{
    LastResult = GetProperty(kComponent, kProtocolProperty, 4);
    if (LastResult != 0)
        return;
    // An empty reply names no protocol: the status line stays as it is.
    const QByteArray reply = DeviceRequest.reply();
    if (reply.isEmpty())
        return;
    // The protocol number as a digit: T=0 for 0, T=1 for 1.
    const int b = uint8_t(reply.at(0));
    f_.c.Label15->setText(QStringLiteral("Using IS0 7816 T=") + QChar(48 + b) +
                          QStringLiteral(" Protocol"));
}

bool SmartCard::SendApdu(const QByteArray &apdu)
{
    return SendSCCommand(kExchangeApdu, int32_t(apdu.size()), apdu);
}

void SmartCard::ShowNameLabels()
{
    f_.c.Label25->show();
    f_.c.Label26->show();
    f_.c.Label27->show();
}

void SmartCard::ReadCardholderData()
{
    auto &c = f_.c;
    if (PersonalEnabled) {
        if (!SendApdu(SelectPersonalFileApdu()) || !SelectSucceeded(DeviceRequest.reply()))
            return;
        if (!SendApdu(ReadPersonalRecordApdu()) ||
            !ReadSucceeded(DeviceRequest.reply(), kPersonalRecordLength))
            return;
        PersonalRecord = DeviceRequest.reply().left(kPersonalRecordLength);
        const std::optional<PersonalFields> fields = SplitPersonalRecord(PersonalRecord);
        if (!fields)
            return;
        // Shown once the photo half is done (or straight away without it).
        c.Label26->setText(fields->name);
        c.Label27->setText(fields->third);
    }
    if (PhotoEnabled && !ReadPhoto())
        return;
    if (PersonalEnabled)
        ShowNameLabels();
}

bool SmartCard::ReadPhoto()
{
    auto &c = f_.c;
    if (!SendApdu(SelectPhotoFileApdu()) || !SelectSucceeded(DeviceRequest.reply()))
        return false;
    if (!SendApdu(ReadPhotoLengthApdu()) || !ReadSucceeded(DeviceRequest.reply(), 2))
        return false;
    // The file starts with the photo's length, most significant byte first.
    int length = DeviceRequest.replyByte(0) * 256 + DeviceRequest.replyByte(1);

    c.PictureProgress->setRange(0, PhotoProgressMaximum(length));
    c.PictureProgress->setValue(0);
    c.PictureProgress->show();
    c.PictureAmount->setText(kInitialPhotoAmount);
    c.PictureAmount->show();
    c.PictureAmount->repaint();
    c.Label5->show();
    if (PersonalEnabled)
        ShowNameLabels();

    // Stops with the progress display left up: it shows how far it got.
    if (length < kMinPhotoLength || length > kMaxPhotoLength)
        return false;

    PhotoData.clear();
    for (const PhotoChunk &chunk : PhotoChunkPlan(length)) {
        if (!SendApdu(ReadBinaryApdu(chunk.offset, chunk.count))) {
            // The reader is asked for its state once; the answer is not used.
            GetProperty(kComponent, kAfterFailureProperty, 0);
            return false;
        }
        c.PictureProgress->setValue(c.PictureProgress->value() + kProgressStep);
        // No window events run during the transfer: repaint by hand.
        c.PictureAmount->setText(PhotoAmountText(chunk.offset + chunk.count));
        c.PictureAmount->repaint();
        const QByteArray reply = DeviceRequest.reply();
        if (!ReadSucceeded(reply, chunk.count))
            return false;
        PhotoData += reply.left(chunk.count);
    }

    c.PictureProgress->hide();
    c.PictureAmount->hide();
    c.Label5->hide();
    ShowPhoto();
    return true;
}

void SmartCard::ShowPhoto()
{
    auto &c = f_.c;
    // Written beside the old file and renamed over it, so the file holds
    // exactly this photo and a failed write leaves the previous one whole.
    QSaveFile file(QDir::current().filePath(QString::fromLatin1(kPhotoFileName)));
    if (file.open(QIODevice::WriteOnly) && file.write(PhotoData) == PhotoData.size())
        file.commit();
    // Shown from memory: the same bytes as the file, and still shown when
    // the file could not be written.
    QPixmap photo;
    if (photo.loadFromData(PhotoData)) {
        c.Picture1->setPixmap(photo);
        c.Picture1->show();
    } else {
        // Bytes that are no picture: no photo, and no empty frame either.
        c.Picture1->clear();
        c.Picture1->hide();
    }
}
