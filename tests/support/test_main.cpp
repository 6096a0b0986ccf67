// GoogleTest entry point for the program's tests: a headless Qt application
// whose settings store lives in a private temporary folder.

#include "device/kvo.h"
#include "support/modal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A test that armed a modal action and ended before the modal came must not
// leave it to fire in the next test.
class DropModalActions : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { DropPendingModalActions(); }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // The virtual reader must not pick up a developer's own configuration.
    unsetenv("PELMORA_VREADER_CONFIG");
    QApplication app(argc, argv);
    // The device library runs on whichever clock a test installs.
    pelmora::HandClockToLibrary();
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropModalActions);
    return RUN_ALL_TESTS();
}
