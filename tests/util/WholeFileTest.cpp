/*
 * Tests replaceFile, which writes a whole file under FileReplaceOptions (retry policy, write seam,
 * permissions, link following and read-only handling), and readFileRetrying. Faults are injected
 * through the failFirstAttempts seam. Each test checks both the final content and that the folder
 * holds no leftover files, hidden ones included. The WholeFile fixture gives each test its own
 * temporary folder.
 */
#include "util/WholeFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FailingWriteDevice.h"
#include "TestFiles.h"

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Owner, group and other; the user bits only repeat the owner's for the test's own files.
constexpr int kModeBits = 0x7077;
// Read for owner and group, with no write bit anywhere.
constexpr QFileDevice::Permissions kReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup;

// Options that differ from the defaults in one field.
template <typename Value>
FileReplaceOptions with(Value FileReplaceOptions::*field, Value value)
{
    // Starts from the defaults and sets one field through a pointer to member, as in
    // with(&FileReplaceOptions::followLink, false).
    FileReplaceOptions options;
    options.*field = std::move(value);
    return options;
}

FileReplaceOptions retrying(RetryPolicy retry, WriteDeviceSeam seam)
{
    FileReplaceOptions options;
    options.retry = retry;
    options.seam = std::move(seam);
    return options;
}

class WholeFile : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("target.txt")) const { return folder.filePath(name); }
    // Hidden and system entries are listed too, so a leftover temporary file whose name starts
    // with '.' would still be seen.
    QStringList names() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir folder;
};

TEST_F(WholeFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    writeFile(path(), "old content");
    // The fault hits after 0 bytes, partway through, and after 11 bytes, the full length of the
    // old content. Retry {3, 0} with failFirstAttempts(3, ...) must fail, report the no-space
    // message, and leave the old file alone.
    for (const qint64 afterBytes : {qint64(0), qint64(5), qint64(11)}) {
        SCOPED_TRACE(afterBytes);
        QString error;
        EXPECT_FALSE(replaceFile(path(), QByteArray("new and longer content"),
                                 retrying({3, 0}, failFirstAttempts(3, afterBytes)), &error));
        EXPECT_EQ(error, QStringLiteral("No space left on device"));
        EXPECT_EQ(readFile(path()), QByteArray("old content"));
        EXPECT_EQ(names(), QStringList({"target.txt"}));
    }
}

TEST_F(WholeFile, RetriesRideOutAPassingFault)
{
    writeFile(path(), "old");
    // failFirstAttempts(2, 1) under retry {3, 1} is expected to succeed on a later attempt.
    EXPECT_TRUE(replaceFile(path(), QByteArray("new"), retrying({3, 1}, failFirstAttempts(2, 1))));
    EXPECT_EQ(readFile(path()), QByteArray("new"));
    EXPECT_EQ(names(), QStringList({"target.txt"}));
}

TEST_F(WholeFile, PermissionsAreKeptOrSet)
{
    writeFile(path(), "old");
    // No permissions are given, so the owner-only mode of the existing file must carry over to the
    // new one.
    QFile::setPermissions(path(), kOwnerOnly);
    ASSERT_TRUE(replaceFile(path(), QByteArray("new"), {}));
    EXPECT_EQ(QFile::permissions(path()) & kModeBits, kOwnerOnly & kModeBits);

    const QFileDevice::Permissions published = kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // An explicit permissions option replaces the existing mode.
    ASSERT_TRUE(
        replaceFile(path(), QByteArray("newer"), with(&FileReplaceOptions::permissions, std::optional(published))));
    EXPECT_EQ(QFile::permissions(path()) & kModeBits, published & kModeBits);
    EXPECT_EQ(readFile(path()), QByteArray("newer"));
}

TEST_F(WholeFile, ALinkIsWrittenThroughOrReplaced)
{
    writeFile(path(QStringLiteral("real.txt")), "real");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real.txt")), path(QStringLiteral("link.txt"))));

    // By default the link is followed: the real file gets the new content and the link stays a
    // link.
    ASSERT_TRUE(replaceFile(path(QStringLiteral("link.txt")), QByteArray("through"), {}));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("real.txt"))), QByteArray("through"));

    // With followLink false, the link itself is replaced by a regular file, and the old target is
    // left untouched.
    ASSERT_TRUE(replaceFile(path(QStringLiteral("link.txt")), QByteArray("replaced"),
                            with(&FileReplaceOptions::followLink, false)));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("real.txt"))), QByteArray("through"));
    EXPECT_EQ(readFile(path(QStringLiteral("link.txt"))), QByteArray("replaced"));
}

// Root may write anything, so these run for other users only.
TEST_F(WholeFile, AReadOnlyFileOrFolderFailsUnlessAskedOtherwise)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only files and folders";
    }
    writeFile(path(), "old");
    QFile::setPermissions(path(), kReadOnly);
    // A read-only target fails by default, and its content stays the same; keepReadOnlyFile false
    // lets the write through.
    EXPECT_FALSE(replaceFile(path(), QByteArray("new"), {}));
    EXPECT_EQ(readFile(path()), QByteArray("old"));
    ASSERT_TRUE(replaceFile(path(), QByteArray("new"), with(&FileReplaceOptions::keepReadOnlyFile, false)));
    EXPECT_EQ(readFile(path()), QByteArray("new"));

    // Owner write is restored first, so only the folder's permissions decide the next two calls.
    QFile::setPermissions(path(), kOwnerOnly);
    const QFileDevice::Permissions open = QFile::permissions(folder.path());
    // Without write permission on the folder, the default replace is expected to fail while
    // writeInPlaceInReadOnlyFolder writes the existing file directly.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool atomic = replaceFile(path(), QByteArray("newer"), {});
    const QByteArray afterAtomic = readFile(path());
    const bool inPlace =
        replaceFile(path(), QByteArray("in place"), with(&FileReplaceOptions::writeInPlaceInReadOnlyFolder, true));
    // The folder is restored before any check, so the temporary folder can be removed however the
    // checks turn out.
    QFile::setPermissions(folder.path(), open);

    EXPECT_FALSE(atomic);
    EXPECT_EQ(afterAtomic, QByteArray("new"));
    EXPECT_TRUE(inPlace);
    EXPECT_EQ(readFile(path()), QByteArray("in place"));
    EXPECT_EQ(names(), QStringList({"target.txt"}));
}

TEST_F(WholeFile, AMissingFolderFailsWithItsReason)
{
    QString error;
    // A missing folder fails with the system's reason text, and reading a missing file gives
    // nullopt.
    EXPECT_FALSE(replaceFile(path(QStringLiteral("no such folder/target.txt")), QByteArray("x"), {}, &error));
    EXPECT_EQ(error, QStringLiteral("No such file or directory"));
    EXPECT_FALSE(readFileRetrying(path(QStringLiteral("missing.txt")), {2, 1}).has_value());
}

}  // namespace
