#include "app/magstripeview.h"

#include "layout/formbuilder.h"

namespace pelmora {

void MagStripeView::Clear()
{
    c_.Label3->setText(QString());
    SetColors(c_.Label3, Qt::black, Qt::white);
    c_.Label23->setText(QString());
    for (QLabel *l : {c_.lblTrack1_L1, c_.lblTrack1_L2, c_.lblTrack2_L1, c_.lblTrack2_L2, c_.lblTrack3_L1,
                      c_.lblTrack3_L2})
        l->setText(QString());
}

bool MagStripeView::ShowRead(const MagRead &read)
{
    const MagReadResult &result = read.Result;
    if (result.CardType == kCardTypeNothingRead) {
        DisplayMSRError(QStringLiteral("No Read Occured"));
        return false;
    }
    // A reply without even the decode error byte says nothing about the
    // read: the status stays blank rather than claim a good read.
    if (result.DecodeErrors == 0)
        c_.Label3->setText(QStringLiteral("Good Read"));
    else if (result.DecodeErrors)
        DisplayMSRDecodeErrors(read.Reply);

    QLabel *const lines[3][2] = {{c_.lblTrack1_L1, c_.lblTrack1_L2},
                                 {c_.lblTrack2_L1, c_.lblTrack2_L2},
                                 {c_.lblTrack3_L1, c_.lblTrack3_L2}};
    for (size_t track = 0; track < 3; ++track)
        if (result.Tracks[track])
            ShowTrack(lines[track][0], lines[track][1], BytesToText(*result.Tracks[track]));

    DisplayMSRCardType(read.Reply);
    return true;
}

void MagStripeView::ShowNotification(const NotificationTracks &tracks, const QByteArray &data)
{
    ShowTrack(c_.lblTrack1_L1, c_.lblTrack1_L2, tracks.Track1);
    ShowTrack(c_.lblTrack2_L1, c_.lblTrack2_L2, tracks.Track2);
    if (tracks.HasTrack3)
        ShowTrack(c_.lblTrack3_L1, c_.lblTrack3_L2, tracks.Track3);
    DisplayMSRCardType(data);
}

void MagStripeView::DisplayMSRDecodeErrors(const QByteArray &result)
{
    if (result.isEmpty())
        return;
    DisplayMSRError(DecodeErrorText(static_cast<uint8_t>(result.at(0))));
}

void MagStripeView::DisplayMSRCardType(const QByteArray &data)
{
    // Data without a byte at offset 1 carry no format: the label keeps its text.
    if (data.size() < 2)
        return;
    if (const auto text = CardFormatText(static_cast<uint8_t>(data.at(1))))
        c_.Label23->setText(*text);
}

void MagStripeView::DisplayMSRError(const QString &text)
{
    SetColors(c_.Label3, Qt::white, QColor(255, 0, 0));
    c_.Label3->setText(text);
}

void MagStripeView::ShowTrack(QLabel *line1, QLabel *line2, const QString &text)
{
    const TrackLines lines = SplitTrackLines(text);
    line1->setText(lines.first);
    if (lines.second)
        line2->setText(*lines.second);
}

void MagStripeView::ShowEncoding()
{
    SetEncodeButton(QColor(255, 255, 0), QStringLiteral("Please wait, encoding card..."));
}

void MagStripeView::ShowEncodeOutcome(EncodeOutcome outcome)
{
    if (outcome == EncodeOutcome::Failed)
        SetEncodeButton(QColor(255, 0, 0), QStringLiteral("Encode failed, remove the card..."));
    else if (outcome == EncodeOutcome::Written)
        SetEncodeButton(QColor(0, 255, 0), QStringLiteral("Encode successful, remove the card..."));
}

void MagStripeView::SetEncodeButton(const QColor &background, const QString &caption)
{
    QPushButton *b = c_.btnEncode;
    SetColors(b, QColor(), background);
    b->setText(caption);
    b->repaint();
}

void MagStripeView::RestoreEncodeButton()
{
    QPushButton *b = c_.btnEncode;
    const QString caption = QStringLiteral("E&ncode fixed data");
    // Already at rest (every card but one just encoded): nothing to paint.
    if (!b->testAttribute(Qt::WA_SetPalette) && !b->autoFillBackground() && b->text() == caption)
        return;
    b->setPalette(QPalette());
    b->setAutoFillBackground(false);
    b->setText(caption);
    b->repaint();
}

} // namespace pelmora
