#pragma once
// A connected main window for the magnetic-stripe tests, with helpers to
// read back the magnetic-stripe area.

#include "support/main_fixture.h"
#include "support/session_state.h"

#include <QPalette>
#include <initializer_list>

using namespace pelmora;

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

class MagTest : public MainWindowTest {
protected:
    // The six track lines, track 1 first line first.
    QStringList TrackLines() const
    {
        const auto &c = form->Controls();
        return {c.lblTrack1_L1->text(), c.lblTrack1_L2->text(), c.lblTrack2_L1->text(),
                c.lblTrack2_L2->text(), c.lblTrack3_L1->text(), c.lblTrack3_L2->text()};
    }

    void SetTrackLines(const QString &text)
    {
        const auto &c = form->Controls();
        for (QLabel *l :
             {c.lblTrack1_L1, c.lblTrack1_L2, c.lblTrack2_L1, c.lblTrack2_L2, c.lblTrack3_L1, c.lblTrack3_L2})
            l->setText(text);
    }

    static QColor Foreground(const QWidget *w) { return w->palette().color(QPalette::WindowText); }
    static QColor Background(const QWidget *w) { return w->palette().color(QPalette::Window); }
};
