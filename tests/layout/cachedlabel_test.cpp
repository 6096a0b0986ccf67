// The photo amount and the status line paint from kept pictures; each must
// be exactly what a plain label with the same text paints.

#include "layout/cachedlabel.h"

#include <QImage>
#include <QPalette>
#include <array>
#include <gtest/gtest.h>

namespace {

using pelmora::CachedLabel;

struct Labels {
    QWidget window;
    CachedLabel *cached;
    QLabel *plain = new QLabel(&window);

    explicit Labels(qsizetype maxTexts = 128) : cached(new CachedLabel(&window, maxTexts))
    {
        // As the photo amount: bold 12 pt, centred, sunken border.
        QFont font = window.font();
        font.setPointSize(12);
        font.setBold(true);
        for (QLabel *l : Both()) {
            l->setTextFormat(Qt::PlainText);
            l->setFont(font);
            l->setAlignment(Qt::AlignCenter);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAutoFillBackground(true);
            l->resize(137, 25);
        }
    }
    std::array<QLabel *, 2> Both() const { return {cached, plain}; }
    void SetText(const QString &text)
    {
        for (QLabel *l : Both())
            l->setText(text);
    }
    std::string Compare() const
    {
        if (cached->grab().toImage() == plain->grab().toImage())
            return {};
        return "differs at \"" + plain->text().toStdString() + "\"";
    }
};

TEST(CachedLabel, PaintsEveryAmountAsAPlainLabelDoes)
{
    Labels labels;
    for (int pass = 0; pass < 2; ++pass) {
        for (int tenths = 0; tenths <= 50; ++tenths) {
            labels.SetText(QString::number(tenths / 10.0) + QStringLiteral(" K"));
            EXPECT_EQ(labels.Compare(), "");
        }
    }
    // Texts of other lengths, and none.
    for (const char *text : {"", "W", "1234567890 1234567890 1234567890", "0.0 K"}) {
        labels.SetText(QString::fromLatin1(text));
        EXPECT_EQ(labels.Compare(), "");
    }
}

TEST(CachedLabel, PaintsRightAfterDroppingWhatItKept)
{
    // More texts than it keeps, over and over: the status line's messages.
    Labels labels(3);
    for (int pass = 0; pass < 3; ++pass) {
        for (const char *text :
             {"  Please insert card", "", "  Reading Card", "  Processing Card ....", "W"}) {
            labels.SetText(QString::fromLatin1(text));
            EXPECT_EQ(labels.Compare(), "");
        }
    }
}

TEST(CachedLabel, FollowsChangesOfItsLook)
{
    Labels labels;
    labels.SetText(QStringLiteral("1.2 K"));
    ASSERT_EQ(labels.Compare(), "");
    for (QLabel *l : labels.Both()) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::yellow);
        p.setColor(QPalette::WindowText, Qt::darkBlue);
        l->setPalette(p);
    }
    EXPECT_EQ(labels.Compare(), "");
    for (QLabel *l : labels.Both()) {
        l->resize(60, 40);
        l->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    }
    EXPECT_EQ(labels.Compare(), "");
    for (QLabel *l : labels.Both()) {
        QFont f = l->font();
        f.setItalic(true);
        l->setFont(f);
        l->setFrameStyle(QFrame::NoFrame);
    }
    EXPECT_EQ(labels.Compare(), "");
    // Disabled, and without a background of its own: painted as QLabel does.
    for (QLabel *l : labels.Both())
        l->setEnabled(false);
    EXPECT_EQ(labels.Compare(), "");
    for (QLabel *l : labels.Both()) {
        l->setEnabled(true);
        l->setAutoFillBackground(false);
    }
    EXPECT_EQ(labels.Compare(), "");
}

} // namespace
