#include "layout/formbuilder.h"

#include "layout/cachedlabel.h"
#include "layout/cachedprogressbar.h"
#include "layout/stretchedpicture.h"
#include "layout/wrapbutton.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace pelmora {

namespace {

Qt::Alignment ToQt(Align a)
{
    switch (a) {
    case Align::Center: return Qt::AlignCenter;
    case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QWidget *Create(const ControlRow &s, QWidget *parent)
{
    switch (s.kind) {
    case ControlKind::Label: {
        auto *l = s.keepsPictures ? new CachedLabel(parent) : new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setText(s.caption);
        l->setAlignment(ToQt(s.look.align));
        l->setWordWrap(s.wordWrap);
        if (s.look.border)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    case ControlKind::Picture: {
        auto *l = new StretchedPicture(parent);
        if (s.look.border)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        return l;
    }
    case ControlKind::Button: {
        auto *b = s.wordWrap ? new WrapButton(s.caption, parent) : new QPushButton(s.caption, parent);
        b->setAutoDefault(false);
        return b;
    }
    case ControlKind::Frame: return new QGroupBox(s.caption, parent);
    case ControlKind::Progress: {
        auto *p = new CachedProgressBar(parent);
        p->setTextVisible(false);
        return p;
    }
    case ControlKind::CheckBox: {
        auto *c = new QCheckBox(s.caption, parent);
        c->setTristate(true);
        return c;
    }
    case ControlKind::Option: return new QRadioButton(s.caption, parent);
    case ControlKind::ListBox: {
        auto *l = new QListWidget(parent);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        return l;
    }
    case ControlKind::ComboList: return new QComboBox(parent);
    case ControlKind::Line: {
        auto *f = new QFrame(parent);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    }
    }
    return new QWidget(parent);
}

} // namespace

void SetColors(QWidget *w, const QColor &fg, const QColor &bg)
{
    QPalette pal = w->palette();
    if (fg.isValid()) {
        pal.setColor(QPalette::WindowText, fg);
        pal.setColor(QPalette::ButtonText, fg);
        pal.setColor(QPalette::Text, fg);
    }
    if (bg.isValid()) {
        pal.setColor(QPalette::Window, bg);
        pal.setColor(QPalette::Button, bg);
    }
    w->setPalette(pal);
    w->setAutoFillBackground(bg.isValid());
}

void BuildForm(QWidget *form, const std::vector<ControlRow> &rows, double defaultPointSize, bool defaultBold)
{
    QFont base = form->font();
    // A narrow sans-serif, close to the metrics the forms were laid out for;
    // the generic family stands in where none of the named ones is installed.
    base.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    base.setStyleHint(QFont::SansSerif);
    base.setPointSizeF(defaultPointSize);
    base.setBold(defaultBold);
    form->setFont(base);

    for (const ControlRow &s : rows) {
        QWidget *parent = form;
        if (!s.parent.isEmpty())
            parent = Control<QWidget>(form, s.parent.toLatin1().constData());
        QWidget *w = Create(s, parent);
        w->setObjectName(s.name);

        QFont f = parent->font();
        if (s.look.pointSize > 0)
            f.setPointSizeF(s.look.pointSize);
        if (s.look.bold >= 0)
            f.setBold(s.look.bold == 1);
        w->setFont(f);
        SetColors(w, s.look.fg, s.look.bg);

        const QRect design(s.rect.left, s.rect.top, s.rect.width, s.rect.height);
        w->setProperty("designRect", design);
        w->setProperty("designPointSize", f.pointSizeF());
        if (s.kind == ControlKind::Line) {
            // A line is given by its two end points; its "height" is its width.
            w->setGeometry(UnitsToPixels(s.rect.left), UnitsToPixels(s.rect.top) - 1,
                           UnitsToPixels(s.rect.width), std::max(2, s.rect.height));
        } else {
            w->setGeometry(UnitsToPixels(s.rect.left), UnitsToPixels(s.rect.top), UnitsToPixels(s.rect.width),
                           UnitsToPixels(s.rect.height));
        }
        w->setVisible(s.visible);
    }
}

} // namespace pelmora
