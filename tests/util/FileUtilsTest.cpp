/*
 * Checks the free file helpers: existence tests, extension replacement, the per-application data
 * folder, last-write time lookup with wildcards, and retrying line load and save. Tests work in
 * QTemporaryDir folders and prepare or inspect files with the shared writeFile and readFile
 * helpers. DataHome points XDG_DATA_HOME at a temporary folder for the data-folder tests. Two
 * tests use a second thread to change the path while LoadLinesRetrying is retrying.
 */
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

#include <fcntl.h>
#include <stdio.h>

#include "util/DayDate.h"

#include "TestFiles.h"

namespace {

// Sets XDG_DATA_HOME for its lifetime and puts back the value read at construction, so a test's
// folder does not leak into later tests.
class DataHome {
public:
    explicit DataHome(const QString& path) : fOld(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toLocal8Bit());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", fOld); }

private:
    QByteArray fOld;
};

TEST(FileUtils, ExistingFileMeansAFileOrALinkToOne)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QFile::link(dir.filePath("file"), dir.filePath("link")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("folderlink")));
    // Only regular files and links that resolve to one count; a folder, a link to a folder, a
    // dangling link and a name with a trailing slash do not, matching QFileInfo::isFile in each
    // case.
    const std::pair<const char*, bool> cases[] = {
        {"file", true},        {"link", true},     {"folder", false}, {"dangling", false},
        {"folderlink", false}, {"missing", false}, {"file/", false},
    };
    for (const auto& [name, exists] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsExistingFile(dir.filePath(name)), exists);
        EXPECT_EQ(IsExistingFile(dir.filePath(name)), QFileInfo(dir.filePath(name)).isFile());
    }
    EXPECT_FALSE(IsExistingFile(QString()));
}

}  // namespace

TEST(ChangeExtension, ReplacesOnlyTheExtensionOfTheFileName)
{
    struct Case {
        const char* fileName;
        const char* extension;
        const char* expected;
    };
    // Only the last dot of the name part counts, so "report.old.txt" keeps ".old". The extension
    // may come with or without its dot; an empty one removes the old extension, and a name without
    // one simply gains it.
    const Case cases[] = {
        {"report.old.txt", "csv", "report.old.csv"},
        {"notes", ".txt", "notes.txt"},
        {"photo.jpg", "", "photo"},
        {"archive", "zip", "archive.zip"},
        {"/home/u/.config/notes", "txt", "/home/u/.config/notes.txt"},  // a dot in a folder is no extension
        {"a.b/c.d", "", "a.b/c"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeExtension(c.fileName, c.extension), QString(c.expected)) << c.fileName << " + " << c.extension;
    }
}

TEST(AppDataFolder, JoinsTheDataFolderTheSubFolderAndTheApplicationName)
{
    QTemporaryDir root;
    const QString data = root.path() + "/data";
    DataHome home(data);

    // With the third argument true the result is XDG_DATA_HOME joined with the sub-folder text as
    // given, a trailing slash included, and the name; false uses /var/lib instead. With the fourth
    // argument false nothing is created.
    EXPECT_EQ(AppDataFolder("Corvale", "", true, false), data + "/Corvale");
    EXPECT_EQ(AppDataFolder("", "", true, false), data);
    EXPECT_EQ(AppDataFolder("", "Shared/", true, false), data + "/Shared/");
    EXPECT_EQ(AppDataFolder("Corvale", "", false, false), QStringLiteral("/var/lib/Corvale"));
    EXPECT_FALSE(QFileInfo::exists(data));

    // A path given as the name is reduced to its base name without folder and extension, and the
    // fourth argument true creates the folder.
    const QString created = AppDataFolder("/opt/corvale/corvale-server.bin", "Tidewell", true, true);
    EXPECT_EQ(created, data + "/Tidewell/corvale-server");
    EXPECT_TRUE(QFileInfo(created).isDir());
}

TEST(AppDataFolder, AFolderThatCannotBeCreatedRaises)
{
    QTemporaryDir root;
    // A plain file sitting at the data path makes the folder impossible to create, which raises
    // FolderCreateError instead of returning a path.
    writeFile(root.path() + "/data", "a file where the folder should be");
    DataHome home(root.path() + "/data");
    EXPECT_THROW(AppDataFolder("Corvale", "", true, true), FolderCreateError);
}

TEST(FileTimeOf, GivesTheLastWriteTimeInEvenSecondsOrZero)
{
    QTemporaryDir root;
    const QString path = root.path() + "/Corvale.zwb";
    writeFile(path, "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 31, 700)), QFileDevice::FileModificationTime));
    file.close();
    // The write time 10:20:31.700 comes back as 10:20:30: the time is cut to even seconds and
    // given in the day-number form of dayNumberFromDateTime.
    const double expected = dayNumberFromDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));

    EXPECT_EQ(FileTimeOf(path), expected);
    // The name may hold * and ? wildcards matched in its folder; a missing file, no match or an
    // empty path gives 0.0 rather than failing.
    EXPECT_EQ(FileTimeOf(root.path() + "/*.zwb"), expected);
    EXPECT_EQ(FileTimeOf(root.path() + "/Corvale.zw?"), expected);
    EXPECT_GT(FileTimeOf(root.path()), 0.0);  // folders match too
    EXPECT_EQ(FileTimeOf(root.path() + "/missing.zwb"), 0.0);
    EXPECT_EQ(FileTimeOf(root.path() + "/*.csv"), 0.0);
    EXPECT_EQ(FileTimeOf(QString()), 0.0);
}

TEST(LoadLinesRetrying, ReadsEveryLineEndAndEncoding)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // Files without a mark are read as Windows-1252, while a UTF-8 or UTF-16 byte-order mark
    // selects that encoding and is dropped. CR LF, LF and a lone CR all end a line, a final line
    // end adds no empty line, and empty lines in between are kept.
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"LF and CR alone", "one\ntwo\rthree", {"one", "two", "three"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"empty file", "", {}},
        {"Windows-1252", "K\xe4py \x80\r\n", {"K\u00e4py \u20ac"}},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "K\xC3\xA4py\r\n",
         {"K\u00e4py"}},
        {"UTF-16 mark", QByteArray("\xFF\xFEK\0\xE4\0\r\0\n\0", 10), {"K\u00e4"}},
    };
    QTemporaryDir root;
    for (const Case& c : cases) {
        const QString path = root.path() + "/lines.txt";
        writeFile(path, c.bytes);
        // Starts non-empty to show that the output list is replaced, not appended to.
        QStringList lines{"stale"};
        EXPECT_TRUE(LoadLinesRetrying(path, lines, false, 0)) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(LoadLinesRetrying, FailsForMissingOrUnreadableFiles)
{
    QTemporaryDir root;
    QStringList lines;
    EXPECT_FALSE(LoadLinesRetrying(root.path() + "/missing", lines, true, -1));  // no waiting for nothing
    const QString unreadable = root.path() + "/folder";
    ASSERT_TRUE(QDir().mkpath(unreadable));
    // A folder at the path can never be read as a file, so the call fails both without retrying
    // and when retrying with a limit of 100.
    EXPECT_FALSE(LoadLinesRetrying(unreadable, lines, false, 0));
    EXPECT_FALSE(LoadLinesRetrying(unreadable, lines, true, 100));
}

TEST(LoadLinesRetrying, WaitsUntilTheFileCanBeRead)
{
    QTemporaryDir root;
    const QString path = root.path() + "/Corvale.zwb";
    ASSERT_TRUE(QDir().mkpath(path));  // unreadable as a file until it is replaced
    const QString ready = root.path() + "/ready";
    writeFile(ready, "ready\r\n");
    // After the exchange the folder sits under the name "ready" and is removed with the temporary
    // folder.
    std::thread replacer([&] {
        QThread::msleep(700);  // after the first series of attempts has failed
        // Swapped in one step, so the file never looks missing.
        renameat2(AT_FDCWD, QFile::encodeName(ready).constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                  RENAME_EXCHANGE);
    });
    QStringList lines;
    // The 30000 limit leaves ample room for the 700 ms delay, so success shows the call kept
    // retrying while the path was still a folder.
    const bool loaded = LoadLinesRetrying(path, lines, true, 30000);
    replacer.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(lines, QStringList{"ready"});
}

TEST(LoadLinesRetrying, StopsWaitingWhenTheFileDisappears)
{
    QTemporaryDir root;
    const QString path = root.path() + "/Corvale.zwb";
    ASSERT_TRUE(QDir().mkpath(path));
    std::thread remover([&] {
        QThread::msleep(200);
        QDir(path).removeRecursively();
    });
    QStringList lines;
    // Only the other thread's removal of the folder ends the wait: a path that disappears while
    // retrying makes the call return false.
    EXPECT_FALSE(LoadLinesRetrying(path, lines, true, -1));
    remover.join();
}

TEST(SaveLinesRetrying, WritesWindows1252LinesEachEndedByCrLf)
{
    QTemporaryDir root;
    const QString path = root.path() + "/Corvale.zwb";
    writeFile(path, "a much longer older content\r\nthat must not survive\r\n");

    // Each line, the last included, ends with CR LF; a character outside Windows-1252 becomes "?",
    // and the longer old contents are fully replaced.
    ASSERT_TRUE(SaveLinesRetrying(path, {"K\u00e4py \u20ac", "", "\u4e2d"}));

    EXPECT_EQ(readFile(path), QByteArray("K\xe4py \x80\r\n\r\n?\r\n"));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList{"Corvale.zwb"});  // no temporary left
    // An empty list saves a file with no bytes at all, not a lone line end.
    ASSERT_TRUE(SaveLinesRetrying(path, {}));
    EXPECT_EQ(readFile(path), QByteArray());
}

TEST(SaveLinesRetrying, FailsWhenTheFolderIsMissing)
{
    QTemporaryDir root;
    // The missing folders are not created; the save returns false instead.
    EXPECT_FALSE(SaveLinesRetrying(root.path() + "/no/such/folder/file.txt", {"x"}));
}
