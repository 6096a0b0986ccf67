// The settings store: defaults, stored text that is not a setting byte, and
// a store file that is not what we wrote.

#include "settings/settings.h"
#include "support/main_fixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

TEST(ParseSettingByte, AcceptsOnlyWholeNumbersUpTo255)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {
        {"0", 0}, {"1", 1},   {"255", 255}, {" 2 ", 2}, {"007", 7}, {"256", 9},   {"-1", 9},  {"1.5", 9},
        {"", 9},  {"abc", 9}, {"0x10", 9},  {"1e2", 9}, {"+3", 9},  {"99999", 9}, {"12a", 9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseSettingByte(QString::fromLatin1(c.text), 9), c.expected) << c.text;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearSettingsStore();
    }
    void TearDown() override { ClearSettingsStore(); }
};

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaults)
{
    LoadSettings();
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM1"));
    EXPECT_EQ(MSRReadDirManual, 1);
    EXPECT_EQ(ENCCoercivity, 2);
    for (uint8_t flag : {SmartCardEnable, PersonalEnabled, PhotoEnabled, ContRetry, LatchEnable, EjectEnable,
                         PowerFailDetectEnable})
        EXPECT_EQ(flag, 1);
    EXPECT_EQ(LEDAtExitState, 0);
}

TEST_F(SettingsTest, TextThatIsNoSettingByteFallsBackToThatKeysDefault)
{
    WriteSetting(QStringLiteral("MSRReadDirManual"), QStringLiteral("lots"));
    WriteSetting(QStringLiteral("ENCCoercivity"), QStringLiteral("300"));
    WriteSetting(QStringLiteral("ContRetry"), QStringLiteral("0"));
    WriteSetting(QStringLiteral("EjectEnable"), QStringLiteral("-5"));
    WriteSetting(QStringLiteral("LEDAtExitState"), QStringLiteral("2"));
    WriteSetting(QStringLiteral("SmartCardEnable"), QStringLiteral("7"));
    LoadSettings();
    EXPECT_EQ(MSRReadDirManual, 1);
    EXPECT_EQ(ENCCoercivity, 2);
    EXPECT_EQ(ContRetry, 0);
    EXPECT_EQ(EjectEnable, 1);
    EXPECT_EQ(LEDAtExitState, 2);
    EXPECT_EQ(SmartCardEnable, 7); // any byte is a valid flag
}

TEST_F(SettingsTest, SavingWritesTenKeysAsDecimalTextAndNeverTheDeviceName)
{
    LoadSettings();
    DeviceName = QStringLiteral("Changed_In_Memory");
    PhotoEnabled = 0;
    LEDAtExitState = 1;
    SaveSettings();
    EXPECT_EQ(StoredSetting(QStringLiteral("PhotoEnabled")), QStringLiteral("0"));
    EXPECT_EQ(StoredSetting(QStringLiteral("LEDAtExitState")), QStringLiteral("1"));
    EXPECT_EQ(StoredSetting(QStringLiteral("PowerFailDetectEnable")), QStringLiteral("1"));
    EXPECT_EQ(StoredSetting(QStringLiteral("DeviceName")), QStringLiteral("<absent>"));
}

TEST_F(SettingsTest, ACorruptStoreFileYieldsTheDefaults)
{
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Pelmora");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/Pelmora.conf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Zero bytes inside: the length is the array's, not strlen's.
    static const char kCorrupt[] =
        "\x00\xff[Settings\n=\n\x01garbage\nMSRReadDirManual\n[Settings]\nENCCoercivity=\"\x00\"\n";
    f.write(kCorrupt, sizeof kCorrupt - 1);
    f.close();
    LoadSettings();
    EXPECT_EQ(DeviceName, QStringLiteral("Vantrel_COM1"));
    EXPECT_EQ(MSRReadDirManual, 1);
    EXPECT_EQ(ENCCoercivity, 2);
    EXPECT_EQ(ContRetry, 1);
}

} // namespace
