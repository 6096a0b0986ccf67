// Whole-file writes: the new contents arrive whole or the old file stays as
// it was, with nothing left beside it, on failing devices and a full disk.

#include "base/wholefile.h"
#include "support/printers.h"
#include "support/small_tmpfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace pelmora;

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteOld(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Failing devices stood in for the new file's descriptor.
int fullDevice = -1;
int writesSoFar = 0;

ssize_t WriteToFullDevice(int, const void *data, size_t count)
{
    return ::write(fullDevice, data, count);
}

ssize_t HalfThenIoError(int fd, const void *data, size_t count)
{
    if (writesSoFar++ == 0)
        return ::write(fd, data, count / 2);
    errno = EIO;
    return -1;
}

ssize_t TakesNothing(int, const void *, size_t)
{
    return 0;
}

ssize_t InterruptedThenOneByte(int fd, const void *data, size_t count)
{
    if (writesSoFar++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, count > 0 ? 1 : 0);
}

int SyncFails(int)
{
    errno = EIO;
    return -1;
}

int CloseFails(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}

struct FailingCase {
    const char *what;
    FileCalls calls;
    int error;
};

void PrintTo(const FailingCase &c, std::ostream *os)
{
    *os << c.what;
}

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        writesSoFar = 0;
    }
    QString Target() const { return folder.filePath(QStringLiteral("timage1.jpg")); }

    QTemporaryDir folder;
    const QByteArray oldBytes = QByteArray(5000, 'o');
    const QByteArray newBytes = QByteArray(4000, 'n');
};

class FailingDeviceTest : public WholeFileTest, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailingDeviceTest, LeavesTheOldFileWholeAndNothingBesideIt)
{
    fullDevice = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fullDevice, 0);
    WriteOld(Target(), oldBytes);

    const std::optional<QString> failure = WriteWholeFile(Target(), newBytes, GetParam().calls);
    ::close(fullDevice);

    EXPECT_EQ(failure, SystemReason(GetParam().error));
    EXPECT_EQ(ReadAll(Target()), oldBytes);
    EXPECT_EQ(Entries(folder.path()), QStringList({"timage1.jpg"}));
}

const FileCalls kSystem = SystemFileCalls();

INSTANTIATE_TEST_SUITE_P(
    Devices, FailingDeviceTest,
    ::testing::Values(
        FailingCase{"full device", {WriteToFullDevice, kSystem.fsync, kSystem.close}, ENOSPC},
        FailingCase{"half written then an I/O error", {HalfThenIoError, kSystem.fsync, kSystem.close}, EIO},
        FailingCase{"device takes nothing", {TakesNothing, kSystem.fsync, kSystem.close}, ENOSPC},
        FailingCase{"flush to disk fails", {kSystem.write, SyncFails, kSystem.close}, EIO},
        FailingCase{"close reports a lost write", {kSystem.write, kSystem.fsync, CloseFails}, EIO}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST_F(WholeFileTest, ShortAndInterruptedWritesStillWriteEveryByte)
{
    WriteOld(Target(), oldBytes);
    const QByteArray bytes = QByteArray("\0\1\2", 3) + newBytes.left(200);
    EXPECT_EQ(WriteWholeFile(Target(), bytes, {InterruptedThenOneByte, ::fsync, ::close}), std::nullopt);
    EXPECT_EQ(ReadAll(Target()), bytes);
    EXPECT_EQ(Entries(folder.path()), QStringList({"timage1.jpg"}));
}

TEST_F(WholeFileTest, ReplacesALargerFileExactly)
{
    WriteOld(Target(), oldBytes);
    EXPECT_EQ(WriteWholeFile(Target(), newBytes), std::nullopt);
    EXPECT_EQ(ReadAll(Target()), newBytes);
    EXPECT_EQ(QFileInfo(Target()).permissions() & QFileDevice::WriteOther, 0);
}

TEST_F(WholeFileTest, LinksAtTheNameAreReplacedNeverFollowed)
{
    const QString victim = folder.filePath(QStringLiteral("victim"));
    WriteOld(victim, oldBytes);
    const struct {
        const char *what;
        QString target;
    } links[] = {{"link to a file", victim}, {"dangling link", folder.filePath(QStringLiteral("nowhere"))}};
    for (const auto &link : links) {
        QFile::remove(Target());
        ASSERT_TRUE(QFile::link(link.target, Target())) << link.what;
        EXPECT_EQ(WriteWholeFile(Target(), newBytes), std::nullopt) << link.what;
        EXPECT_FALSE(QFileInfo(Target()).isSymLink()) << link.what;
        EXPECT_EQ(ReadAll(Target()), newBytes) << link.what;
        EXPECT_EQ(ReadAll(victim), oldBytes) << link.what;
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("nowhere")))) << link.what;
    }
}

TEST_F(WholeFileTest, TemporariesOfAnUnfinishedWriteAreRemovedAndNothingElse)
{
    QDir dir(folder.path());
    const auto touch = [&](const QString &name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(QStringLiteral(".timage1.jpg.0a1b2c3d.tmp"));
    touch(QStringLiteral(".timage1.jpg.ffffffff.tmp"));
    // Not ours: another name, another pattern, the photo itself.
    touch(QStringLiteral(".other.jpg.0a1b2c3d.tmp"));
    touch(QStringLiteral(".timage1.jpg.0A1B2C3D.tmp"));
    touch(QStringLiteral(".timage1.jpg.123.tmp"));
    touch(QStringLiteral("timage1.jpg"));
    ASSERT_TRUE(dir.mkdir(QStringLiteral(".timage1.jpg.00000000.tmp")));
    // A link of our pattern goes; what it points at stays.
    touch(QStringLiteral("precious"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("precious")), dir.filePath(".timage1.jpg.11111111.tmp")));

    EXPECT_EQ(RemoveStaleTemporaries(Target()), 3);
    QStringList left = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left,
              QStringList({".other.jpg.0a1b2c3d.tmp", ".timage1.jpg.00000000.tmp",
                           ".timage1.jpg.0A1B2C3D.tmp", ".timage1.jpg.123.tmp", "precious", "timage1.jpg"}));
}

TEST_F(WholeFileTest, FolderThatIsGoneIsReported)
{
    const QString gone = folder.filePath(QStringLiteral("gone"));
    EXPECT_EQ(WriteWholeFile(QDir(gone).filePath(QStringLiteral("timage1.jpg")), newBytes),
              SystemReason(ENOENT));
}

TEST_F(WholeFileTest, FullFileSystemKeepsTheOldFile)
{
    SmallTmpfs disk(8);
    if (!disk.isValid()) {
        GTEST_SKIP() << disk.why().toStdString();
    }
    const QString target = disk.filePath(QStringLiteral("timage1.jpg"));
    WriteOld(target, QByteArray(3000, 'o'));
    ASSERT_TRUE(disk.Fill());

    EXPECT_EQ(WriteWholeFile(target, newBytes), SystemReason(ENOSPC));
    EXPECT_EQ(ReadAll(target), QByteArray(3000, 'o'));
    EXPECT_EQ(Entries(disk.path()), QStringList({"filler", "timage1.jpg"}));

    // With room again the same write goes through.
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    EXPECT_EQ(WriteWholeFile(target, newBytes), std::nullopt);
    EXPECT_EQ(ReadAll(target), newBytes);
}

} // namespace
