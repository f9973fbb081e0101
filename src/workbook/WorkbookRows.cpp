// Row operations, sorting, searching and column ranges of TZAF_workbook.
#include "workbook/Workbook.h"

#include <vector>

#include <QMutexLocker>

#include "util/NumberText.h"
#include "util/TextUtils.h"
#include "workbook/RowOrder.h"
#include "workbook/WorkbookMessages.h"

namespace {

using DataLocker = QMutexLocker<QRecursiveMutex>;

// Start values of the range minimum and maximum; a range whose values never pass them
// reports that it found nothing.
constexpr double kRangeMinStart = 1.7e308;
constexpr double kRangeMaxStart = -1.7e308;

bool contains(const QString& value, const QString& cell, bool ignoreCase)
{
    // A positive result from a search that starts at position 1 counts as found.
    return FindTextFrom(value, cell, ignoreCase, 1) > 0;
}

bool equals(const QString& value, const QString& cell, bool ignoreCase)
{
    return SameTextOpt(value, cell, ignoreCase);
}

bool matches(const QString& value, const QString& cell, bool ignoreCase, bool allowPartialMatch)
{
    // Partial matching still accepts exact equality; without it, only equality counts.
    return (allowPartialMatch && contains(value, cell, ignoreCase)) || equals(value, cell, ignoreCase);
}

// Position k receives the row order[k], following each cycle of the permutation, so no
// column is copied or reallocated.
void applyOrderInPlace(QList<TWBCellRecord>& column, const QList<int>& order, std::vector<bool>& placed)
{
    // For example, order [2,0,1]: position 0 takes old row 2, position 2 takes old row 1, and
    // position 1 takes the held old row 0, giving [old2, old0, old1].
    for (int start = 0; start < order.size(); ++start) {
        // Rows that stay put, and rows already moved as part of an earlier cycle, are skipped.
        if (placed[start] || order[start] == start) {
            continue;
        }
        TWBCellRecord held = std::move(column[start]);
        int position = start;
        while (true) {
            const int from = order[position];
            placed[position] = true;
            if (from == start) {
                column[position] = std::move(held);
                break;
            }
            column[position] = std::move(column[from]);
            position = from;
        }
    }
}

}  // namespace

// ---- internal steps ----

void TZAF_workbook::swapRowsUnlocked(TWBSheetRecord& sheet, int row1, int row2)
{
    for (auto& column : sheet.cell) {
        // Performs no bounds check; callers must pass rows inside every column.
        column.swapItemsAt(row1, row2);
    }
    touch();
}

void TZAF_workbook::deleteRowUnlocked(TWBSheetRecord& sheet, int index)
{
    // The same end state as carrying the row down to the end by swaps and shrinking by one.
    if (sheet.columns == 0) {
        // Nothing is removed and the row count stays. The page is still marked changed unless the
        // row was already last: with 5 rows, index 4 changes nothing, while index 2 touches.
        if (index < sheet.rows - 1) {
            touch();
        }
        return;
    }
    for (auto& column : sheet.cell) {
        column.remove(index);
    }
    // The row count is kept equal to the length of every column.
    sheet.rows -= 1;
    touch();
}

QString TZAF_workbook::cellOrEmpty(int column, int row) const
{
    DataLocker locker(&fwb.lock);
    // Cells outside the page read as empty text, so searches treat them like empty cells.
    return cellExists(column, row) ? currentSheet()->cell[column][row].text : QString();
}

// ---- exchanging, moving, inserting, deleting ----

bool TZAF_workbook::SwapCells(int FromCol, int FromRow, int ToCol, int ToRow)
{
    DataLocker locker(&fwb.lock);
    if (!cellExists(FromCol, FromRow) || !cellExists(ToCol, ToRow)) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    TWBSheetRecord& sheet = *currentSheet();
    // Only the text members are exchanged.
    std::swap(sheet.cell[FromCol][FromRow].text, sheet.cell[ToCol][ToRow].text);
    touch();
    return true;
}

bool TZAF_workbook::SwapRows(int ARow1, int ARow2)
{
    DataLocker locker(&fwb.lock);
    TWBSheetRecord* sheet = currentSheet();
    // Unlike DeleteRow, out-of-range rows return false without reporting through fail.
    if (!sheet || ARow1 < 0 || ARow1 >= sheet->rows || ARow2 < 0 || ARow2 >= sheet->rows) {
        return false;
    }
    swapRowsUnlocked(*sheet, ARow1, ARow2);
    return true;
}

bool TZAF_workbook::MoveRowToEnd(int AIndex)
{
    DataLocker locker(&fwb.lock);
    TWBSheetRecord* sheet = currentSheet();
    // Pages without columns are refused, since no cells would move.
    if (!sheet || AIndex < 0 || AIndex > sheet->rows - 1 || sheet->columns == 0) {
        return false;
    }
    for (auto& column : sheet->cell) {
        // Later rows shift up by one: rows [a,b,c,d] with index 1 become [a,c,d,b].
        column.append(column.takeAt(AIndex));
    }
    touch();
    return true;
}

bool TZAF_workbook::InsertRow(int index)
{
    // funclock is held across several public calls, each of which takes the data lock on its own.
    DataLocker funcLocker(&funclock);
    if (index < 0) {
        return fail(WorkbookMessages::kRowOutOfBounds);
    }
    SetRows(GetRows() + 1);
    // The new blank last row is carried up by swaps: with 3 rows and index 1, rows 3↔2 and 2↔1 are
    // swapped, leaving it at 1.
    for (int row = GetRows() - 1; row >= index + 1; --row) {
        SwapRows(row, row - 1);
    }
    // Fills the opened row with the empty string.
    ClearRow(index, QString());
    return true;
}

bool TZAF_workbook::DeleteRow(int Aindex)
{
    DataLocker locker(&fwb.lock);
    TWBSheetRecord* sheet = currentSheet();
    if (!sheet || Aindex < 0 || Aindex >= sheet->rows) {
        return fail(WorkbookMessages::kRowOutOfBounds);
    }
    deleteRowUnlocked(*sheet, Aindex);
    return true;
}

bool TZAF_workbook::DeleteColumn(int index)
{
    DataLocker funcLocker(&funclock);
    if (index < 0 || index >= GetColumns()) {
        return fail(WorkbookMessages::kColumnOutOfBounds);
    }
    // The deleted column is carried to the end by swaps and then cut off: [A,B,C] with index 0
    // becomes [B,C,A], then [B,C].
    for (int column = index; column <= GetColumns() - 2; ++column) {
        for (int row = 0; row < GetRows(); ++row) {
            SwapCells(column, row, column + 1, row);
        }
    }
    SetColumns(GetColumns() - 1);
    return true;
}

bool TZAF_workbook::DeleteEmptyRows(int AFromIndex)
{
    // A negative start begins at row 0.
    int row = qMax(AFromIndex, 0);
    while (row < GetRows()) {
        const int rowsBefore = GetRows();
        // With an empty separator, the row text is empty only when every cell is empty or the page
        // has no columns.
        if (RowAsString(row, QString()).isEmpty()) {
            DeleteRow(row);
        }
        // A row that could not go (a page without columns keeps its rows) is passed over.
        if (GetRows() >= rowsBefore) {
            // After a deletion, the next row has slid into this index, so it is checked again
            // without advancing.
            ++row;
        }
    }
    return true;
}

QString TZAF_workbook::RowAsString(int ARow, const QString& ASeparator) const
{
    QString result;
    if (ARow < 0 || ARow > GetRows() - 1) {
        // The caller gets the same empty string that an all-empty row gives; only fail tells the
        // two apart.
        fail(WorkbookMessages::kRowOutOfBounds);
        return result;
    }
    const int columns = GetColumns();
    for (int column = 0; column < columns; ++column) {
        result += GetCellAsString(column, ARow);
        // The separator follows every cell, including the last: "a" and "b" with ";" give "a;b;".
        result += ASeparator;
    }
    return result;
}

// ---- sorting ----

bool TZAF_workbook::SortByColumn(int AColumn, bool Ascending, bool AsDatetimeString)
{
    DataLocker locker(&fwb.lock);
    TWBSheetRecord* sheet = currentSheet();
    if (!sheet || AColumn < 0 || AColumn > sheet->columns - 1) {
        return fail(WorkbookMessages::kColumnOutOfBounds);
    }
    // Date keys depend on the time zone's rules, so only text sorts are remembered.
    const bool remembered = !AsDatetimeString && fsortedby.column == AColumn && fsortedby.ascending == Ascending
        && fsortedby.atChange == fchanges;
    if (remembered) {
        return true;
    }
    // Position k of the result names the old row that belongs there, the form applyOrderInPlace
    // expects.
    const QList<int> order = stableRowOrder(sheet->cell[AColumn], Ascending, AsDatetimeString);
    bool inOrder = true;
    // When the order is the identity, nothing is moved and touch is not called.
    for (int position = 0; position < order.size() && inOrder; ++position) {
        inOrder = order[position] == position;
    }
    if (!inOrder) {
        // One flag buffer is allocated once and cleared before each column.
        std::vector<bool> placed(order.size());
        for (auto& column : sheet->cell) {
            std::fill(placed.begin(), placed.end(), false);
            applyOrderInPlace(column, order, placed);
        }
        touch();
    }
    // With nothing to exchange, Modified stays as it is.
    fsortedby = AsDatetimeString ? SortedBy{} : SortedBy{AColumn, Ascending, fchanges};
    return true;
}

// ---- searching ----

int TZAF_workbook::IndexOfRow(int column, const QString& value, bool IgnoreCase, int StartRow,
                              bool AllowPartialMatch) const
{
    // A negative start row would read rows that do not exist as empty cells.
    for (int row = qMax(StartRow, 0); row < GetRows(); ++row) {
        // A column outside the page reads as empty text on every row.
        if (matches(value, cellOrEmpty(column, row), IgnoreCase, AllowPartialMatch)) {
            return row;
        }
    }
    return -1;
}

int TZAF_workbook::IndexOfRow(int column, qint32 value, int StartRow, bool AllowPartialMatch) const
{
    // The number is compared as its text form, always case-sensitively.
    return IndexOfRow(column, IntegerToText(value), false, StartRow, AllowPartialMatch);
}

int TZAF_workbook::IndexOfRow(int column, double value, int StartRow, bool AllowPartialMatch) const
{
    return IndexOfRow(column, FloatToText(value), false, StartRow, AllowPartialMatch);
}

int TZAF_workbook::IndexOfRow(int AColumn1, int AColumn2, const QString& Avalue1, const QString& Avalue2,
                              bool AIgnoreCase, int AStartRow, bool AllowPartialMatch) const
{
    for (int row = qMax(AStartRow, 0); row < GetRows(); ++row) {
        const QString cell1 = cellOrEmpty(AColumn1, row);
        const QString cell2 = cellOrEmpty(AColumn2, row);
        // Both columns must pass the same test: both partial or both exact. One partial and one
        // exact match does not count.
        const bool bothContain =
            AllowPartialMatch && contains(Avalue1, cell1, AIgnoreCase) && contains(Avalue2, cell2, AIgnoreCase);
        const bool bothEqual = equals(Avalue1, cell1, AIgnoreCase) && equals(Avalue2, cell2, AIgnoreCase);
        if (bothContain || bothEqual) {
            return row;
        }
    }
    return -1;
}

int TZAF_workbook::NextRow(int Acolumn, const QString& Avalue, bool AIgnoreCase, bool AllowPartialMatch)
{
    // The search includes Row() itself, and -1 is stored in frow when nothing is found.
    const int found = IndexOfRow(Acolumn, Avalue, AIgnoreCase, Row(), AllowPartialMatch);
    DataLocker locker(&fwb.lock);
    frow = found;
    return found;
}

bool TZAF_workbook::FindText(const QString& TextPartToFind, int& Acol, int& Arow, int ColRangeStart, int ColRangeEnd,
                             bool AIgnoreCase)
{
    DataLocker funcLocker(&funclock);
    Acol = -1;
    Arow = -1;
    const int firstColumn = qMax(ColRangeStart, 0);
    // A negative end means every column; the end column itself is not searched.
    const int endColumn = ColRangeEnd >= 0 ? ColRangeEnd : GetColumns();
    for (int column = firstColumn; column < endColumn; ++column) {
        for (int row = 0; row < GetRows(); ++row) {
            QString cell;
            // Cells for which GetCellValue returns false are passed over.
            if (GetCellValue(column, row, cell) && contains(TextPartToFind, cell, AIgnoreCase)) {
                Acol = column;
                Arow = row;
                return true;
            }
        }
    }
    return false;
}

bool TZAF_workbook::FindMaskedText(const QString& MaskedTextToFind, int& Acol, int& Arow, int StartRow, int StartCol,
                                   int EndCol)
{
    DataLocker funcLocker(&funclock);
    const int endColumn = EndCol >= 0 ? EndCol : GetColumns();
    Acol = -1;
    Arow = -1;
    for (int column = StartCol; column < endColumn; ++column) {
        // StartRow applies to every column, not only the first one.
        for (int row = StartRow; row < GetRows(); ++row) {
            QString cell;
            if (GetCellValue(column, row, cell) && MatchWildcards(MaskedTextToFind, cell, true)) {
                Acol = column;
                Arow = row;
                return true;
            }
        }
    }
    return false;
}

// ---- column ranges ----

bool TZAF_workbook::rangeTotal(int column, int startrow, int endrow, double& total) const
{
    const TWBSheetRecord* sheet = currentSheet();
    // Requires the column to be inside the page and 0 ≤ startrow ≤ endrow < rows.
    if (!sheet || column < 0 || column >= sheet->columns || startrow < 0 || startrow > sheet->rows - 1 || endrow < 0
        || endrow > sheet->rows - 1 || endrow < startrow) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    total = 0;
    for (int row = startrow; row <= endrow; ++row) {
        // Non-numeric cells add 0: "2", "x" and "4" total 6.
        total += TextToFloat(sheet->cell[column][row].text).value_or(0);
    }
    return true;
}

bool TZAF_workbook::GetRangeAverage(int column, int startrow, int endrow, double& average) const
{
    DataLocker locker(&fwb.lock);
    double total = 0;
    if (!rangeTotal(column, startrow, endrow, total)) {
        return false;
    }
    // The divisor counts every row, numeric or not, so that example averages 2. rangeTotal
    // guarantees it is at least 1.
    average = total / double(endrow - startrow + 1);
    return true;
}

bool TZAF_workbook::GetRangeSum(int column, int startrow, int endrow, double& sum) const
{
    DataLocker locker(&fwb.lock);
    double total = 0;
    if (!rangeTotal(column, startrow, endrow, total)) {
        return false;
    }
    sum = total;
    return true;
}

bool TZAF_workbook::GetRangeMin(int column, int startrow, int endrow, double& min) const
{
    DataLocker funcLocker(&funclock);
    min = kRangeMinStart;
    for (int row = startrow; row <= endrow; ++row) {
        double value = 0;
        // The return value of GetCellValue is not checked, so an unreadable cell adds whatever
        // value it leaves, starting from 0.
        GetCellValue(column, row, value);
        min = qMin(min, value);
    }
    // An empty range (endrow < startrow) leaves the start value and returns false, as does a range
    // whose every value is at least that large.
    return min < kRangeMinStart;
}

bool TZAF_workbook::GetRangeMax(int column, int startrow, int endrow, double& max) const
{
    DataLocker funcLocker(&funclock);
    max = kRangeMaxStart;
    for (int row = startrow; row <= endrow; ++row) {
        double value = 0;
        GetCellValue(column, row, value);
        max = qMax(max, value);
    }
    // As with the minimum, an empty range returns false.
    return max > kRangeMaxStart;
}
