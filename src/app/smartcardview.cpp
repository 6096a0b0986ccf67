#include "app/smartcardview.h"

#include "base/eventlog.h"

#include <QPixmap>
#include <QTextDocument>
#include <variant>

namespace pelmora {

namespace {

// Which text of an AtrGrid each field of the grid shows.
struct AtrGridRow {
    Field field;
    std::variant<QString AtrGrid::*, std::optional<QString> AtrGrid::*> text;
};

const AtrGridRow kAtrGrid[] = {
    {Field::TS, &AtrGrid::TS},
    {Field::T0, &AtrGrid::T0},
    {Field::TA1, &AtrGrid::TA1},
    {Field::TB1, &AtrGrid::TB1},
    {Field::TC1, &AtrGrid::TC1},
    {Field::TD1, &AtrGrid::TD1},
    {Field::TA2, &AtrGrid::TA2},
    {Field::TB2, &AtrGrid::TB2},
    {Field::TC2, &AtrGrid::TC2},
    {Field::TD2, &AtrGrid::TD2},
    {Field::TCK, &AtrGrid::TCK},
    {Field::HLen, &AtrGrid::HLen},
    {Field::HistBytes, &AtrGrid::HistBytes},
    {Field::Convention, &AtrGrid::Convention},
    {Field::Protocols, &AtrGrid::Protocols},
    {Field::WI, &AtrGrid::WI},
    {Field::CWI, &AtrGrid::CWI},
    {Field::BWI, &AtrGrid::BWI},
    {Field::Voltage, &AtrGrid::Voltage},
    {Field::FI, &AtrGrid::FI},
    {Field::DI, &AtrGrid::DI},
    {Field::N, &AtrGrid::N},
    {Field::EDC, &AtrGrid::EDC},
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

} // namespace

void SmartCardView::SlotStarted(uint8_t slot)
{
    const QString area =
        slot == 0 ? QStringLiteral("Smart Card") : QStringLiteral("SAM ") + QString::number(slot);
    c_.Label13->setText(area + QStringLiteral(" Data"));
    c_.Label18->setText(area + QStringLiteral(" Type"));
    c_.Label14->setText(area + QStringLiteral(" Status"));
    c_.Label21->setText(area + QStringLiteral(" ATR"));
    startedSlot_ = slot;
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
    // Type, status, the ATR bytes, the grid and the data rate.
    for (QLabel *label : c_.Values(Area::SmartCard))
        label->setText(QString());
    c_.Label20->setToolTip(QString());
    HideCardholderPanel();
}

void SmartCardView::SlotActivated(const SlotResult &result)
{
    if (!result.Atr) {
        c_.Label19->setText(QStringLiteral("Incompatible Card"));
        return;
    }
    const QByteArray atr = *result.Atr;
    c_.Label19->setText(QStringLiteral("SmartCard"));
    shownAtr_ = atr;
    c_.Label20->setText(AtrHexText(atr));
    c_.Label20->setToolTip(QString());
    // Named once the card step is over: reading the list the first time
    // must not hold up the card.
    QMetaObject::invokeMethod(
        c_.Label20, [this, atr, slot = startedSlot_] { ShowCardNames(atr, slot); }, Qt::QueuedConnection);
}

void SmartCardView::ShowCardNames(const QByteArray &atr, uint8_t slot)
{
    // Another card has been shown meanwhile, or the display was cleared.
    if (atr != shownAtr_ || c_.Label20->text().isEmpty())
        return;
    const QStringList names = knownCards_.Lookup(atr);
    if (names.isEmpty())
        return;
    c_.Label20->setToolTip(Qt::convertFromPlainText(names.join(QLatin1Char('\n')), Qt::WhiteSpaceNormal));
    // A line of its own, after the card's: the ATR's line is written before
    // the list may be read.
    LogEvent(KnownCardEvent(slot, names));
}

QStringList SmartCardView::ShownCardNames()
{
    if (c_.Label20->text().isEmpty())
        return {};
    return knownCards_.Lookup(shownAtr_);
}

void SmartCardView::AtrDetailsRead(const SlotResult &result)
{
    if (result.AtrFields)
        for (const AtrGridRow &row : kAtrGrid)
            for (QLabel *label : c_.Values(row.field))
                std::visit([&](auto text) { ShowGridText(label, (*result.AtrFields).*text); }, row.text);
    if (result.DataRate)
        c_.Label75->setText(*result.DataRate);
    if (result.Protocol)
        c_.Label15->setText(*result.Protocol);
}

void SmartCardView::CardholderShown(const PersonalFields &fields)
{
    c_.Label26->setText(fields.name);
    c_.Label27->setText(fields.third);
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

void SmartCardView::SlotFinished(const SlotResult &result)
{
    if (!result.Photo)
        return;
    // Shown from memory: the same bytes as the file, and still shown when
    // the file could not be written.
    QPixmap picture;
    if (picture.loadFromData(*result.Photo)) {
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
