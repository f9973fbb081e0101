/*
 * Checks how TZAF_workbook reorders, edits and searches the rows of its current page. Each case
 * fills a fresh workbook with fillRows and reads it back one column at a time with columnTexts, so
 * a row that moved without its neighbours' cells shows up as a mismatch. The random sort cases
 * copy the page with pageColumns, sort that copy with nestedLoopSort, and require SortByColumn to
 * produce the same columns. Only the repeated-sort case reuses one workbook on purpose, because it
 * checks what SortByColumn remembers between calls. Failure cases also confirm that a thrown
 * WorkbookError leaves the workbook usable from another thread.
 */
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <random>

#include "NestedLoopSort.h"
#include "WorkbookTestSupport.h"
#include "workbook/RowOrder.h"
#include "workbook/WorkbookError.h"

namespace {

// Builds two-column rows with the key in column 0 and its original index in column 1, so after a
// sort column 1 shows where each row came from; for example {"b","A"} becomes
// {{"b","0"},{"A","1"}}.
QList<QStringList> rowsOfColumn0(const QStringList& keys)
{
    QList<QStringList> rows;
    for (int i = 0; i < keys.size(); ++i) {
        rows.append({keys[i], QString::number(i)});
    }
    return rows;
}

// Copies every column of the current page, from 0 up to GetColumns()-1, including the row-id
// column; the result feeds the reference sort and is compared after SortByColumn.
QList<QStringList> pageColumns(const TZAF_workbook& workbook)
{
    QList<QStringList> columns;
    for (int column = 0; column < workbook.GetColumns(); ++column) {
        columns.append(columnTexts(workbook, column));
    }
    return columns;
}

// ---- sorting ----

TEST(WorkbookSort, OrdinalAndStableInBothDirections)
{
    // One sort scenario: the keys for column 0, the direction, and the expected keys and origin
    // ids after sorting.
    struct Case {
        const char* name;
        QStringList keys;
        bool ascending;
        QStringList expectedKeys;
        QStringList expectedIds;  // column 1: where each row came from
    };
    const std::vector<Case> cases = {
        {"upper case first", {"b", "A", "a", "B"}, true, {"A", "B", "a", "b"}, {"1", "3", "2", "0"}},
        {"descending", {"b", "A", "a", "B"}, false, {"b", "a", "B", "A"}, {"0", "2", "3", "1"}},
        {"equal keys keep order", {"x", "y", "x"}, true, {"x", "x", "y"}, {"0", "2", "1"}},
        {"equal keys keep order descending", {"x", "y", "x"}, false, {"y", "x", "x"}, {"1", "0", "2"}},
        {"empty and prefixes first", {"ab", "", "a", "b"}, true, {"", "a", "ab", "b"}, {"1", "2", "0", "3"}},
        {"code units, not letters", {"\u00e4", "z", "Z"}, true, {"Z", "z", "\u00e4"}, {"2", "1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        fillRows(workbook, rowsOfColumn0(c.keys));
        // The third argument false selects plain text comparison; the date-mode case below passes
        // true.
        ASSERT_TRUE(workbook.SortByColumn(0, c.ascending, false));
        EXPECT_EQ(columnTexts(workbook, 0), c.expectedKeys);
        EXPECT_EQ(columnTexts(workbook, 1), c.expectedIds);
    }
}

TEST(WorkbookSort, PageInOrderIsNotTouched)
{
    // Pages already in order, including all-equal keys and an empty page; for these SortByColumn
    // must report success without writing anything.
    const std::vector<std::pair<QStringList, bool>> inOrder = {
        {{"A", "B", "a", "b"}, true},
        {{"b", "a", "B", "A"}, false},
        {{"same", "same", "same"}, true},
        {{"same", "same", "same"}, false},
        {{}, true},
    };
    for (const auto& [keys, ascending] : inOrder) {
        SCOPED_TRACE(keys.join(',').toStdString());
        TZAF_workbook workbook;
        fillRows(workbook, rowsOfColumn0(keys));
        workbook.SetModified(1.0);
        ASSERT_TRUE(workbook.SortByColumn(0, ascending, false));
        // Modified still equal to the 1.0 sentinel proves no row was rewritten.
        EXPECT_EQ(workbook.Modified(), 1.0);
        EXPECT_EQ(columnTexts(workbook, 0), keys);
    }
    // Control case: an unordered page must change Modified, so the check above is not passing
    // trivially.
    TZAF_workbook workbook;
    fillRows(workbook, rowsOfColumn0({"b", "a"}));
    workbook.SetModified(1.0);
    workbook.SortByColumn(0, true, false);
    EXPECT_NE(workbook.Modified(), 1.0);
}

TEST(WorkbookSort, RepeatedSortSortsAgainAfterAnyChange)
{
    // Sorting the same column again is free until something moves; then it sorts for real.
    TZAF_workbook workbook;
    fillRows(workbook, rowsOfColumn0({"c", "a", "b"}));
    ASSERT_TRUE(workbook.SortByColumn(0, true, false));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"a", "b", "c"}));

    // Overwriting "a" with "d" gives d,b,c; the next sort must really run and produce b,c,d, so a
    // cell write clears the remembered sort.
    workbook.SetCellValue(0, 0, QStringLiteral("d"));
    ASSERT_TRUE(workbook.SortByColumn(0, true, false));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"b", "c", "d"}));

    // A change of direction on the same column counts as a new sort.
    ASSERT_TRUE(workbook.SortByColumn(0, false, false));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"d", "c", "b"}));

    // Another column in between: equal keys of column 2 keep the order column 0 left.
    fillRows(workbook, {{"b", "0", "x"}, {"a", "1", "x"}, {"c", "2", "w"}});
    // Sorting column 0 gives a1x,b0x,c2w; sorting column 2 puts w first and keeps a before b among
    // the x rows, so the ids read 2,1,0.
    ASSERT_TRUE(workbook.SortByColumn(0, true, false));
    ASSERT_TRUE(workbook.SortByColumn(2, true, false));
    EXPECT_EQ(columnTexts(workbook, 1), QStringList({"2", "1", "0"}));
    // Column 0 was sorted before, but the column-2 sort came in between, so this call must sort
    // again and give ids 1,0,2.
    ASSERT_TRUE(workbook.SortByColumn(0, true, false));
    EXPECT_EQ(columnTexts(workbook, 1), QStringList({"1", "0", "2"}));

    // A refused sort remembers nothing.
    EXPECT_FALSE(workbook.SortByColumn(workbook.GetColumns(), true, false));
    // The swap turns a,b,c into c,b,a; the repeated column-0 sort must still reorder it.
    workbook.SwapRows(0, 2);
    ASSERT_TRUE(workbook.SortByColumn(0, true, false));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"a", "b", "c"}));
}

TEST(WorkbookSort, EqualsTheNestedLoopOnRandomPages)
{
    // The alphabet mixes an empty key, case pairs, a prefix, a trailing space and a non-ASCII
    // letter, so ties and code-unit order come up often.
    const QStringList alphabet = {"", "a", "A", "b", "ab", "B", "a ", "\u00c5"};
    // A fixed seed makes every round repeatable when a failure is reported.
    std::mt19937 random(20081309);
    for (int round = 0; round < 200; ++round) {
        // Pages of 0 to 59 rows with a random key column 0 to 2; column 3 holds the row index, so
        // every row is distinct and stability can be observed.
        const int rows = int(random() % 60);
        const int keyColumn = int(random() % 3);
        const bool ascending = random() % 2 == 0;
        QList<QStringList> page;
        for (int row = 0; row < rows; ++row) {
            page.append({alphabet[random() % alphabet.size()], alphabet[random() % alphabet.size()],
                         alphabet[random() % alphabet.size()], QString::number(row)});
        }
        TZAF_workbook workbook;
        fillRows(workbook, page);
        // The reference copy is taken before sorting, from the same page the workbook holds.
        QList<QStringList> expected = pageColumns(workbook);
        nestedLoopSort(expected, keyColumn, ascending);
        ASSERT_TRUE(workbook.SortByColumn(keyColumn, ascending, false));
        ASSERT_EQ(pageColumns(workbook), expected) << "round " << round;
    }
}

TEST(WorkbookSort, DateModeComparesDayNumberTexts)
{
    // Comma-decimal locale formats stay in effect for the whole case; dateTimeSortKey writes its
    // fraction with that comma.
    ScopedLocaleFormats formats(commaLocaleFormats());
    TZAF_workbook workbook;
    // Day numbers 39704, 36526,41666..., 36525 and one text that is no date.
    fillRows(workbook, rowsOfColumn0({"13.09.2008", "01.01.2000 10:00:00", "no date", "31.12.1999"}));
    ASSERT_TRUE(workbook.SortByColumn(0, true, true));
    // The text that is not a date sorts before every date ascending and after them descending; the
    // time of day ranks a date-time above the date before it.
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"no date", "31.12.1999", "01.01.2000 10:00:00", "13.09.2008"}));
    ASSERT_TRUE(workbook.SortByColumn(0, false, true));
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"13.09.2008", "01.01.2000 10:00:00", "31.12.1999", "no date"}));
    // Noon adds half a day, so the key carries the fraction ",5" in the comma locale.
    EXPECT_EQ(dateTimeSortKey(QStringLiteral("01.01.2000 12:00:00")), QStringLiteral("36526,5"));

    // Mixes an empty text, date-times, a date without leading zeros, a non-date, and a time with
    // no date.
    const QStringList dates = {"",         "13.09.2008", "13.09.2008 09:09:25", "01.01.1930",
                               "1.1.2100", "x",          "31.12.1999",          "00:30:00"};
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        QList<QStringList> page;
        for (int row = 0; row < 30; ++row) {
            page.append({dates[random() % dates.size()], QString::number(row)});
        }
        const bool ascending = round % 2 == 0;
        TZAF_workbook random_workbook;
        fillRows(random_workbook, page);
        QList<QStringList> expected = pageColumns(random_workbook);
        // The reference sorts by dateTimeSortKey texts, so date mode must equal ordinary ordering
        // of those key strings.
        nestedLoopSort(expected, 0, ascending, dateTimeSortKey);
        random_workbook.SortByColumn(0, ascending, true);
        ASSERT_EQ(pageColumns(random_workbook), expected) << "round " << round;
    }
}

// ---- row operations ----

TEST(WorkbookRows, EachOperationsResult)
{
    // Column 1 holds the lower-case copy of column 0, so the check below fails if any operation
    // moves one column of a row without the other.
    struct Case {
        const char* name;
        QStringList keys;
        std::function<bool(TZAF_workbook&)> action;
        bool result;
        QStringList expected;  // column 0 afterwards; column 1 must follow it
    };
    const QStringList abc = {"A", "B", "C"};
    // InsertRow accepts any index at or past the end and appends there (7 on three rows appends),
    // but refuses -1. DeleteRow, MoveRowToEnd and SwapRows need indexes below the row count.
    // DeleteEmptyRows treats a negative start as 0 and leaves empty rows before the start in
    // place.
    const std::vector<Case> cases = {
        {"insert in the middle", abc, [](TZAF_workbook& w) { return w.InsertRow(1); }, true, {"A", "", "B", "C"}},
        {"insert at the end", abc, [](TZAF_workbook& w) { return w.InsertRow(3); }, true, {"A", "B", "C", ""}},
        {"insert beyond the end", abc, [](TZAF_workbook& w) { return w.InsertRow(7); }, true, {"A", "B", "C", ""}},
        {"insert before the start", abc, [](TZAF_workbook& w) { return w.InsertRow(-1); }, false, abc},
        {"delete the first", abc, [](TZAF_workbook& w) { return w.DeleteRow(0); }, true, {"B", "C"}},
        {"delete the last", abc, [](TZAF_workbook& w) { return w.DeleteRow(2); }, true, {"A", "B"}},
        {"delete past the end", abc, [](TZAF_workbook& w) { return w.DeleteRow(3); }, false, abc},
        {"move the first to the end", abc, [](TZAF_workbook& w) { return w.MoveRowToEnd(0); }, true, {"B", "C", "A"}},
        {"move the last to the end", abc, [](TZAF_workbook& w) { return w.MoveRowToEnd(2); }, true, abc},
        {"move past the end", abc, [](TZAF_workbook& w) { return w.MoveRowToEnd(3); }, false, abc},
        {"swap rows", abc, [](TZAF_workbook& w) { return w.SwapRows(0, 2); }, true, {"C", "B", "A"}},
        {"swap with a row off the page", abc, [](TZAF_workbook& w) { return w.SwapRows(0, 3); }, false, abc},
        {"delete empty rows",
         {"A", "", "", "B", ""},
         [](TZAF_workbook& w) { return w.DeleteEmptyRows(0); },
         true,
         {"A", "B"}},
        {"delete empty rows from a negative start",
         {"", "A"},
         [](TZAF_workbook& w) { return w.DeleteEmptyRows(-4); },
         true,
         {"A"}},
        {"delete empty rows after a start",
         {"", "A", ""},
         [](TZAF_workbook& w) { return w.DeleteEmptyRows(1); },
         true,
         {"", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        QList<QStringList> rows;
        for (const QString& key : c.keys) {
            // An empty key also leaves column 1 empty, so that row is wholly empty for
            // DeleteEmptyRows.
            rows.append({key, key.isEmpty() ? QString() : key.toLower()});
        }
        fillRows(workbook, rows);
        EXPECT_EQ(c.action(workbook), c.result);
        EXPECT_EQ(columnTexts(workbook, 0), c.expected);
        QStringList lower;
        for (const QString& key : c.expected) {
            lower.append(key.toLower());
        }
        // Column 1 must still be the lower-case form of column 0, row by row.
        EXPECT_EQ(columnTexts(workbook, 1), lower);
    }
}

TEST(WorkbookRows, ColumnDeletionAndPagesWithoutColumns)
{
    TZAF_workbook workbook;
    // Shrinks the default ten columns to three so that rowTexts shows exactly the remaining cells.
    workbook.SetColumns(3);
    fillRows(workbook, {{"p", "q", "r"}, {"p2", "q2", "r2"}});
    ASSERT_TRUE(workbook.DeleteColumn(1));
    // rowTexts ends each cell with '|', so after column 1 goes, "p|q|r|" reads "p|r|".
    EXPECT_EQ(rowTexts(workbook), QStringList({"p|r|", "p2|r2|"}));
    EXPECT_FALSE(workbook.DeleteColumn(5));
    EXPECT_FALSE(workbook.DeleteColumn(-1));
    // Two more deletions at index 0 leave no columns, yet both rows still count.
    ASSERT_TRUE(workbook.DeleteColumn(0));
    ASSERT_TRUE(workbook.DeleteColumn(0));
    EXPECT_EQ(workbook.Columns(), 0);
    EXPECT_EQ(workbook.Rows(), 2);

    // Without columns no row can be appended, moved or removed, and the loops still end.
    EXPECT_TRUE(workbook.DeleteEmptyRows(0));
    EXPECT_TRUE(workbook.DeleteRow(0));
    EXPECT_FALSE(workbook.MoveRowToEnd(0));
    EXPECT_TRUE(workbook.InsertRow(0));
    // Although the deletes and the insert reported success, the row count is still 2.
    EXPECT_EQ(workbook.Rows(), 2);
}

TEST(WorkbookRows, RowAsStringEndsEveryCellWithTheSeparator)
{
    TZAF_workbook workbook;
    workbook.SetColumns(3);
    fillRows(workbook, {{"a", "b", ""}});
    // Every cell, including the last and any empty one, is followed by the separator: three cells
    // give "a,b,,".
    EXPECT_EQ(workbook.RowAsString(0, QStringLiteral(",")), QStringLiteral("a,b,,"));
    EXPECT_EQ(workbook.RowAsString(0, QStringLiteral(" - ")), QStringLiteral("a - b -  - "));
    // Row 1 does not exist; with exceptions off the result is an empty string.
    EXPECT_EQ(workbook.RowAsString(1, QStringLiteral(",")), QString());
}

TEST(WorkbookRows, FailuresRaiseTheirMessageAndFreeTheLocks)
{
    struct Case {
        const char* name;
        std::function<void(TZAF_workbook&)> action;
        const char* message;
    };
    // Each kind of bad argument has its own message. A range whose start row is past its end row,
    // a row at the row count, and a search end of 11 all report "Index out of bounds.".
    const std::vector<Case> cases = {
        {"sort column", [](TZAF_workbook& w) { w.SortByColumn(10, true, false); }, "Column out of bounds."},
        {"sort negative column", [](TZAF_workbook& w) { w.SortByColumn(-1, true, false); }, "Column out of bounds."},
        {"swap cells", [](TZAF_workbook& w) { w.SwapCells(0, 0, 0, 3); }, "Index out of bounds."},
        {"insert row", [](TZAF_workbook& w) { w.InsertRow(-1); }, "Row out of bounds."},
        {"insert row beyond the end", [](TZAF_workbook& w) { w.InsertRow(9); }, "Row out of bounds."},
        {"delete row", [](TZAF_workbook& w) { w.DeleteRow(3); }, "Row out of bounds."},
        {"delete column", [](TZAF_workbook& w) { w.DeleteColumn(10); }, "Column out of bounds."},
        {"row as string", [](TZAF_workbook& w) { w.RowAsString(3, QString()); }, "Row out of bounds."},
        {"range sum",
         [](TZAF_workbook& w) {
             double s = 0;
             w.GetRangeSum(0, 2, 1, s);
         },
         "Index out of bounds."},
        {"range maximum",
         [](TZAF_workbook& w) {
             double m = 0;
             w.GetRangeMax(0, 0, 3, m);
         },
         "Index out of bounds."},
        {"text search",
         [](TZAF_workbook& w) {
             int c, r;
             w.FindText(QStringLiteral("zz"), c, r, 0, 11, false);
         },
         "Index out of bounds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by shared_ptr because completesOnOtherThread receives the workbook in that form.
        auto workbook = std::make_shared<TZAF_workbook>();
        fillRows(*workbook, {{"A"}, {"B"}, {"C"}});
        // With exceptions allowed, each refused call throws WorkbookError instead of returning
        // false.
        workbook->SetAllowExceptions(true);
        try {
            c.action(*workbook);
            // Reached only when the action returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const WorkbookError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
        // InsertRow needs the function lock and the data lock.
        EXPECT_TRUE(completesOnOtherThread(workbook, [](TZAF_workbook& w) { w.InsertRow(0); }));
    }
}

// ---- searching ----

TEST(WorkbookSearch, IndexOfRowMatchesWholeOrPartText)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"Smithson"}, {"Smith"}, {""}, {"smith jr"}, {"\u00d6berg"}});
    struct Case {
        const char* name;
        QString value;
        bool ignoreCase;
        int startRow;
        bool partial;
        int expected;
    };
    const std::vector<Case> cases = {
        {"folded whole text", "smith", true, 0, false, 1},
        {"folded part", "smith", true, 0, true, 0},
        {"part from a later row", "smith", true, 2, true, 3},
        {"case kept, whole text", "smith", false, 0, false, -1},
        {"case kept, part", "smith", false, 0, true, 3},
        {"Nordic folding", "\u00f6berg", true, 0, false, 4},
        {"empty value finds an empty cell", "", true, 0, false, 2},
        {"empty value with parts still needs an empty cell", "", true, 0, true, 2},
        {"negative start counts from the first row", "Smithson", false, -3, false, 0},
        {"nothing after the start row", "Smith", false, 2, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workbook.IndexOfRow(0, c.value, c.ignoreCase, c.startRow, c.partial), c.expected);
    }
}

TEST(WorkbookSearch, NumberAndTwoColumnSearches)
{
    // Point-decimal formats, so the cell "2.5" reads as the number 2.5.
    ScopedLocaleFormats formats(pointLocaleFormats());
    TZAF_workbook workbook;
    fillRows(workbook, {{"Smith", "040 1"}, {"Smith", "050 2"}, {"Jones", "12"}, {"Lee", "2.5"}});
    // Numeric search in column 1: 12 matches "12" in row 2 and 2.5 matches row 3.
    EXPECT_EQ(workbook.IndexOfRow(1, 12, 0, false), 2);
    EXPECT_EQ(workbook.IndexOfRow(1, 2.5, 0, false), 3);
    // In partial mode the number 5 matches the text "050 2" in row 1; "040 1" in row 0 contains no
    // 5.
    EXPECT_EQ(workbook.IndexOfRow(1, 5, 0, true), 1);

    // Two-column form: column 0 must hold "smith" (case folded) and column 1 "050 2" in the same
    // row, which only row 1 does.
    EXPECT_EQ(workbook.IndexOfRow(0, 1, QStringLiteral("smith"), QStringLiteral("050 2"), true, 0, false), 1);
    EXPECT_EQ(workbook.IndexOfRow(0, 1, QStringLiteral("mit"), QStringLiteral("05"), true, 0, true), 1);
    // Without partial matching, "mit" is not the whole text "Smith", so there is no hit.
    EXPECT_EQ(workbook.IndexOfRow(0, 1, QStringLiteral("mit"), QStringLiteral("05"), true, 0, false), -1);
    // "Jones" and "040 1" both exist, but in different rows, so the search fails.
    EXPECT_EQ(workbook.IndexOfRow(0, 1, QStringLiteral("Jones"), QStringLiteral("040 1"), false, 0, true), -1);
}

TEST(WorkbookSearch, NextRowSearchesFromTheCursorRowItself)
{
    TZAF_workbook workbook;
    fillRows(workbook, {{"a"}, {"b"}, {"a"}});
    // The search includes the cursor row and moves no further on a hit, so calling it twice
    // returns 0 both times.
    EXPECT_EQ(workbook.NextRow(0, QStringLiteral("a"), false, false), 0);
    EXPECT_EQ(workbook.NextRow(0, QStringLiteral("a"), false, false), 0);
    // Moves the cursor to row 1 so the next search begins there and finds row 2.
    workbook.NextRow();
    EXPECT_EQ(workbook.NextRow(0, QStringLiteral("a"), false, false), 2);
    EXPECT_EQ(workbook.Row(), 2);
    EXPECT_EQ(workbook.NextRow(0, QStringLiteral("b"), false, false), -1);
    // A failed search leaves the cursor at -1.
    EXPECT_EQ(workbook.Row(), -1);
}

TEST(WorkbookSearch, TextAndMaskSearchGoColumnByColumn)
{
    TZAF_workbook workbook;
    workbook.SetColumns(3);
    workbook.SetRows(10);
    workbook.SetCellValue(0, 9, QStringLiteral("late in column 0"));
    workbook.SetCellValue(1, 0, QStringLiteral("early in column 1"));
    workbook.SetCellValue(2, 1, QStringLiteral("Smith John"));
    int column = 7;
    int row = 7;
    // Searches run column by column, so column 0 row 9 is found before column 1 row 0; both
    // outputs are overwritten with the hit.
    EXPECT_TRUE(workbook.FindText(QStringLiteral("IN COLUMN"), column, row, -1, -1, true));
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(0, 9));
    // Starting at column 1 with case kept, "in column" matches "early in column 1".
    EXPECT_TRUE(workbook.FindText(QStringLiteral("in column"), column, row, 1, -1, false));
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 0));
    EXPECT_FALSE(workbook.FindText(QStringLiteral("IN COLUMN"), column, row, 0, 2, false));
    // A failed search sets both outputs to -1.
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(-1, -1));
    EXPECT_FALSE(workbook.FindText(QStringLiteral("Smith"), column, row, 0, 2, false));  // end column not searched
    EXPECT_TRUE(workbook.FindText(QStringLiteral("Smith"), column, row, 0, 5, false));   // beyond the page: skipped

    // The wildcard mask matches "Smith John" and reports its cell at column 2, row 1.
    EXPECT_TRUE(workbook.FindMaskedText(QStringLiteral("s?ith*"), column, row, 0, 0, -1));
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(2, 1));
    // With no wildcards the mask must match the whole cell, and no cell is just "smith".
    EXPECT_FALSE(workbook.FindMaskedText(QStringLiteral("smith"), column, row, 0, 0, -1));
    // The start row applies to every column.
    EXPECT_FALSE(workbook.FindMaskedText(QStringLiteral("*column*"), column, row, 1, 1, 2));
    EXPECT_TRUE(workbook.FindMaskedText(QStringLiteral("*column*"), column, row, 1, 0, -1));
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(0, 9));
}

TEST(WorkbookSearch, RangeSumsAveragesAndExtremes)
{
    TZAF_workbook workbook;
    // The cell "x" is not a number.
    fillRows(workbook, {{"1"}, {"x"}, {"2"}, {"-5"}, {"-2"}});
    double value = 99;
    EXPECT_TRUE(workbook.GetRangeSum(0, 0, 2, value));
    // Rows 0 to 2 inclusive: 1 + 2 = 3, and "x" adds nothing.
    EXPECT_EQ(value, 3.0);
    EXPECT_TRUE(workbook.GetRangeAverage(0, 0, 2, value));
    // The average divides by all three rows, "x" included: 3 / 3 = 1.
    EXPECT_EQ(value, 1.0);
    value = 99;
    // A start row past the end row is refused.
    EXPECT_FALSE(workbook.GetRangeSum(0, 2, 1, value));
    EXPECT_FALSE(workbook.GetRangeAverage(0, 0, 5, value));
    EXPECT_FALSE(workbook.GetRangeSum(10, 0, 1, value));
    // None of the three refused calls wrote to value, so it is still 99.
    EXPECT_EQ(value, 99.0);

    EXPECT_TRUE(workbook.GetRangeMax(0, 3, 4, value));
    // The maximum of rows 3 and 4 (-5 and -2) is -2.
    EXPECT_EQ(value, -2.0);
    EXPECT_TRUE(workbook.GetRangeMin(0, 0, 4, value));
    EXPECT_EQ(value, -5.0);
    EXPECT_FALSE(workbook.GetRangeMin(0, 3, 2, value));
    // This refused minimum leaves value at 1.7e308, not the previous -5.
    EXPECT_EQ(value, 1.7e308);
    EXPECT_TRUE(workbook.GetRangeMax(0, 3, 6, value));  // rows off the page read as 0
    // Rows 5 and 6 lie off the page and count as 0, which beats -5 and -2.
    EXPECT_EQ(value, 0.0);
}

}  // namespace
