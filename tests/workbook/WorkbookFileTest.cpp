/*
 * Tests the workbook file format through TZAF_workbook. Files are CRLF lines: a version header,
 * then author, created date, editor and modified date, then the page count and current page, then
 * each page's column and row counts followed by its cells. SaveWorkbook writes version 1007, read
 * by OpenWorkbook; SaveWorkbook_O writes 1006, read by OpenWorkbook_O; and OpenWorkbook_O2 reads
 * 1005. Other tests cover failed opens with and without exceptions, short files, count parsing,
 * other line ends and byte-order marks, scrambling with a key, saves interrupted by injected write
 * faults, and the file time.
 */
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "util/DayDate.h"
#include "util/TextUtils.h"
#include "WorkbookTestSupport.h"
#include "workbook/WorkbookError.h"

#include "FailingWriteDevice.h"
#include "TestFiles.h"

namespace {

// Each line gets its own CRLF, the last one included.
QByteArray crlfLines(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

class WorkbookFile : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("Corvale.zwb")) const { return folder.filePath(name); }

    QTemporaryDir folder;
    // A locale using a decimal point is pinned, so the comma in saved dates is shown not to come
    // from the locale.
    ScopedLocaleFormats formats{pointLocaleFormats()};
};

// The nine lines are the header, four property lines, a page count of 1, current page 0, then 1
// column and 0 rows. Dates are written with ten decimals and a comma, so 40809.73030005787 becomes
// 40809,7303000579. After the save Modified() reads 0.
TEST_F(WorkbookFile, NewWorkbookOfOneColumnSavesNineLines)
{
    TZAF_workbook workbook;
    workbook.SetColumns(1);
    workbook.SetModified(40809.73030005787);
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    EXPECT_EQ(readFile(path()),
              crlfLines({"TZAFWORKBOOKHEADER1007", "bm9ib2R5", "39704,3815502778", "dW5rbm93bg", "40809,7303000579",
                         "1", "0", "1", "0"}));
    EXPECT_EQ(workbook.Document(), path());
    EXPECT_EQ(workbook.Modified(), 0.0);

    // A save with no change in between records that nothing changed.
    ASSERT_TRUE(workbook.SaveWorkbook(QString()));
    // Because Modified() was reset, the second save writes 0 as the modified value, right before
    // the page count.
    EXPECT_TRUE(readFile(path()).contains("\r\ndW5rbm93bg\r\n0\r\n1\r\n"));
}

TEST_F(WorkbookFile, CellsFollowColumnByColumn)
{
    TZAF_workbook workbook;
    workbook.SetColumns(2);
    fillRows(workbook, {{"A", "B"}});
    workbook.SetRows(2);  // an empty row: empty lines
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    const QList<QByteArray> lines = readFile(path()).split('\n');
    ASSERT_EQ(lines.size(), 14);  // 13 lines and what follows the last line end
    // From the eighth line: column count 2 and row count 2, then column 0's two cells and column
    // 1's two cells. The "\r" remains because the split is on "\n" only.
    EXPECT_EQ(lines.mid(7), QList<QByteArray>({"2\r", "2\r", "QQ\r", "\r", "Qg\r", "\r", ""}));
}

// Each page keeps its own column count and cells. Opening restores the page that was current at
// save, so page 1 is read before switching back to page 0. Accented texts and a tab inside a cell
// survive the round trip.
TEST_F(WorkbookFile, TwoPagesRoundTripWithTheirProperties)
{
    TZAF_workbook saved;
    saved.SetAuthor(QStringLiteral("\u00c5sa \u00d6berg"));
    saved.SetEditor(QStringLiteral("caf\u00e9 \u20ac 100%"));
    saved.SetColumns(2);
    fillRows(saved, {{"a", "b"}, {"", "d"}, {"e", ""}});
    saved.SetPages(2);
    saved.SetPage(1);
    saved.SetColumns(3);
    fillRows(saved, {{"x", "\u00e9t\u00e9", "line\ttab"}});
    saved.SetCreated(39704.38155027778);
    saved.SetModified(45000.5);
    ASSERT_TRUE(saved.SaveWorkbook(path()));

    TZAF_workbook opened;
    ASSERT_TRUE(opened.OpenWorkbook(path()));
    EXPECT_EQ(opened.Document(), path());
    EXPECT_EQ(opened.Pages(), 2);
    EXPECT_EQ(opened.Page(), 1);
    EXPECT_EQ(rowTexts(opened), QStringList({"x|\u00e9t\u00e9|line\ttab|"}));
    opened.SetPage(0);
    EXPECT_EQ(rowTexts(opened), QStringList({"a|b|", "|d|", "e||"}));
    EXPECT_EQ(opened.Author(), QStringLiteral("\u00c5sa \u00d6berg"));
    EXPECT_EQ(opened.Editor(), QStringLiteral("caf\u00e9 \u20ac 100%"));
    EXPECT_NEAR(opened.Created(), 39704.38155027778, 1e-9);
    // The file holds the time of the last change; the save reset it only afterwards.
    EXPECT_EQ(opened.Modified(), 45000.5);
    EXPECT_EQ(saved.Modified(), 0.0);
}

TEST_F(WorkbookFile, TextsOutsideTheCodePageComeBackReplaced)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"\u03a9mega", "\u00c5 \u00e9 \u20ac"}});
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    ASSERT_TRUE(workbook.OpenWorkbook(path()));
    // Characters outside the file's code page come back as "?", while those inside it are kept.
    EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("?mega"));
    EXPECT_EQ(workbook.GetCellAsString(1, 0), QStringLiteral("\u00c5 \u00e9 \u20ac"));
}

// Without a file name both savers return false. With exceptions allowed, only SaveWorkbook throws,
// and nothing is written to the folder.
TEST_F(WorkbookFile, SaveWithoutAnyFileName)
{
    TZAF_workbook workbook;
    EXPECT_FALSE(workbook.SaveWorkbook(QString()));
    EXPECT_FALSE(workbook.SaveWorkbook_O(QString()));
    workbook.SetAllowExceptions(true);
    try {
        workbook.SaveWorkbook(QString());
        ADD_FAILURE() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No filename defined."));
    }
    EXPECT_NO_THROW(workbook.SaveWorkbook_O(QString()));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(WorkbookFile, EachReaderTakesOnlyItsOwnVersion)
{
    TZAF_workbook saved;
    saved.SetColumns(2);
    fillRows(saved, {{"A", "B"}});
    saved.SetModified(45000.5);
    // Version 1006 writes its dates with a "." and uses a different page layout.
    ASSERT_TRUE(saved.SaveWorkbook_O(path()));
    EXPECT_EQ(readFile(path()),
              crlfLines({"TZAFWORKBOOKHEADER1006", "bm9ib2R5", "39704.3815502778", "dW5rbm93bg", "45000.5", "1", "0",
                         "0", "2", "1", "QQ", "0", "Qg", "0"}));

    TZAF_workbook opened;
    opened.SetAuthor(QStringLiteral("before"));
    // The wrong readers refuse without touching the workbook: the author and the empty document
    // name are unchanged.
    EXPECT_FALSE(opened.OpenWorkbook(path()));
    EXPECT_FALSE(opened.OpenWorkbook_O2(path()));
    EXPECT_EQ(opened.Author(), QStringLiteral("before"));
    EXPECT_EQ(opened.Document(), QString());
    ASSERT_TRUE(opened.OpenWorkbook_O(path()));
    EXPECT_EQ(rowTexts(opened), QStringList({"A|B|"}));
    EXPECT_EQ(opened.Document(), path());
    EXPECT_EQ(opened.Modified(), 45000.5);
}

// The 1005 reader takes lines by position, so the "x" lines are skipped and a created line that is
// not a number keeps the default. A changed index line is refused, and unlike 1007 a file cut
// short is refused too.
TEST_F(WorkbookFile, OldestVersionIsReadByLinePosition)
{
    const QByteArray oldest = crlfLines({"TZAFWORKBOOKHEADER1005",
                                         "bm9ib2R5",
                                         "not a date",
                                         "dW5rbm93bg",
                                         "40000.5",
                                         "1",
                                         "x",
                                         "x",
                                         "x",
                                         "0",
                                         "0",
                                         "2",
                                         "1",
                                         "",
                                         "QQ",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "Qg",
                                         "",
                                         "",
                                         ""});
    writeFile(path(), oldest);
    TZAF_workbook workbook;
    ASSERT_TRUE(workbook.OpenWorkbook_O2(path()));
    EXPECT_EQ(rowTexts(workbook), QStringList({"A|B|"}));
    EXPECT_EQ(workbook.Created(), 39704.38155027778);  // not a number: kept
    EXPECT_EQ(workbook.Modified(), 40000.5);

    QByteArray wrongIndex = oldest;
    wrongIndex.replace("x\r\n0\r\n0\r\n2", "x\r\n0\r\n1\r\n2");
    writeFile(path(), wrongIndex);
    EXPECT_FALSE(workbook.OpenWorkbook_O2(path()));
    writeFile(path(), oldest.left(oldest.size() - 4));  // cut inside the last cell
    EXPECT_FALSE(workbook.OpenWorkbook_O2(path()));
}

// A missing file and a header in the wrong case both return false and keep the cells and document
// name. With exceptions allowed, OpenWorkbook throws with the message spelled as the code spells
// it, while OpenWorkbook_O never throws.
TEST_F(WorkbookFile, FailedOpensChangeNothingAndRaiseOneMessage)
{
    writeFile(path(QStringLiteral("wrong.zwb")), crlfLines({"tzafworkbookheader1007", "", "1", "", "1", "1", "0"}));
    TZAF_workbook workbook;
    fillRows(workbook, {{"kept"}});
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    for (const QString& name : {QStringLiteral("missing.zwb"), QStringLiteral("wrong.zwb")}) {
        SCOPED_TRACE(name.toStdString());
        // Reset on each pass, since the previous pass left exceptions allowed.
        workbook.SetAllowExceptions(false);
        EXPECT_FALSE(workbook.OpenWorkbook(path(name)));
        EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("kept"));
        EXPECT_EQ(workbook.Document(), path());
        workbook.SetAllowExceptions(true);
        try {
            workbook.OpenWorkbook(path(name));
            ADD_FAILURE() << "no exception";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Exception occured."));
        }
        EXPECT_NO_THROW(workbook.OpenWorkbook_O(path(name)));
    }
}

// The 1007 reader without exceptions accepts a short file: missing page lines give empty pages,
// and cells cut off become empty cells. With exceptions allowed, the same cut file throws.
TEST_F(WorkbookFile, ShortFileOpensWithEmptyPages)
{
    const QByteArray cut = crlfLines({"TZAFWORKBOOKHEADER1007", "", "", "", "", "2", "1"});
    writeFile(path(), cut);
    TZAF_workbook workbook;
    ASSERT_TRUE(workbook.OpenWorkbook(path()));
    EXPECT_EQ(workbook.Pages(), 2);
    EXPECT_EQ(workbook.Page(), 1);
    EXPECT_EQ(workbook.Columns(), 0);
    EXPECT_EQ(workbook.Rows(), 0);
    EXPECT_EQ(workbook.Author(), QString());
    EXPECT_EQ(workbook.Created(), 39704.38155027778);  // empty is no number: kept

    // A file cut inside the cells fills the rest with empty cells.
    writeFile(path(), crlfLines({"TZAFWORKBOOKHEADER1007", "", "", "", "", "1", "0", "2", "2", "QQ"}));
    ASSERT_TRUE(workbook.OpenWorkbook(path()));
    EXPECT_EQ(rowTexts(workbook), QStringList({"A||", "||"}));

    TZAF_workbook strict;
    strict.SetAllowExceptions(true);
    EXPECT_THROW(strict.OpenWorkbook(path()), WorkbookError);
}

// A count reads its leading number, so "1x" is 1 and "many" is 0. Negative counts, and counts or
// pages larger than any file could hold (100000 x 100000 cells), refuse the open and leave Pages()
// at the new workbook's 1. The created line is empty, so the default date is kept in every case.
TEST_F(WorkbookFile, CountsAndDatesAsTheCurrentReaderReadsThem)
{
    struct Case {
        const char* name;
        QList<QByteArray> lines;
        bool opens;
        int pages;
        double created;
    };
    const double kept = 39704.38155027778;
    const std::vector<Case> cases = {
        {"a count with trailing text reads its leading number", {"1x", "0", "1", "0"}, true, 1, kept},
        {"text without a number reads as 0", {"many", "0"}, true, 0, kept},
        {"more than 511 pages", {"600", "0"}, true, 600, kept},
        {"a negative count", {"-1", "0"}, false, 1, kept},
        {"a negative row count", {"1", "0", "1", "-2"}, false, 1, kept},
        {"a count no file could back", {"2000000000", "0"}, false, 1, kept},
        {"a page no file could back", {"1", "0", "100000", "100000"}, false, 1, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), crlfLines(QList<QByteArray>({"TZAFWORKBOOKHEADER1007", "", "", "", ""}) + c.lines));
        TZAF_workbook workbook;
        EXPECT_EQ(workbook.OpenWorkbook(path()), c.opens);
        EXPECT_EQ(workbook.Pages(), c.pages);
        EXPECT_EQ(workbook.Created(), c.created);
    }

    // Dates always use ",": a "." is not read, in any locale.
    writeFile(path(), crlfLines({"TZAFWORKBOOKHEADER1007", "", "40809.73", "", "40809,73", "1", "0", "1", "0"}));
    for (const LocaleFormats& locale : {pointLocaleFormats(), commaLocaleFormats()}) {
        ScopedLocaleFormats pinned(locale);
        TZAF_workbook workbook;
        ASSERT_TRUE(workbook.OpenWorkbook(path()));
        EXPECT_EQ(workbook.Created(), kept);
        EXPECT_EQ(workbook.Modified(), 40809.73);
    }
}

// LF, bare CR with no final line end, and UTF-8, UTF-16 little-endian and big-endian byte-order
// marks must all read the same author, date and cells.
TEST_F(WorkbookFile, OtherLineEndsAndByteOrderMarks)
{
    const QList<QByteArray> lines = {
        "TZAFWORKBOOKHEADER1007", "bm9ib2R5", "1,5", "", "", "1", "0", "1", "2", "QQ", "xQ"};
    const QByteArray lf = lines.join('\n');
    QByteArray utf16("\xFF\xFE");
    QByteArray utf16BigEndian("\xFE\xFF");
    // Each byte is widened to two, with the zero after it for little-endian and before it for
    // big-endian; this works because every byte of these lines is ASCII.
    for (char c : lines.join("\r\n") + "\r\n") {
        utf16 += c;
        utf16 += '\0';
        utf16BigEndian += '\0';
        utf16BigEndian += c;
    }
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"LF", lf + "\n"},
        {"CR", lines.join('\r')},
        {"UTF-8 mark", "\xEF\xBB\xBF" + lf},
        {"UTF-16 mark", utf16},
        {"UTF-16 big-endian mark", utf16BigEndian},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        writeFile(path(), bytes);
        TZAF_workbook workbook;
        ASSERT_TRUE(workbook.OpenWorkbook(path()));
        EXPECT_EQ(workbook.Author(), QStringLiteral("nobody"));
        EXPECT_EQ(workbook.Created(), 1.5);
        EXPECT_EQ(columnTexts(workbook, 0), QStringList({"A", "\u00c5"}));
    }
}

TEST_F(WorkbookFile, ScrambledFilesRoundTripWithTheirKey)
{
    TZAF_workbook saved;
    QList<QStringList> rows;
    for (int row = 0; row < 200; ++row) {
        rows.append({QStringLiteral("Person %1").arg(row), QStringLiteral("040 %1").arg(row * 7)});
    }
    fillRows(saved, rows);
    saved.SetModified(45000.5);
    ASSERT_TRUE(saved.SaveWorkbook(path(QStringLiteral("plain.zwb")), 0));
    // The first save reset Modified(), so it is set again to make the plain and scrambled files
    // hold the same text.
    saved.SetModified(45000.5);
    ASSERT_TRUE(saved.SaveWorkbook(path(), 4711));
    const QByteArray plain = readFile(path(QStringLiteral("plain.zwb")));
    const QByteArray scrambled = readFile(path());
    EXPECT_TRUE(plain.startsWith("TZAFWORKBOOKHEADER1007\r\n"));
    // The scrambled file must unscramble to exactly the plain file.
    EXPECT_EQ(UnscrambleBytes(scrambled, 12, 45, 4711), plain);
    // The raw bytes include line ends and zeros; the reader must not split before unscrambling.
    EXPECT_TRUE(scrambled.contains('\n'));
    EXPECT_TRUE(scrambled.contains('\r'));
    EXPECT_TRUE(scrambled.contains('\0'));

    TZAF_workbook opened;
    // Key 0 and a key one off both fail; only the saving key opens the file. The 1006 pair also
    // works with a negative key.
    EXPECT_FALSE(opened.OpenWorkbook(path(), 0));
    EXPECT_FALSE(opened.OpenWorkbook(path(), 4712));
    ASSERT_TRUE(opened.OpenWorkbook(path(), 4711));
    EXPECT_EQ(rowTexts(opened), rowTexts(saved));
    ASSERT_TRUE(opened.SaveWorkbook_O(path(), -3));
    ASSERT_TRUE(opened.OpenWorkbook_O(path(), -3));
    EXPECT_EQ(rowTexts(opened), rowTexts(saved));
}

// The retries ride out a seam that fails 3 attempts but not one that fails 10. Whether the fault
// comes before any byte, after 30 bytes or after a whole file's length, the old file stays byte
// for byte, no other file is left in the folder, and Modified() keeps its value. Saving into a
// missing folder fails and keeps the document name.
TEST_F(WorkbookFile, FailedSaveLeavesThePreviousFileWhole)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"old content"}});
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    const QByteArray before = readFile(path());
    workbook.SetCellValue(0, 0, QStringLiteral("new content that is longer than the old one"));
    workbook.SetModified(45000.0);

    for (const qint64 afterBytes : {qint64(0), qint64(30), qint64(before.size())}) {
        SCOPED_TRACE(afterBytes);
        workbook.SetSaveSeam(failFirstAttempts(10, afterBytes));
        EXPECT_FALSE(workbook.SaveWorkbook(QString()));
        EXPECT_EQ(readFile(path()), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Corvale.zwb"}));
        EXPECT_EQ(workbook.Modified(), 45000.0);
    }

    // A fault that passes before the attempts run out is ridden out by the retries.
    workbook.SetSaveSeam(failFirstAttempts(3, 10));
    EXPECT_TRUE(workbook.SaveWorkbook(QString()));
    workbook.SetSaveSeam({});
    TZAF_workbook opened;
    ASSERT_TRUE(opened.OpenWorkbook(path()));
    EXPECT_EQ(opened.GetCellAsString(0, 0), QStringLiteral("new content that is longer than the old one"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Corvale.zwb"}));

    EXPECT_FALSE(workbook.SaveWorkbook(folder.filePath(QStringLiteral("no such folder/Corvale.zwb"))));
    EXPECT_EQ(workbook.Document(), path());
}

TEST_F(WorkbookFile, FileModifiedGivesTheLastWriteTime)
{
    TZAF_workbook workbook;
    // A missing file gives 0.
    EXPECT_EQ(workbook.FileModified(path()), 0.0);
    ASSERT_TRUE(workbook.SaveWorkbook(path()));
    const double written = workbook.FileModified(path());
    // The tolerance is one minute expressed in days, 60 / 86400.
    EXPECT_NEAR(written, Now(), 60.0 / 86400.0);
    const qint64 milliseconds = dateTimeFromDayNumber(written).time().msecsSinceStartOfDay();
    // The time is a multiple of 2000 ms, so the file time has two-second steps.
    EXPECT_EQ(milliseconds % 2000, 0);
}

}  // namespace
