#pragma once
// Checks of a window built from a control table, made on the built widgets
// (their names, frames and design rectangles): a few controls where the
// design puts them, and guards that hold for every control of any table.

#include "layout/formbuilder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QSize>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

struct ExpectedControl {
    const char *name;
    const char *frame; // containing frame, empty: the form itself
    const char *caption;
    int left, top, width, height; // form units
};

// Each row's control exists under that name, sits in its frame at its
// place and size, and shows its caption.
inline void ExpectControls(const QWidget *form, const std::vector<ExpectedControl> &rows)
{
    for (const ExpectedControl &r : rows) {
        SCOPED_TRACE(r.name);
        const auto *w = form->findChild<QWidget *>(QLatin1String(r.name));
        ASSERT_NE(w, nullptr);
        const QWidget *frame = *r.frame ? form->findChild<QGroupBox *>(QLatin1String(r.frame)) : form;
        EXPECT_EQ(w->parentWidget(), frame);
        EXPECT_EQ(w->property("designRect").toRect(), QRect(r.left, r.top, r.width, r.height));
        // A line is placed by its middle, so only boxes are checked in pixels.
        const auto *f = qobject_cast<const QFrame *>(w);
        if (!f || f->frameShape() != QFrame::HLine) {
            EXPECT_EQ(w->pos(), QPoint(pelmora::UnitsToPixels(r.left), pelmora::UnitsToPixels(r.top)));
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

// Two controls of one frame that the design lays one over the other.
struct Overlap {
    const char *below;
    const char *above;
};

// The controls of a form (every widget with a design rectangle): names
// unique; each inside its frame, or inside the form's design size, unless
// listed as reaching past it; no two of one frame overlapping, unless
// listed, the later one above. Controls laid edge to edge may share their
// edge, one pixel wide (15 units): a bordered label's line is drawn once.
inline void ExpectControlsApart(const QWidget *form, QSize designSize,
                                const std::vector<const char *> &reachingOut,
                                const std::vector<Overlap> &overlaps)
{
    std::vector<const QWidget *> controls;
    for (const QWidget *w : form->findChildren<QWidget *>())
        if (w->property("designRect").isValid())
            controls.push_back(w);
    ASSERT_FALSE(controls.empty());
    const auto box = [](const QWidget *w) { return w->property("designRect").toRect(); };
    const auto named = [](const QWidget *w, const char *name) {
        return w->objectName() == QLatin1String(name);
    };

    QSet<QString> names;
    for (const QWidget *w : controls) {
        const QString name = w->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name));
        names.insert(name);

        const QWidget *parent = w->parentWidget();
        const QSize room = parent == form ? designSize : box(parent).size();
        const bool reaches =
            std::any_of(reachingOut.begin(), reachingOut.end(), [&](const char *n) { return named(w, n); });
        EXPECT_EQ(QRect(QPoint(0, 0), room).contains(box(w)), !reaches)
            << (reaches ? "listed as reaching out, yet inside" : "outside its frame or form");
    }

    std::vector<bool> seen(overlaps.size(), false);
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget *a = controls[i];
            const QWidget *b = controls[j];
            if (a->parentWidget() != b->parentWidget())
                continue;
            const QRect common = box(a).intersected(box(b));
            if (common.isEmpty() || std::min(common.width(), common.height()) <= pelmora::kUnitsPerPixel)
                continue;
            const QString pair = a->objectName() + " and " + b->objectName();
            const auto listed = std::find_if(overlaps.begin(), overlaps.end(), [&](const Overlap &o) {
                return (named(a, o.below) && named(b, o.above)) || (named(b, o.below) && named(a, o.above));
            });
            if (listed == overlaps.end()) {
                ADD_FAILURE() << pair.toStdString() << " overlap";
                continue;
            }
            seen[size_t(listed - overlaps.begin())] = true;
            // Siblings are found in the order they are stacked, the order
            // they were built.
            EXPECT_TRUE(named(a, listed->below)) << pair.toStdString() << ": the wrong one above";
        }
    }
    for (size_t k = 0; k < overlaps.size(); ++k)
        EXPECT_TRUE(seen[k]) << overlaps[k].below << " and " << overlaps[k].above << " no longer overlap";
}
