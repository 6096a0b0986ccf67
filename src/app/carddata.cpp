#include "app/carddata.h"

namespace pelmora {

namespace {

QString Caption(const QLabel *l)
{
    return l->text().trimmed();
}

} // namespace

QString CardDataText(const std::vector<LabelledValue> &values)
{
    QString text;
    for (const LabelledValue &v : values)
        if (!v.value.isEmpty())
            text += v.label.trimmed() + QStringLiteral(": ") + v.value + u'\n';
    return text;
}

std::vector<LabelledValue> CardDataValues(const MainControls &c)
{
    // A track is shown on two lines; copied, it is one text again.
    std::vector<LabelledValue> v = {
        {Caption(c.Label2), c.Label3->text()},
        {Caption(c.Label22), c.Label23->text()},
        {Caption(c.Label4), c.lblTrack1_L1->text() + c.lblTrack1_L2->text()},
        {Caption(c.Label7), c.lblTrack2_L1->text() + c.lblTrack2_L2->text()},
        {Caption(c.Label10), c.lblTrack3_L1->text() + c.lblTrack3_L2->text()},
        {Caption(c.Label18), c.Label19->text()},
        {Caption(c.Label14), c.Label15->text()},
        {Caption(c.Label21), c.Label20->text().trimmed()},
    };
    // The answer-to-reset grid, row by row as the window shows it.
    const QLabel *grid[][2] = {
        {c.Label28, c.Label34}, {c.Label40, c.Label45}, {c.Label60, c.Label68}, {c.Label52, c.Label53},
        {c.Label29, c.Label35}, {c.Label41, c.Label46}, {c.Label61, c.Label69}, {c.Label54, c.Label55},
        {c.Label30, c.Label36}, {c.Label42, c.Label47}, {c.Label63, c.Label70}, {c.Label56, c.Label57},
        {c.Label31, c.Label37}, {c.Label43, c.Label48}, {c.Label64, c.Label71}, {c.Label58, c.Label59},
        {c.Label32, c.Label38}, {c.Label44, c.Label49}, {c.Label65, c.Label72}, {c.Label62, c.Label74},
        {c.Label33, c.Label39}, {c.Label50, c.Label51}, {c.Label66, c.Label73}, {c.Label67, c.Label75},
    };
    for (const auto &cell : grid)
        v.push_back({Caption(cell[0]), cell[1]->text()});
    if (c.Label26->isVisibleTo(c.Label26->parentWidget())) {
        v.push_back({Caption(c.Label25), c.Label26->text()});
        v.push_back({Caption(c.Label25), c.Label27->text()});
    }
    return v;
}

std::vector<QLabel *> ValueLabels(const MainControls &c)
{
    return {c.Label3,       c.Label23,      c.lblTrack1_L1, c.lblTrack1_L2, c.lblTrack2_L1, c.lblTrack2_L2,
            c.lblTrack3_L1, c.lblTrack3_L2, c.Label19,      c.Label15,      c.Label20,      c.Label34,
            c.Label35,      c.Label36,      c.Label37,      c.Label38,      c.Label39,      c.Label45,
            c.Label46,      c.Label47,      c.Label48,      c.Label49,      c.Label51,      c.Label53,
            c.Label55,      c.Label57,      c.Label59,      c.Label68,      c.Label69,      c.Label70,
            c.Label71,      c.Label72,      c.Label73,      c.Label74,      c.Label75,      c.Label26,
            c.Label27};
}

} // namespace pelmora
