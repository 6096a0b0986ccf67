// One-line texts: long texts are cut to what a label lays out at once.

#include "base/linetext.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(OneLineText, KeepsShortTextsAndCutsLongOnesWithAnEllipsis)
{
    const QString ellipsis(QChar(0x2026));
    const QString limit(kOneLineChars, QLatin1Char('a'));
    EXPECT_EQ(OneLineText(QString()), QString());
    EXPECT_EQ(OneLineText(limit), limit);
    EXPECT_EQ(OneLineText(limit + QLatin1Char('b')), limit + ellipsis);
    EXPECT_EQ(OneLineText(QString(10 * 1024 * 1024, QLatin1Char('x'))),
              QString(kOneLineChars, QLatin1Char('x')) + ellipsis);

    // A character outside the basic plane is kept whole or left out whole.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const QString split = QString(kOneLineChars - 1, QLatin1Char('a')) + clef + QLatin1Char('z');
    EXPECT_EQ(OneLineText(split), QString(kOneLineChars - 1, QLatin1Char('a')) + ellipsis);
}

} // namespace
