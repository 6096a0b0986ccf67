#include "app/carddata.h"

#include "base/eventlog.h"

#include <QStringList>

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
            text += v.label.trimmed() + QStringLiteral(": ") + EscapeForLog(v.value) + u'\n';
    return text;
}

std::vector<LabelledValue> CardDataValues(const MainControls &c, const QString &knownAs)
{
    std::vector<LabelledValue> v;
    for (size_t f = 0; f < kFieldCount; ++f) {
        const Field field = Field(f);
        // A label the window does not show (the cardholder panel between
        // cards) gives nothing.
        QStringList shown;
        for (const QLabel *l : c.Values(field))
            if (l->isVisibleTo(l->parentWidget()) && !l->text().isEmpty())
                shown << l->text();
        // A track is shown on two lines; copied, it is one text again. The
        // cardholder's name is the personal record's first two fields with
        // a blank between them and the third under them: copied, the third
        // follows on the same line after a blank, as the first two do.
        QString value = shown.join(field == Field::Cardholder ? QStringLiteral(" ") : QString());
        // Bytes are spaced out to be read on the window (the ATR by two
        // blanks); copied, one blank stands between two bytes.
        if (field == Field::Atr || field == Field::HistBytes)
            value = value.simplified();
        v.push_back({Caption(c.Caption(field)), value});
        if (field == Field::Atr)
            v.push_back({QStringLiteral("Known as"), knownAs});
    }
    return v;
}

std::vector<QLabel *> ValueLabels(const MainControls &c)
{
    return c.AllValues();
}

} // namespace pelmora
