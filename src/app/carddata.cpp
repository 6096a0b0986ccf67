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
    std::vector<LabelledValue> v;
    for (size_t f = 0; f < kFieldCount; ++f) {
        // A track is shown on two lines; copied, it is one text again. A
        // label the window does not show (the cardholder panel between
        // cards) gives nothing.
        QString value;
        for (const QLabel *l : c.Values(Field(f)))
            if (l->isVisibleTo(l->parentWidget()))
                value += l->text();
        v.push_back({Caption(c.Caption(Field(f))), value.trimmed()});
    }
    return v;
}

std::vector<QLabel *> ValueLabels(const MainControls &c)
{
    return c.AllValues();
}

} // namespace pelmora
