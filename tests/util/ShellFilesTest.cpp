/*
 * Tests the shell file helpers: reading the version of an executable, the temporary and special
 * folders, deleting to the Trash or for good, and moving files. The ShellFilesTest fixture builds
 * a temporary root with home, data and work folders and points HOME and XDG_DATA_HOME at them, so
 * folder lookups and Trash contents stay inside the test. Trashed files are expected under the
 * data folder, in Trash/files, with a matching .trashinfo in Trash/info. The fixture members
 * depend on declaration order: the root comes first, the paths are derived from it, and the
 * environment is set from those paths.
 */
#include "util/ShellFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "util/BuildVersion.h"
#include "util/FileMove.h"

#include "ScopedEnvironment.h"
#include "TestFiles.h"

namespace {

// A temporary home with its own data folder, so the Trash is the test's own.
class ShellFilesTest : public ::testing::Test {
protected:
    // Declared first, because the path and environment members below are initialised from it in
    // declaration order.
    QTemporaryDir fRoot;
    QString fHome = fRoot.path() + "/home";
    QString fDataHome = fRoot.path() + "/data";
    QString fWork = fRoot.path() + "/work";
    ScopedEnvironment fHomeEnv{"HOME", fHome.toLocal8Bit()};
    ScopedEnvironment fDataEnv{"XDG_DATA_HOME", fDataHome.toLocal8Bit()};

    void SetUp() override
    {
        // The data folder is left uncreated on purpose, so a test can check whether a delete
        // created the Trash.
        ASSERT_TRUE(fRoot.isValid());
        ASSERT_TRUE(QDir().mkpath(fHome));
        ASSERT_TRUE(QDir().mkpath(fWork));
    }

    QString trashFile(const QString& name) const { return fDataHome + "/Trash/files/" + name; }
    // Each trashed name has an info file of the same name plus ".trashinfo".
    QString trashInfo(const QString& name) const { return fDataHome + "/Trash/info/" + name + ".trashinfo"; }
};

}  // namespace

TEST(GetFileVersion, RunningExecutableGivesTheBuildNumbers)
{
    int major = -1, minor = -1, release = -1, build = -1;
    // The canonical path of /proc/self/exe is the running test binary, whose numbers must match
    // BuildVersion::current().
    ASSERT_TRUE(GetFileVersion(QFileInfo("/proc/self/exe").canonicalFilePath(), major, minor, release, build));
    const BuildVersion expected = BuildVersion::current();
    EXPECT_EQ(major, expected.major);
    EXPECT_EQ(minor, expected.minor);
    EXPECT_EQ(release, expected.release);
    EXPECT_EQ(build, expected.build);
}

TEST(GetFileVersion, OtherOrMissingFilesLeaveTheValuesUntouched)
{
    QTemporaryDir dir;
    const QString other = dir.path() + "/other";
    writeFile(other, "x");
    // Three failing inputs: a file with no version, a missing path and an empty name. In each case
    // all four values must stay 7, so their sum stays 28.
    for (const QString& name : {other, dir.path() + "/missing", QString()}) {
        int major = 7, minor = 7, release = 7, build = 7;
        EXPECT_FALSE(GetFileVersion(name, major, minor, release, build)) << name.toStdString();
        EXPECT_EQ(major + minor + release + build, 28) << name.toStdString();
    }
}

TEST(GetTempFolder, IsTheTemporaryPathWithOneTrailingSlash)
{
    // TMPDIR already ends in '/', and the result must still carry only one.
    ScopedEnvironment tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(GetTempFolder(), QStringLiteral("/var/tmp/"));
}

TEST_F(ShellFilesTest, SpecialFoldersFollowTheEnvironment)
{
    // A trailing slash on XDG_DATA_HOME is dropped, and a relative or empty value falls back to
    // HOME/.local/share. Documents falls back to home until the folder exists, and unknown ids
    // such as 0 and 36 give an empty string.
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderUserData), fDataHome);
    {
        ScopedEnvironment slash("XDG_DATA_HOME", (fDataHome + "/").toLocal8Bit());
        EXPECT_EQ(GetSpecialFolder(kSpecialFolderUserData), fDataHome);
    }
    {
        ScopedEnvironment relative("XDG_DATA_HOME", "relative/share");
        EXPECT_EQ(GetSpecialFolder(kSpecialFolderUserData), fHome + "/.local/share");
    }
    {
        ScopedEnvironment empty("XDG_DATA_HOME", "");
        EXPECT_EQ(GetSpecialFolder(kSpecialFolderUserData), fHome + "/.local/share");
    }
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), fHome);  // no Documents folder yet
    ASSERT_TRUE(QDir().mkpath(fHome + "/Documents"));
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderDocuments), fHome + "/Documents");
    EXPECT_EQ(GetSpecialFolder(kSpecialFolderCommonData), QStringLiteral("/var/lib"));
    EXPECT_EQ(GetSpecialFolder(0), QString());
    EXPECT_EQ(GetSpecialFolder(36), QString());
}

TEST_F(ShellFilesTest, DeleteWithUndoPutsTheFileAndItsInfoInTheTrash)
{
    // The blanks and '%' in the name check the percent-encoding of the Path line: a blank becomes
    // %20 and '%' becomes %25.
    const QString original = fWork + "/change notes 100%.txt";
    writeFile(original, "notes");

    ASSERT_TRUE(ShellDeleteFile(original, false, false, true));

    EXPECT_FALSE(QFileInfo::exists(original));
    EXPECT_EQ(readFile(trashFile("change notes 100%.txt")), QByteArray("notes"));
    const QString info = QString::fromUtf8(readFile(trashInfo("change notes 100%.txt")));
    const QString encodedPath = QString::fromUtf8(QFile::encodeName(fWork)) + "/change%20notes%20100%25.txt";
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + encodedPath + "\n")) << info.toStdString();
    // DeletionDate must be the last line, in the form YYYY-MM-DDThh:mm:ss.
    EXPECT_TRUE(
        QRegularExpression("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$").match(info).hasMatch())
        << info.toStdString();
}

TEST_F(ShellFilesTest, DeletedFilesOfTheSameNameGetNumberedTrashNames)
{
    // Each delete removes the work file, so writeFile recreates it under the same name and forces
    // a clash in the Trash.
    const QString original = fWork + "/notes.txt";
    const QByteArray contents[] = {"first", "second", "third"};
    for (const QByteArray& content : contents) {
        writeFile(original, content);
        ASSERT_TRUE(ShellDeleteFile(original, false, false, true));
    }
    writeFile(fWork + "/README", "plain");
    ASSERT_TRUE(ShellDeleteFile(fWork + "/README", false, false, true));
    writeFile(fWork + "/README", "plain again");
    ASSERT_TRUE(ShellDeleteFile(fWork + "/README", false, false, true));

    EXPECT_EQ(readFile(trashFile("notes.txt")), QByteArray("first"));
    EXPECT_EQ(readFile(trashFile("notes.2.txt")), QByteArray("second"));
    EXPECT_EQ(readFile(trashFile("notes.3.txt")), QByteArray("third"));
    EXPECT_TRUE(QFileInfo::exists(trashInfo("notes.3.txt")));
    // The number goes before the extension ("notes.2.txt"), or at the end when there is no
    // extension ("README.2"); the first copy keeps the bare name.
    EXPECT_EQ(readFile(trashFile("README.2")), QByteArray("plain again"));
}

TEST_F(ShellFilesTest, DeleteWithoutUndoRemovesForGood)
{
    const QString original = fWork + "/photo.jpg";
    writeFile(original, "jpeg");
    const QString dangling = fWork + "/dangling";
    // A dangling link checks that deleting removes the link itself, even though its target does
    // not exist.
    ASSERT_TRUE(QFile::link(fWork + "/nowhere", dangling));

    EXPECT_TRUE(ShellDeleteFile(original, false, false, false));
    EXPECT_TRUE(ShellDeleteFile(dangling, false, false, false));

    EXPECT_FALSE(QFileInfo::exists(original));
    // isSymLink is used because exists() follows the link and would be false for a dangling one
    // anyway.
    EXPECT_FALSE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(fDataHome + "/Trash/files/photo.jpg"));
}

TEST_F(ShellFilesTest, DeletingAMissingFileFailsAndCreatesNoTrash)
{
    // A missing file fails in both modes, and so does an empty path; none of these attempts may
    // create the Trash folder.
    for (const bool allowUndo : {true, false}) {
        EXPECT_FALSE(ShellDeleteFile(fWork + "/missing.txt", false, false, allowUndo));
    }
    EXPECT_FALSE(ShellDeleteFile(QString(), false, false, true));
    EXPECT_FALSE(QFileInfo::exists(fDataHome + "/Trash"));
}

TEST_F(ShellFilesTest, MoveReplacesTheTargetOrFillsAFolder)
{
    struct Case {
        const char* name;
        bool targetExists;
        bool targetIsFolder;
    };
    // The cases cover a missing target, an existing file that is replaced, and a folder given as
    // the target, into which the file moves under its own name.
    const Case cases[] = {
        {"new target", false, false},
        {"replaces an existing file", true, false},
        {"into an existing folder", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = fWork + "/Corvale.zwb";
        writeFile(from, "data file");
        const QString folder = fWork + "/target";
        // The folder is rebuilt for each case, so a file left by the previous case cannot satisfy
        // the next one.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QString to = folder + "/Corvale.zwb";
        if (c.targetExists) {
            // The old contents are longer than the new, so a replace that kept the old length
            // would show up as extra bytes.
            writeFile(to, "older, longer contents");
        }
        const QString moveTo = c.targetIsFolder ? folder : to;

        EXPECT_TRUE(ShellMoveFile(from, moveTo, false, false, false));

        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(readFile(to), QByteArray("data file"));
    }
}

TEST_F(ShellFilesTest, MoveFailsWithoutASourceOrATargetFolder)
{
    writeFile(fWork + "/a", "a");
    EXPECT_FALSE(ShellMoveFile(fWork + "/missing", fWork + "/b", false, false, false));
    EXPECT_FALSE(ShellMoveFile(fWork + "/a", fWork + "/no/such/folder/b", false, false, false));
    // Moving a file onto itself must fail and leave its contents intact.
    EXPECT_FALSE(ShellMoveFile(fWork + "/a", fWork + "/a", false, false, false));
    EXPECT_EQ(readFile(fWork + "/a"), QByteArray("a"));
}

TEST_F(ShellFilesTest, MoveAcrossFileSystemsCopiesAndRemovesTheOriginal)
{
    // /dev/shm is used to find a second file system; the test is skipped when it can't be created
    // or has the same st_dev as the work folder.
    QTemporaryDir memory("/dev/shm/corvale-move-XXXXXX");
    struct stat here, there;
    if (!memory.isValid() || stat(QFile::encodeName(fWork).constData(), &here) != 0
        || stat(QFile::encodeName(memory.path()).constData(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system to move across";
    }
    const QString from = memory.path() + "/installer.bin";
    // 3 << 20 is 3 MiB of 'x'.
    writeFile(from, QByteArray(3 << 20, 'x'));
    // Setting the owner execute bit lets the check below see that permissions survive the copy.
    QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString to = fWork + "/installer.bin";
    writeFile(to, "old");

    ASSERT_TRUE(moveFileReplacing(from, to));

    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readFile(to), QByteArray(3 << 20, 'x'));
    EXPECT_TRUE(QFileInfo(to).isExecutable());
    // Only the target may remain in the work folder; a temporary copy left beside it would fail
    // this check.
    EXPECT_EQ(QDir(fWork).entryList(QDir::Files), QStringList{"installer.bin"});  // no leftovers
}
