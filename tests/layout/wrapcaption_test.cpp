// The Encode button's outcome captions wrap to fit the button at the
// window sizes people use, at the button's own font.

#include "layout/wrapbutton.h"
#include "support/main_fixture.h"

#include <QFontMetrics>
#include <QProxyStyle>
#include <QStyleOption>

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

// Records the palette each bevel is painted with, as the style's kept
// pictures are keyed on it.
class BevelKeys : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_PushButtonBevel)
            keys.push_back(option->palette.cacheKey());
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::vector<qint64> keys;
};

// The Encode button goes yellow, red and back to rest with every encode: a
// look that comes again is painted under the same key, so the style reuses
// its picture instead of keeping one more each time.
TEST(WrapButtonLooks, ALookThatComesAgainIsPaintedUnderTheSameKey)
{
    BevelKeys style(QStringLiteral("Fusion"));
    WrapButton button(QStringLiteral("E&ncode fixed data"));
    button.setStyle(&style);
    button.resize(160, 40);
    const auto paintWith = [&](const QColor &background) {
        QPalette palette = button.palette();
        palette.setColor(QPalette::Button, background);
        button.setPalette(palette);
        button.grab();
        button.setPalette(QPalette());
        button.grab();
    };
    for (int card = 0; card < 3; ++card) {
        paintWith(Qt::yellow);
        paintWith(Qt::red);
    }
    ASSERT_EQ(style.keys.size(), 12u);
    for (size_t i = 4; i < style.keys.size(); ++i)
        EXPECT_EQ(style.keys[i], style.keys[i % 4]) << i;
    EXPECT_NE(style.keys[0], style.keys[2]); // yellow and red differ
}

} // namespace
