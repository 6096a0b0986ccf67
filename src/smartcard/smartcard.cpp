#include "smartcard/smartcard.h"

#include "app/frmmain.h"

void SmartCard::ProcessSC(uint8_t slot)
{
    (void)slot;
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
