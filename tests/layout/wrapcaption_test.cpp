// The Encode button's outcome captions wrap to fit the button at the
// window sizes people use, at the button's own font.

#include "layout/wrapbutton.h"
#include "support/main_fixture.h"

#include <QFontMetrics>

namespace {

TEST_F(MainWindowTest, EncodeCaptionsWrapToFitTheButton)
{
    Load();
    form->show();
    auto *button = qobject_cast<WrapButton *>(form->Controls().btnEncode);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QStringLiteral("btnEncode"));
    button->show();
    for (const QSize size : {QSize(1600, 1200), QSize(800, 600)}) {
        form->resize(size);
        form->Form_Resize();
        for (const char *caption :
             {"Encode successful, remove the card...", "Encode failed, remove the card...",
              "Please wait, encoding card...", " E&ncode Fixed Data "}) {
            button->setText(QString::fromLatin1(caption));
            const QRect text = button->WrappedTextRect();
            const QString where =
                QStringLiteral("%1 at %2x%3").arg(caption).arg(size.width()).arg(size.height());
            EXPECT_TRUE(button->CaptionRect().contains(text)) << where.toStdString();
            EXPECT_TRUE(button->rect().contains(text)) << where.toStdString();
            EXPECT_EQ(button->CaptionFont().pointSizeF(), button->font().pointSizeF()) << where.toStdString();
        }
        // One line would not fit: the caption is on more than one.
        button->setText(QStringLiteral("Encode successful, remove the card..."));
        EXPECT_GT(button->WrappedTextRect().height(), QFontMetrics(button->font()).height());
    }
}

} // namespace
