#pragma once
// Windows are described as data: one row per control (name, kind, caption,
// place, look), and BuildForm turns the rows into widgets. Places and sizes
// are in form units of 1/1440 inch; 15 units make one pixel.

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pelmora {

class StretchedPicture;

enum class ControlKind {
    Label,     // plain-text label
    Button,    // push button
    Frame,     // group box with a caption (or none)
    Picture,   // picture shown stretched to its box
    Progress,  // progress bar
    CheckBox,  // three-state check box (clear, ticked, greyed)
    Option,    // option (radio) button
    ListBox,   // single-choice list
    ComboList, // drop-down list (no typing)
    Line,      // horizontal line; height is the line width in pixels
};

// The widget class BuildForm makes for each kind (some rows get a class
// derived from it), for typed access to a form's controls.
template <ControlKind K> struct WidgetOfKind;
template <> struct WidgetOfKind<ControlKind::Label> {
    using type = QLabel;
};
template <> struct WidgetOfKind<ControlKind::Button> {
    using type = QPushButton;
};
template <> struct WidgetOfKind<ControlKind::Frame> {
    using type = QGroupBox;
};
template <> struct WidgetOfKind<ControlKind::Picture> {
    using type = StretchedPicture;
};
template <> struct WidgetOfKind<ControlKind::Progress> {
    using type = QProgressBar;
};
template <> struct WidgetOfKind<ControlKind::CheckBox> {
    using type = QCheckBox;
};
template <> struct WidgetOfKind<ControlKind::Option> {
    using type = QRadioButton;
};
template <> struct WidgetOfKind<ControlKind::ListBox> {
    using type = QListWidget;
};
template <> struct WidgetOfKind<ControlKind::ComboList> {
    using type = QComboBox;
};
template <> struct WidgetOfKind<ControlKind::Line> {
    using type = QFrame;
};
template <ControlKind K> using WidgetFor = typename WidgetOfKind<K>::type;

enum class Align { Left, Center, Right };

// A rectangle in form units.
struct UnitBox {
    int left = 0, top = 0, width = 0, height = 0;
};

// How a control looks. A window names the looks its controls share and
// gives each row one of them, changed where the row differs
// (`.look = kValue.WithFg(kDarkGreen)`).
struct Look {
    QColor fg = {};       // invalid: the toolkit's default
    QColor bg = {};       // invalid: no fill of its own
    double pointSize = 0; // 0: the form's default font size
    int bold = -1;        // -1: as the form's default font, 0 regular, 1 bold
    Align align = Align::Left;
    bool border = false; // single-line border (labels, pictures)

    Look WithFg(const QColor &color) const
    {
        Look l = *this;
        l.fg = color;
        return l;
    }
    Look WithBg(const QColor &color) const
    {
        Look l = *this;
        l.bg = color;
        return l;
    }
    Look Aligned(Align a) const
    {
        Look l = *this;
        l.align = a;
        return l;
    }
};

// One control of a window, written with designated initializers; what a
// row leaves out keeps the default below.
struct ControlRow {
    QString name = {};
    ControlKind kind = ControlKind::Label;
    QString parent = {}; // name of the containing frame, empty: the form
    QString caption = {};
    UnitBox rect = {};
    Look look = {};
    bool visible = true;
    bool wordWrap = false;      // labels wrap; buttons become a WrapButton
    bool keepsPictures = false; // labels repainted over and over with few texts
};

constexpr int kUnitsPerPixel = 15;
inline int UnitsToPixels(double units)
{
    return qRound(units / kUnitsPerPixel);
}

// Builds every control of `rows` as a child of `form` (or of the frame
// named as its parent), with the control's name as its object name.
// Labels show their text literally: no rich text, no mnemonics. The design
// rectangle (in form units) and design font size are kept on each widget as
// the properties "designRect" and "designPointSize".
void BuildForm(QWidget *form, const std::vector<ControlRow> &rows, double defaultPointSize, bool defaultBold);

// Finds a control built by BuildForm; aborts with a clear message when the
// name is missing or of another type (a programming error, not a run-time one).
template <typename T> T *Control(const QWidget *form, const char *name)
{
    T *w = form->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("control %s missing", name);
    return w;
}

// Sets a widget's text and background colours (invalid colours leave the
// toolkit's default).
void SetColors(QWidget *w, const QColor &fg, const QColor &bg);

} // namespace pelmora
