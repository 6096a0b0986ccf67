// The time panel's format: the locale's short format, seconds left out.

#include "base/timeformat.h"
#include "support/printers.h"

#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(TimeFormatWithoutSeconds, DropsTheSecondsAndTheirSeparator)
{
    const struct {
        const char *format, *shown;
    } cases[] = {
        {"HH:mm:ss", "HH:mm"},      {"h:mm:ss AP", "h:mm AP"},    {"H.mm.ss", "H.mm"},
        {"HH:mm:s", "HH:mm"},       {"HH:mm", "HH:mm"},           {"h:mm AP", "h:mm AP"},
        {"HH 'h' mm", "HH 'h' mm"}, {"HH:mm 'ss'", "HH:mm 'ss'"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimeFormatWithoutSeconds(QString::fromLatin1(c.format)), QString::fromLatin1(c.shown))
            << c.format;
}

TEST(TimeFormatWithoutSeconds, TheCLocaleClockShowsHoursAndMinutes)
{
    const QLocale c(QLocale::C);
    const QString format = TimeFormatWithoutSeconds(c.timeFormat(QLocale::ShortFormat));
    EXPECT_EQ(c.toString(QTime(9, 5, 42), format), QStringLiteral("09:05"));
}

} // namespace
