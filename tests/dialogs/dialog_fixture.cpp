#include "dialog_fixture.h"

#include "layout/formbuilder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

using namespace pelmora;

QStringList Snapshot()
{
    QStringList out = {
        "DeviceName=" + DeviceName,
        QStringLiteral("MSRReadDirManual=%1").arg(MSRReadDirManual),
        QStringLiteral("ENCCoercivity=%1").arg(ENCCoercivity),
        QStringLiteral("SmartCardEnable=%1").arg(SmartCardEnable),
        QStringLiteral("PersonalEnabled=%1").arg(PersonalEnabled),
        QStringLiteral("PhotoEnabled=%1").arg(PhotoEnabled),
        QStringLiteral("ContRetry=%1").arg(ContRetry),
        QStringLiteral("LatchEnable=%1").arg(LatchEnable),
        QStringLiteral("EjectEnable=%1").arg(EjectEnable),
        QStringLiteral("PowerFailDetectEnable=%1").arg(PowerFailDetectEnable),
        QStringLiteral("LEDAtExitState=%1").arg(LEDAtExitState),
    };
    const QSettings store = ProgramStore();
    for (const QString &key : store.allKeys())
        out << "store:" + key + '=' + store.value(key).toString();
    return out;
}

void ExpectControls(const QWidget *dialog, const std::vector<ExpectedControl> &rows)
{
    for (const ExpectedControl &r : rows) {
        SCOPED_TRACE(r.name);
        const auto *w = dialog->findChild<QWidget *>(QLatin1String(r.name));
        ASSERT_NE(w, nullptr);
        const QWidget *frame = *r.frame ? dialog->findChild<QGroupBox *>(QLatin1String(r.frame)) : dialog;
        EXPECT_EQ(w->parentWidget(), frame);
        EXPECT_EQ(w->property("designRect").toRect(), QRect(r.left, r.top, r.width, r.height));
        // A line is placed by its middle, so only boxes are checked in pixels.
        const auto *f = qobject_cast<const QFrame *>(w);
        if (!f || f->frameShape() != QFrame::HLine) {
            EXPECT_EQ(w->pos(), QPoint(UnitsToPixels(r.left), UnitsToPixels(r.top)));
        }

        QString caption;
        if (const auto *l = qobject_cast<const QLabel *>(w)) {
            caption = l->text();
            if (l->pixmap().isNull()) { // a picture shows no text at all
                EXPECT_EQ(l->textFormat(), Qt::PlainText);
            }
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
            caption = b->text();
        } else if (const auto *g = qobject_cast<const QGroupBox *>(w)) {
            caption = g->title();
        }
        EXPECT_EQ(caption, QLatin1String(r.caption));
    }
}
