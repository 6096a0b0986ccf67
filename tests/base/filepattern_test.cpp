// Names of files written per card, from the user's pattern.

#include "base/filepattern.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(FilePattern, FieldsAreFilledAndOnlyNamesInTheFolderAreTaken)
{
    const QDateTime at(QDate(2026, 12, 18), QTime(10, 45, 1));
    const QByteArray atr = QByteArray::fromHex("3B0214 50");
    const struct {
        const char *pattern;
        const char *name; // nullptr: refused
    } cases[] = {
        {"timage1.jpg", "timage1.jpg"},
        {"card-{n}.jpg", "card-7.jpg"},
        {"{time}-{n}.jpg", "20261218T104501-7.jpg"},
        {"{atr}.jpg", "3B021450.jpg"},
        {"{n}{n}", "77"},
        {"", nullptr},
        {"../card-{n}.jpg", nullptr},
        {"/tmp/x.jpg", nullptr},
        {"card-{N}.jpg", nullptr},
        {"card-{n.jpg", nullptr},
        {"..", nullptr},
        {".", nullptr},
    };
    for (const auto &c : cases) {
        const QString pattern = QString::fromLatin1(c.pattern);
        const std::optional<QString> error = FilePatternError(pattern);
        EXPECT_EQ(!error, c.name != nullptr) << c.pattern;
        if (c.name) {
            EXPECT_EQ(FileNameFromPattern(pattern, 7, at, atr), QString::fromLatin1(c.name)) << c.pattern;
        }
    }
}

} // namespace
