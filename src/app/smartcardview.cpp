#include "app/smartcardview.h"

#include <QPixmap>
#include <QTextDocument>
#include <variant>

namespace pelmora {

namespace {

// Which label of the ATR grid shows which text of an AtrGrid.
struct AtrGridRow {
    QLabel *MainControls::*label;
    std::variant<QString AtrGrid::*, std::optional<QString> AtrGrid::*> text;
};

const AtrGridRow kAtrGrid[] = {
    {&MainControls::Label34, &AtrGrid::TS},        {&MainControls::Label35, &AtrGrid::T0},
    {&MainControls::Label36, &AtrGrid::TA1},       {&MainControls::Label37, &AtrGrid::TB1},
    {&MainControls::Label38, &AtrGrid::TC1},       {&MainControls::Label39, &AtrGrid::TD1},
    {&MainControls::Label45, &AtrGrid::TA2},       {&MainControls::Label46, &AtrGrid::TB2},
    {&MainControls::Label47, &AtrGrid::TC2},       {&MainControls::Label48, &AtrGrid::TD2},
    {&MainControls::Label49, &AtrGrid::TCK},       {&MainControls::Label51, &AtrGrid::HLen},
    {&MainControls::Label53, &AtrGrid::HistBytes}, {&MainControls::Label55, &AtrGrid::Convention},
    {&MainControls::Label57, &AtrGrid::Protocols}, {&MainControls::Label73, &AtrGrid::WI},
    {&MainControls::Label68, &AtrGrid::CWI},       {&MainControls::Label69, &AtrGrid::BWI},
    {&MainControls::Label59, &AtrGrid::Voltage},   {&MainControls::Label70, &AtrGrid::FI},
    {&MainControls::Label71, &AtrGrid::DI},        {&MainControls::Label72, &AtrGrid::N},
    {&MainControls::Label74, &AtrGrid::EDC},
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
QLabel *MainControls::*const kCardLabels[] = {
    &MainControls::Label15,
    &MainControls::Label19,
    &MainControls::Label20,
    &MainControls::Label75,
};

} // namespace

void SmartCardView::SlotStarted(uint8_t slot)
{
    const QString area =
        slot == 0 ? QStringLiteral("Smart Card") : QStringLiteral("SAM ") + QString::number(slot);
    c_.Label13->setText(area + QStringLiteral(" Data"));
    c_.Label18->setText(area + QStringLiteral(" Type"));
    c_.Label14->setText(area + QStringLiteral(" Status"));
    c_.Label21->setText(area + QStringLiteral(" ATR"));
    HideCardholderPanel();
}

void SmartCardView::HideCardholderPanel()
{
    for (QWidget *w : {static_cast<QWidget *>(c_.Picture1), static_cast<QWidget *>(c_.Label25),
                       static_cast<QWidget *>(c_.Label26), static_cast<QWidget *>(c_.Label27)})
        w->hide();
}

void SmartCardView::Clear()
{
    for (QLabel *MainControls::*label : kCardLabels)
        (c_.*label)->setText(QString());
    c_.Label20->setToolTip(QString());
    for (const AtrGridRow &row : kAtrGrid)
        (c_.*row.label)->setText(QString());
    HideCardholderPanel();
}

void SmartCardView::SlotActivated(const QByteArray &atr)
{
    c_.Label19->setText(QStringLiteral("SmartCard"));
    shownAtr_ = atr;
    c_.Label20->setText(AtrHexText(atr));
    c_.Label20->setToolTip(QString());
    // Named once the card step is over: reading the list the first time
    // must not hold up the card.
    QMetaObject::invokeMethod(
        c_.Label20, [this, atr] { ShowCardNames(atr); }, Qt::QueuedConnection);
}

void SmartCardView::SlotNotActivated()
{
    c_.Label19->setText(QStringLiteral("Incompatible Card"));
}

void SmartCardView::ShowCardNames(const QByteArray &atr)
{
    // Another card has been shown meanwhile, or the display was cleared.
    if (atr != shownAtr_ || c_.Label20->text().isEmpty())
        return;
    const QStringList names = knownCards_.Lookup(atr);
    if (!names.isEmpty())
        c_.Label20->setToolTip(Qt::convertFromPlainText(names.join(QLatin1Char('\n')), Qt::WhiteSpaceNormal));
}

void SmartCardView::AtrRecordRead(const QByteArray &record)
{
    // The protocols label is read before it is written: a card with T=1
    // alone extends what it shows.
    const std::optional<AtrGrid> g = AtrGridTexts(record, c_.Label57->text());
    if (!g)
        return;
    for (const AtrGridRow &row : kAtrGrid)
        std::visit([&](auto text) { ShowGridText(c_.*row.label, (*g).*text); }, row.text);
}

void SmartCardView::DataRateRead(const QString &text)
{
    c_.Label75->setText(text);
}

void SmartCardView::ProtocolRead(const QString &text)
{
    c_.Label15->setText(text);
}

void SmartCardView::CardholderRead(const PersonalFields &fields)
{
    c_.Label26->setText(fields.name);
    c_.Label27->setText(fields.third);
}

void SmartCardView::CardholderShown()
{
    c_.Label25->show();
    c_.Label26->show();
    c_.Label27->show();
}

void SmartCardView::PhotoStarted(int length)
{
    c_.PictureProgress->setRange(0, PhotoProgressMaximum(length));
    c_.PictureProgress->setValue(0);
    c_.PictureProgress->show();
    c_.PictureAmount->setText(kInitialPhotoAmount);
    c_.PictureAmount->show();
    c_.PictureAmount->repaint();
    c_.Label5->show();
}

void SmartCardView::PhotoChunkRead(int received)
{
    // The bar would put the window on the screen by itself; its step goes
    // out with the amount's repaint instead, once per chunk.
    c_.PictureProgress->setUpdatesEnabled(false);
    c_.PictureProgress->setValue(c_.PictureProgress->value() + kProgressStep);
    c_.PictureProgress->setUpdatesEnabled(true);
    // No window events run during the transfer: repaint by hand.
    c_.PictureAmount->setText(PhotoAmountText(received));
    c_.PictureAmount->repaint();
}

void SmartCardView::PhotoTransferred()
{
    c_.PictureProgress->hide();
    c_.PictureAmount->hide();
    c_.Label5->hide();
}

void SmartCardView::PhotoRead(const QByteArray &photo)
{
    // Shown from memory: the same bytes as the file, and still shown when
    // the file could not be written.
    QPixmap picture;
    if (picture.loadFromData(photo)) {
        c_.Picture1->setPixmap(picture);
        c_.Picture1->show();
    } else {
        // Bytes that are no picture: no photo, and no empty frame either.
        c_.Picture1->clear();
        c_.Picture1->hide();
    }
}

void SmartCardView::ShowStatus(const QString &text)
{
    showStatus_(text);
}

} // namespace pelmora
