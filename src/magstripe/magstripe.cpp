#include "magstripe/magstripe.h"

#include "app/frmmain.h"
#include "app/globals.h"
#include "device/kvo.h"
#include "layout/formbuilder.h"

void MagStripe::ProcessMagRead()
{
}

void MagStripe::PollNotifications()
{
}

void MagStripe::btnEncode_Click()
{
}

void MagStripe::ClearMagData()
{
    auto &c = f_.c;
    c.Label3->setText(QString());
    SetColors(c.Label3, Qt::black, Qt::white);
    c.Label23->setText(QString());
    for (QLabel *l : {c.lblTrack1_L1, c.lblTrack1_L2, c.lblTrack2_L1, c.lblTrack2_L2,
                      c.lblTrack3_L1, c.lblTrack3_L2})
        l->setText(QString());
    f_.DoEvents();
}

void MagStripe::ContactlessCommand(bool flag)
{
    DeviceRequest.Component = 14;
    DeviceRequest.Function = 129;
    DeviceRequest.InData = QByteArray::fromHex(flag ? "3EDF7E0101" : "3EDF7E0103");
    DeviceRequest.InLength = 5;
    LastResult = Kvo().KvoCall(DeviceHandle, DeviceRequest);
}

void MagStripe::RestoreEncodeButton()
{
    QPushButton *b = f_.c.btnEncode;
    b->setPalette(QPalette());
    b->setAutoFillBackground(false);
    b->setText(QStringLiteral("E&ncode fixed data"));
    b->repaint();
}
