/*
 * Checks the workbook's own state: defaults, page, column and row counts, cell conversions, the
 * cell cursor, clearing, and which calls mark it modified or raise its change count. Most cases
 * compare results in both modes: first with exceptions off, where a refused call returns false and
 * changes nothing, then after SetAllowExceptions(true), where it throws WorkbookError with a fixed
 * message. After a throw, completesOnOtherThread confirms that another thread can still finish an
 * operation, so no lock was left held. Modified is set to the 1.0 sentinel before an action so
 * that any change to it is visible, and ChangeCount is read before and after.
 */
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QTemporaryDir>

#include "util/DayDate.h"
#include "WorkbookTestSupport.h"
#include "workbook/WorkbookError.h"

namespace {

// The exact Created value a new workbook reports, compared with ==.
constexpr double kStoredCreated = 39704.38155027778;

TEST(WorkbookModel, NewWorkbookIsWhatTheOwningWindowLeaves)
{
    // Taken before construction so that Modified can be bounded on both sides.
    const double before = Now();
    TZAF_workbook workbook;
    EXPECT_EQ(workbook.Pages(), 1);
    EXPECT_EQ(workbook.Page(), 0);
    EXPECT_EQ(workbook.Columns(), 10);
    EXPECT_EQ(workbook.Rows(), 0);
    EXPECT_EQ(workbook.Author(), QStringLiteral("nobody"));
    EXPECT_EQ(workbook.Editor(), QStringLiteral("unknown"));
    EXPECT_EQ(workbook.Document(), QString());
    EXPECT_EQ(workbook.Priority(), TWB_text);
    EXPECT_FALSE(workbook.AllowExceptions());
    // Created is this fixed value and does not depend on when the workbook was built, unlike
    // Modified below.
    EXPECT_EQ(workbook.Created(), kStoredCreated);
    // Setting the columns to 10 marked the workbook as changed at start-up.
    EXPECT_GE(workbook.Modified(), before);
    EXPECT_LE(workbook.Modified(), Now());
    EXPECT_TRUE(workbook.Version().contains(QStringLiteral("1.34")));
    EXPECT_EQ(workbook.Row(), 0);
    EXPECT_EQ(workbook.Col(), 0);
}

TEST(WorkbookModel, DocumentAndVersionIgnoreWrites)
{
    TZAF_workbook workbook;
    const QString version = workbook.Version();
    workbook.SetDocument(QStringLiteral("elsewhere.zwb"));
    workbook.SetVersion(QStringLiteral("9.99"));
    EXPECT_EQ(workbook.Document(), QString());
    EXPECT_EQ(workbook.Version(), version);
}

// A refused dimension change: setup prepares the page, action must return false, and message is
// what the same action throws once exceptions are allowed.
struct DimensionFailure {
    const char* name;
    std::function<void(TZAF_workbook&)> setup;
    std::function<bool(TZAF_workbook&)> action;
    const char* message;
};

TEST(WorkbookModel, RefusedDimensionChangesLeaveThePageAndRaiseWhenAsked)
{
    const auto threeRows = [](TZAF_workbook& w) { w.SetRows(3); };
    const auto noColumns = [](TZAF_workbook& w) {
        w.SetRows(3);
        w.SetColumns(0);
    };
    // Setting rows or columns to their current count counts as a failure. So do negative counts
    // and rows on a page with no columns. A page count of 512 is refused, while 511 succeeds in
    // the next test. Repeating the current page count and setting columns with no current page are
    // refused too.
    const std::vector<DimensionFailure> cases = {
        {"rows to their own count", threeRows, [](TZAF_workbook& w) { return w.SetRows(3); }, "Index out of bounds."},
        {"columns to their own count", threeRows, [](TZAF_workbook& w) { return w.SetColumns(10); },
         "Index out of bounds."},
        {"negative columns", threeRows, [](TZAF_workbook& w) { return w.SetColumns(-1); }, "Index out of bounds."},
        {"negative rows", threeRows, [](TZAF_workbook& w) { return w.SetRows(-1); }, "Index out of bounds."},
        {"rows on a page without columns", noColumns, [](TZAF_workbook& w) { return w.SetRows(5); },
         "Index out of bounds."},
        {"512 pages", threeRows, [](TZAF_workbook& w) { return w.SetPages(512); }, "Page out of bounds."},
        {"the same page count", threeRows, [](TZAF_workbook& w) { return w.SetPages(1); }, "Page out of bounds."},
        {"columns without a current page", [](TZAF_workbook& w) { w.SetPages(0); },
         [](TZAF_workbook& w) { return w.SetColumns(2); }, "Index out of bounds."},
    };
    for (const DimensionFailure& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        c.setup(workbook);
        // Dimensions are recorded after setup so the refused action can be shown to leave all
        // three unchanged.
        const int pages = workbook.Pages();
        const int columns = workbook.Columns();
        const int rows = workbook.Rows();
        EXPECT_FALSE(c.action(workbook));
        EXPECT_EQ(workbook.Pages(), pages);
        EXPECT_EQ(workbook.Columns(), columns);
        EXPECT_EQ(workbook.Rows(), rows);

        // The same action again, now expected to throw.
        workbook.SetAllowExceptions(true);
        try {
            c.action(workbook);
            ADD_FAILURE() << "no exception";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
        // Even a thrown refusal leaves the row count alone.
        EXPECT_EQ(workbook.Rows(), rows);
    }
}

TEST(WorkbookModel, PageCountBoundsAndCurrentPage)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"kept"}});
    // Adding pages keeps the cells of page 0.
    ASSERT_TRUE(workbook.SetPages(3));
    EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("kept"));
    workbook.SetPage(2);
    EXPECT_EQ(workbook.Page(), 2);
    // Added pages start with 0 columns and 0 rows, unlike the ten columns of the first page.
    EXPECT_EQ(workbook.Columns(), 0);
    EXPECT_EQ(workbook.Rows(), 0);
    workbook.SetPage(3);  // not a page: ignored
    EXPECT_EQ(workbook.Page(), 2);
    workbook.SetAllowExceptions(true);
    // A negative page index is ignored silently, even with exceptions on.
    EXPECT_NO_THROW(workbook.SetPage(-1));
    EXPECT_EQ(workbook.Page(), 2);
    workbook.SetAllowExceptions(false);

    EXPECT_TRUE(workbook.SetPages(511));
    EXPECT_EQ(workbook.Pages(), 511);
    // Shrinking to two pages removes page 2, so the current page moves to the last remaining page,
    // 1.
    EXPECT_TRUE(workbook.SetPages(2));  // the current page 2 is gone
    EXPECT_EQ(workbook.Page(), 1);

    // A negative page count leaves no pages; Page, Columns and Rows then report -1, and cell
    // writes fail.
    EXPECT_TRUE(workbook.SetPages(-3));
    EXPECT_EQ(workbook.Pages(), 0);
    EXPECT_EQ(workbook.Page(), -1);
    EXPECT_EQ(workbook.Columns(), -1);
    EXPECT_EQ(workbook.Rows(), -1);
    EXPECT_FALSE(workbook.SetCellValue(0, 0, QStringLiteral("x")));

    // The one recreated page becomes current and has no columns.
    EXPECT_TRUE(workbook.SetPages(1));
    EXPECT_EQ(workbook.Page(), 0);
    EXPECT_EQ(workbook.Columns(), 0);
}

TEST(WorkbookModel, ColumnsShrinkAndGrowKeepingTheirCells)
{
    TZAF_workbook workbook;
    workbook.SetRows(2);
    for (int column = 0; column < 10; ++column) {
        workbook.SetCellValue(column, 1, QString::number(column));
    }
    ASSERT_TRUE(workbook.SetColumns(3));
    ASSERT_TRUE(workbook.SetColumns(10));
    // The first three cells survived the shrink and the seven restored columns are empty; each of
    // the ten cells is followed by a comma.
    EXPECT_EQ(workbook.RowAsString(1, QStringLiteral(",")), QStringLiteral("0,1,2,,,,,,,,"));

    // A page that lost all its columns keeps its row count for the columns that come back.
    ASSERT_TRUE(workbook.SetColumns(0));
    // Rows remain counted at zero columns, but SetRows is refused there.
    EXPECT_EQ(workbook.Rows(), 2);
    EXPECT_FALSE(workbook.SetRows(5));
    ASSERT_TRUE(workbook.SetColumns(2));
    EXPECT_EQ(workbook.Rows(), 2);
    // Columns that come back get empty cells for the two kept rows, and those cells accept writes.
    EXPECT_EQ(columnTexts(workbook, 1), QStringList({"", ""}));
    EXPECT_TRUE(workbook.SetCellValue(1, 1, QStringLiteral("y")));
}

TEST(WorkbookModel, NumbersBecomeTextAndReadBack)
{
    TZAF_workbook workbook;
    workbook.SetRows(1);
    qint32 small = -1;
    qint64 large = -1;
    double real = -1;

    // Integers are stored as their text and read back as double or qint32.
    ASSERT_TRUE(workbook.SetCellValue(0, 0, 12));
    EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("12"));
    EXPECT_TRUE(workbook.GetCellValue(0, 0, real));
    EXPECT_EQ(real, 12.0);
    EXPECT_TRUE(workbook.GetCellValue(0, 0, small));
    EXPECT_EQ(small, 12);

    ASSERT_TRUE(workbook.SetCellValue(0, 0, qint64(-9000000000)));
    EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("-9000000000"));
    // -9000000000 is out of qint32 range, so the 32-bit read fails and sets the output to 0.
    EXPECT_FALSE(workbook.GetCellValue(0, 0, small));  // does not fit 32 bits
    EXPECT_EQ(small, 0);
    EXPECT_TRUE(workbook.GetCellValue(0, 0, large));
    EXPECT_EQ(large, qint64(-9000000000));

    ASSERT_TRUE(workbook.SetCellValue(0, 0, QStringLiteral("abc")));
    // Non-numeric text makes every numeric read fail or yield 0.
    EXPECT_FALSE(workbook.GetCellValue(0, 0, large));
    EXPECT_EQ(large, 0);
    EXPECT_EQ(workbook.GetCellAsInt(0, 0), 0);
    EXPECT_EQ(workbook.GetCellAsFloat(0, 0), 0.0);

    ASSERT_TRUE(workbook.SetCellValue(0, 0, QStringLiteral("$1F")));
    // A '$' prefix reads as hexadecimal: 1 * 16 + 15 = 31.
    EXPECT_EQ(workbook.GetCellAsInt(0, 0), 31);

    {
        ScopedLocaleFormats comma(commaLocaleFormats());
        // Under comma formats, a double written at the cursor becomes "2,5" and reads back as 2.5.
        ASSERT_TRUE(workbook.SetCellValue(2.5));  // at the cursor (0, 0)
        EXPECT_EQ(workbook.GetCellValueAsString(), QStringLiteral("2,5"));
        EXPECT_EQ(workbook.GetCellValueAsFloat(), 2.5);
        workbook.SetCellValue(QStringLiteral("2.5"));
        // In the comma locale the text "2.5" is not a number.
        EXPECT_FALSE(workbook.GetCellValue(0, 0, real));
    }
    ScopedLocaleFormats point(pointLocaleFormats());
    // Under point formats the same cell text "2.5" does parse.
    EXPECT_EQ(workbook.GetCellAsFloat(0, 0), 2.5);
    workbook.SetCellValue(0, 0, 1e20);
    // Large doubles are written in exponent form.
    EXPECT_EQ(workbook.GetCellAsString(0, 0), QStringLiteral("1E20"));
}

TEST(WorkbookModel, CellsOffThePageFailAndLeaveTheValue)
{
    auto workbook = std::make_shared<TZAF_workbook>();
    workbook->SetRows(2);
    workbook->SetCellValue(9, 1, QStringLiteral("last"));
    QString value = QStringLiteral("untouched");
    // Past the last column, past the last row, a negative column and a negative row.
    const std::vector<std::pair<int, int>> offPage = {{10, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (const auto& [column, row] : offPage) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(column).arg(row).toStdString());
        EXPECT_FALSE(workbook->SetCellValue(column, row, QStringLiteral("x")));
        EXPECT_FALSE(workbook->GetCellValue(column, row, value));
        // A failed read leaves the output string untouched.
        EXPECT_EQ(value, QStringLiteral("untouched"));
        EXPECT_EQ(workbook->GetCellAsString(column, row), QString());
    }
    EXPECT_EQ(workbook->GetCellAsString(9, 1), QStringLiteral("last"));

    workbook->SetAllowExceptions(true);
    try {
        workbook->SetCellValue(10, 0, QStringLiteral("x"));
        ADD_FAILURE() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Index out of bounds."));
    }
    EXPECT_THROW(workbook->GetCellAsString(0, 2), WorkbookError);
    // The throw above must not leave the workbook locked for other threads.
    EXPECT_TRUE(completesOnOtherThread(workbook, [](TZAF_workbook& w) { w.SetCellValue(0, 0, QStringLiteral("y")); }));
    EXPECT_EQ(workbook->GetCellAsString(0, 0), QStringLiteral("y"));
}

TEST(WorkbookModel, CopiedRowTextsReadAsTheCellsDo)
{
    auto workbook = std::make_shared<TZAF_workbook>();
    fillRows(*workbook,
             {{QStringLiteral("Ann"), QString(), QString::fromUtf8("Åsa & Ö")},
              {QString(), QStringLiteral("b"), QStringLiteral("c")},
              {QStringLiteral("x"), QStringLiteral("yy"), QString()}});
    const double modified = workbook->Modified();
    struct Case {
        QList<int> columns;
        bool succeeds;
    };
    // Columns may come in any order; an empty list succeeds, and any column off the page makes the
    // copy fail.
    const Case cases[] = {
        {{0, 1, 2}, true}, {{2, 0}, true}, {{1}, true}, {{}, true}, {{0, 10, 2}, false}, {{-1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.columns));
        TWBRowTexts texts;
        EXPECT_EQ(workbook->CopyRowTexts(c.columns, texts), c.succeeds);
        // Even a failed copy has one slot per requested column and all three rows, and a column
        // that is off the page reads as the empty text that GetCellAsString returns there.
        EXPECT_EQ(texts.Columns(), c.columns.size());
        EXPECT_EQ(texts.Rows(), c.columns.isEmpty() ? 0 : 3);
        for (int row = 0; row < texts.Rows(); ++row) {
            for (int index = 0; index < c.columns.size(); ++index) {
                EXPECT_EQ(texts.At(row, index).toString(), workbook->GetCellAsString(c.columns[index], row));
            }
        }
    }
    // Copying does not mark the workbook modified.
    EXPECT_EQ(workbook->Modified(), modified);

    workbook->SetAllowExceptions(true);
    TWBRowTexts texts;
    EXPECT_THROW(workbook->CopyRowTexts({0, 10}, texts), WorkbookError);
    EXPECT_TRUE(completesOnOtherThread(workbook, [](TZAF_workbook& w) { w.SetCellValue(0, 0, QStringLiteral("y")); }));
    workbook->SetRows(0);
    // With no rows there is no cell to read, so even the bad column list succeeds.
    EXPECT_TRUE(workbook->CopyRowTexts({0, 10}, texts));
    EXPECT_EQ(texts.Rows(), 0);
}

TEST(WorkbookModel, CursorMovesWithinThePageButMayPointOutside)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
    // At row 0 there is no previous row; at the last row there is no next one, and the cursor
    // stays at row 2.
    EXPECT_FALSE(workbook.PrevRow());
    EXPECT_TRUE(workbook.NextRow());
    EXPECT_TRUE(workbook.NextRow());
    EXPECT_FALSE(workbook.NextRow());
    EXPECT_EQ(workbook.Row(), 2);
    // LastCol is 9 because the page keeps its default ten columns, though only two are filled.
    EXPECT_EQ(workbook.LastCol(), 9);
    EXPECT_FALSE(workbook.NextCol());
    EXPECT_EQ(workbook.FirstCol(), 0);
    // Back to column 0, then to column 1, so the cursor cell at row 2 holds "f".
    EXPECT_TRUE(workbook.NextCol());
    EXPECT_EQ(workbook.GetCellValueAsString(), QStringLiteral("f"));

    workbook.Row(3);  // not below the row count: ignored
    EXPECT_EQ(workbook.Row(), 2);
    // Reducing the rows does not move the cursor, which now points past the page: writes fail and
    // reads give an empty string.
    workbook.SetRows(1);  // the cursor stays where it was
    EXPECT_EQ(workbook.Row(), 2);
    EXPECT_FALSE(workbook.SetCellValue(QStringLiteral("x")));
    EXPECT_EQ(workbook.GetCellValueAsString(), QString());
    // LastRow is now row 0, the only row.
    EXPECT_EQ(workbook.LastRow(), 0);

    // A negative row is accepted; only rows at or past the row count are ignored.
    workbook.Row(-5);
    EXPECT_EQ(workbook.Row(), -5);
    EXPECT_FALSE(workbook.SetCellValue(qint64(7)));
    EXPECT_FALSE(workbook.PrevRow());
    // FirstRow brings the cursor back onto the page, so the write then succeeds.
    EXPECT_EQ(workbook.FirstRow(), 0);
    EXPECT_TRUE(workbook.SetCellValue(7));
    EXPECT_EQ(workbook.GetCellValueAsInt(), 7);
}

TEST(WorkbookModel, ClearingRowsAndPages)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
    ASSERT_TRUE(workbook.ClearRow(1, QString()));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"a", "", "e"}));
    // Every cell of row 0 gets the fill text; ten cells with an empty separator give ten dashes.
    ASSERT_TRUE(workbook.ClearRow(0, QStringLiteral("-")));
    EXPECT_EQ(workbook.RowAsString(0, QString()), QStringLiteral("----------"));
    EXPECT_FALSE(workbook.ClearRow(3, QString()));
    EXPECT_FALSE(workbook.ClearRow(-1, QString()));

    // Moves the cursor away from (0, 0) so the reset by ClearAllPages can be seen.
    workbook.LastRow();
    workbook.NextCol();
    workbook.SetPages(2);
    // Cells are emptied on every page, while page, column and row counts stay and the cursor
    // returns to (0, 0).
    workbook.ClearAllPages();
    EXPECT_EQ(workbook.Pages(), 2);
    EXPECT_EQ(workbook.Columns(), 10);
    EXPECT_EQ(workbook.Rows(), 3);
    EXPECT_EQ(columnTexts(workbook, 1), QStringList({"", "", ""}));
    EXPECT_EQ(workbook.Row(), 0);
    EXPECT_EQ(workbook.Col(), 0);

    // Page 1 exists after SetPages(2); page 2 does not.
    EXPECT_TRUE(workbook.ClearPage(1));
    EXPECT_FALSE(workbook.ClearPage(2));
    workbook.SetAllowExceptions(true);
    try {
        workbook.ClearPage(2);
        ADD_FAILURE() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Page out of bounds."));
    }
    try {
        workbook.ClearRow(3, QString());
        ADD_FAILURE() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Row out of bounds."));
    }
}

TEST(WorkbookModel, OnlyChangesMarkTheWorkbookModified)
{
    struct Case {
        const char* name;
        std::function<void(TZAF_workbook&)> action;
        bool marks;
    };
    // Content, dimension, author and editor changes mark the workbook, even a cell swapped with
    // itself. Creation time, page choice, priority, cursor moves, reads, refused calls and export
    // do not. SetRows(1) marks because it changes the count from 2, while SetRows(2) is refused.
    const std::vector<Case> cases = {
        {"cell write", [](TZAF_workbook& w) { w.SetCellValue(1, 1, QStringLiteral("x")); }, true},
        {"cursor cell write", [](TZAF_workbook& w) { w.SetCellValue(2.0); }, true},
        {"column count", [](TZAF_workbook& w) { w.SetColumns(4); }, true},
        {"row count", [](TZAF_workbook& w) { w.SetRows(1); }, true},
        {"page count", [](TZAF_workbook& w) { w.SetPages(2); }, true},
        {"page clear", [](TZAF_workbook& w) { w.ClearPage(0); }, true},
        {"row clear", [](TZAF_workbook& w) { w.ClearRow(0, QString()); }, true},
        {"author", [](TZAF_workbook& w) { w.SetAuthor(QStringLiteral("me")); }, true},
        {"editor", [](TZAF_workbook& w) { w.SetEditor(QStringLiteral("me")); }, true},
        {"cell swap", [](TZAF_workbook& w) { w.SwapCells(0, 0, 0, 0); }, true},
        {"created", [](TZAF_workbook& w) { w.SetCreated(2.0); }, false},
        {"page", [](TZAF_workbook& w) { w.SetPage(0); }, false},
        {"priority", [](TZAF_workbook& w) { w.SetPriority(TWB_double); }, false},
        {"cursor moves",
         [](TZAF_workbook& w) {
             w.NextRow();
             w.LastCol();
             w.Row(0);
         },
         false},
        {"reads",
         [](TZAF_workbook& w) {
             w.GetCellAsString(0, 0);
             w.GetRows();
             w.RowAsString(0, QString());
         },
         false},
        {"refused write", [](TZAF_workbook& w) { w.SetCellValue(0, 9, QStringLiteral("x")); }, false},
        {"refused row count", [](TZAF_workbook& w) { w.SetRows(2); }, false},
        {"export",
         [](TZAF_workbook& w) {
             QString s;
             w.ExportCSVText(s, u';');
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        workbook.SetRows(2);
        // The 1.0 sentinel makes any update to Modified visible.
        workbook.SetModified(1.0);
        c.action(workbook);
        EXPECT_EQ(workbook.Modified() != 1.0, c.marks);
    }
}

TEST(WorkbookModel, ChangeCountMovesWithEveryChangeReadersCanSee)
{
    struct Case {
        const char* name;
        std::function<void(TZAF_workbook&)> action;
        bool changes;
    };
    // Writing the same text again still counts as a change. A sort over column 1, already "1","2",
    // does not. Showing the page that is already current does not count either.
    const std::vector<Case> cases = {
        {"cell write", [](TZAF_workbook& w) { w.SetCellValue(1, 1, QStringLiteral("x")); }, true},
        {"same text written again", [](TZAF_workbook& w) { w.SetCellValue(0, 0, QStringLiteral("b")); }, true},
        {"row count", [](TZAF_workbook& w) { w.SetRows(3); }, true},
        {"column count", [](TZAF_workbook& w) { w.SetColumns(4); }, true},
        {"row deleted", [](TZAF_workbook& w) { w.DeleteRow(0); }, true},
        {"rows swapped", [](TZAF_workbook& w) { w.SwapRows(0, 1); }, true},
        {"row cleared", [](TZAF_workbook& w) { w.ClearRow(1, QString()); }, true},
        {"sort that moves rows", [](TZAF_workbook& w) { w.SortByColumn(0, true, false); }, true},
        {"other page shown",
         [](TZAF_workbook& w) {
             w.SetPages(2);
             w.SetModified(1.0);
         },
         true},
        {"text import", [](TZAF_workbook& w) { w.ImportCSVText(QStringLiteral("p;q\r\n"), u';'); }, true},
        {"sort of a page in order", [](TZAF_workbook& w) { w.SortByColumn(1, true, false); }, false},
        {"same page shown", [](TZAF_workbook& w) { w.SetPage(0); }, false},
        {"reads and copies",
         [](TZAF_workbook& w) {
             TWBRowTexts t;
             w.CopyRowTexts({0, 1}, t);
             w.GetCellAsString(0, 0);
         },
         false},
        {"refused write", [](TZAF_workbook& w) { w.SetCellValue(0, 9, QStringLiteral("x")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        // Column 0 is out of order and column 1 is in order, which the two sort cases rely on.
        fillRows(workbook, {{"b", "1"}, {"a", "2"}});
        const quint64 before = workbook.ChangeCount();
        c.action(workbook);
        EXPECT_EQ(workbook.ChangeCount() != before, c.changes);
    }

    // Opening a file replaces the page, whatever it holds.
    QTemporaryDir dir;
    TZAF_workbook workbook;
    // Saves the default workbook and opens the same file again; the count must still move.
    ASSERT_TRUE(workbook.SaveWorkbook(dir.filePath("same.zwb")));
    const quint64 before = workbook.ChangeCount();
    ASSERT_TRUE(workbook.OpenWorkbook(dir.filePath("same.zwb")));
    EXPECT_NE(workbook.ChangeCount(), before);

    // A copy carries the count it was taken at.
    TWBRowTexts texts;
    workbook.CopyRowTexts({0}, texts);
    // A copy records the change count at which it was taken, so a holder can compare it with
    // ChangeCount later.
    EXPECT_EQ(texts.Changes(), workbook.ChangeCount());
}

TEST(WorkbookModel, CallersLockIsReentrantAndExcludesOtherCallers)
{
    auto workbook = std::make_shared<TZAF_workbook>();
    workbook->Lock();
    // Locking twice from the same thread does not block.
    workbook->Lock();
    std::atomic<bool> entered = false;
    std::thread other([&] {
        // Waits for the caller lock, which this thread still holds twice.
        TZAF_workbook::CallerLock lock(*workbook);
        entered = true;
    });
    // One UnLock leaves one level held, so the other thread must still be waiting.
    workbook->UnLock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered.load());
    // The callers' lock does not stop other operations.
    EXPECT_TRUE(completesOnOtherThread(workbook, [](TZAF_workbook& w) { w.SetRows(1); }));
    // The second UnLock releases the lock fully, and the waiting thread can finish.
    workbook->UnLock();
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
