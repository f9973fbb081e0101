/*
 * Implements the workbook's data store. Each public operation takes the recursive data lock in fwb
 * and calls an unlocked step that works on the page returned by currentSheet. Content changes go
 * through touch, which stamps Modified with the current time and raises the change count that
 * readers compare. SetPage and the cursor moves do not call touch, and SetCreated and SetModified
 * store their value without touching anything else. Typed cell overloads convert to or from text
 * outside the lock and delegate to the string versions, which take the lock.
 */
#include "workbook/Workbook.h"

#include <QMutexLocker>

#include "util/DayDate.h"
#include "util/NumberText.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookMessages.h"

namespace {

using DataLocker = QMutexLocker<QRecursiveMutex>;

constexpr char kRevisionText[] = "TZAF_workbook 1.34";
// SetPages accepts at most 511 pages.
constexpr int kPageLimit = 512;  // page counts from this value up are refused

// The component's own defaults, which the owning window also stores.
constexpr char kStoredAuthor[] = "nobody";
constexpr char kStoredEditor[] = "unknown";
// The values the owning window stores for a new workbook.
constexpr double kStoredCreated = 39704.38155027778;   // 2008-09-13 09:09:25.944
constexpr double kStoredModified = 40809.73030005787;  // 2011-09-23 17:31:37.925
constexpr int kStoredPages = 1;
constexpr int kStoredPage = 0;
constexpr int kStoredColumns = 10;
constexpr int kStoredRows = 0;

}  // namespace

TZAF_workbook::TZAF_workbook(QObject* owner) : QObject(owner), fversion(QString::fromLatin1(kRevisionText))
{
    fwb.author = QString::fromLatin1(kStoredAuthor);
    fwb.created = Now();
    fwb.editor = QString::fromLatin1(kStoredEditor);
    fwb.modified = Now();
    // The page comes first, because column and row counts live in the current page and fail
    // without one. A column comes before the rows, because setRowsUnlocked refuses a page that has
    // no columns.
    SetPages(1);
    SetPage(0);
    SetColumns(1);
    SetRows(0);
    ClearAllPages();

    // What the owning window applies after construction, in its order; Pages and Rows
    // equal the current counts and are refused silently, Columns sets modified to now.
    SetAuthor(QString::fromLatin1(kStoredAuthor));
    SetCreated(kStoredCreated);
    SetEditor(QString::fromLatin1(kStoredEditor));
    SetModified(kStoredModified);
    SetPages(kStoredPages);
    SetPage(kStoredPage);
    SetColumns(kStoredColumns);
    SetRows(kStoredRows);
    SetPriority(TWB_text);
    SetAllowExceptions(false);
}

TZAF_workbook::~TZAF_workbook()
{
    ClearAllPages();
}

// ---- internal steps (data lock held by the caller) ----

TWBSheetRecord* TZAF_workbook::currentSheet()
{
    const int index = fwb.currentpage;
    // The index is checked against both the page count and the stored list. The result is null
    // when there is no page, for example after SetPages(0) leaves currentpage at -1.
    if (index < 0 || index >= fwb.pages || index >= fwb.page.size()) {
        return nullptr;
    }
    return &fwb.page[index];
}

const TWBSheetRecord* TZAF_workbook::currentSheet() const
{
    const int index = fwb.currentpage;
    if (index < 0 || index >= fwb.pages || index >= fwb.page.size()) {
        return nullptr;
    }
    return &fwb.page[index];
}

bool TZAF_workbook::cellExists(int column, int row) const
{
    const TWBSheetRecord* sheet = currentSheet();
    return sheet && column >= 0 && column < sheet->columns && row >= 0 && row < sheet->rows;
}

// Every content change goes through here, and ChangeCount readers rely on the count rising with
// each such change.
void TZAF_workbook::touch()
{
    fwb.modified = Now();
    ++fchanges;
}

// It returns false so that callers can write return fail(...). When it throws instead, the
// caller's DataLocker releases the lock during unwinding.
bool TZAF_workbook::fail(const char* message) const
{
    if (fallowriseexceptions) {
        throw WorkbookError(QString::fromLatin1(message));
    }
    return false;
}

bool TZAF_workbook::setColumnsUnlocked(int value)
{
    TWBSheetRecord* sheet = currentSheet();
    // Setting the current count again counts as a failure, not as a no-op.
    if (!sheet || value < 0 || value == sheet->columns) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    const int oldColumns = sheet->columns;
    // Example: growing from 3 to 5 columns on a 4-row page keeps columns 0 to 2 and gives columns
    // 3 and 4 four empty cells each. Shrinking the page drops the trailing columns and their
    // texts.
    sheet->cell.resize(value);
    for (int column = oldColumns; column < value; ++column) {
        sheet->cell[column].resize(sheet->rows);
    }
    sheet->columns = value;
    touch();
    return true;
}

bool TZAF_workbook::setRowsUnlocked(int value)
{
    TWBSheetRecord* sheet = currentSheet();
    // Row counts are kept per column, and a page with no columns is refused.
    if (!sheet || value == sheet->rows || sheet->columns == 0 || value < 0) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    for (auto& column : sheet->cell) {
        column.resize(value);
    }
    sheet->rows = value;
    touch();
    return true;
}

bool TZAF_workbook::setCellUnlocked(int column, int row, const QString& value)
{
    if (!cellExists(column, row)) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    // cellExists has already shown that currentSheet is not null and that both indices are in
    // range.
    currentSheet()->cell[column][row].text = value;
    touch();
    return true;
}

bool TZAF_workbook::getCellUnlocked(int column, int row, QString& value) const
{
    if (!cellExists(column, row)) {
        return fail(WorkbookMessages::kIndexOutOfBounds);
    }
    value = currentSheet()->cell[column][row].text;
    return true;
}

bool TZAF_workbook::clearPageUnlocked(int pageindex)
{
    // Any page may be cleared, not only the current one. Its cells stay in place with empty texts,
    // and its counts do not change.
    if (pageindex < 0 || pageindex >= fwb.pages || pageindex >= fwb.page.size()) {
        return fail(WorkbookMessages::kPageOutOfBounds);
    }
    for (auto& column : fwb.page[pageindex].cell) {
        for (auto& cell : column) {
            cell.text.clear();
        }
    }
    // The cursor returns to (0, 0) even when the cleared page is not the current one.
    frow = 0;
    fcol = 0;
    touch();
    return true;
}

// ---- properties ----

QString TZAF_workbook::Version() const
{
    return fversion;
}

// Writes are dropped, and Version stays the text set at construction.
void TZAF_workbook::SetVersion(const QString&)
{
}

QString TZAF_workbook::Document() const
{
    DataLocker locker(&fwb.lock);
    return fwb.filename;
}

// Writes are dropped, and Document always reads fwb.filename.
void TZAF_workbook::SetDocument(const QString&)
{
}

QString TZAF_workbook::Author() const
{
    DataLocker locker(&fwb.lock);
    return fwb.author;
}

void TZAF_workbook::SetAuthor(const QString& value)
{
    DataLocker locker(&fwb.lock);
    fwb.author = value;
    touch();
}

double TZAF_workbook::Created() const
{
    DataLocker locker(&fwb.lock);
    return fwb.created;
}

// Unlike SetAuthor, this does not call touch, so Modified and the change count keep their values.
void TZAF_workbook::SetCreated(double value)
{
    DataLocker locker(&fwb.lock);
    fwb.created = value;
}

QString TZAF_workbook::Editor() const
{
    DataLocker locker(&fwb.lock);
    return fwb.editor;
}

void TZAF_workbook::SetEditor(const QString& value)
{
    DataLocker locker(&fwb.lock);
    fwb.editor = value;
    touch();
}

double TZAF_workbook::Modified() const
{
    DataLocker locker(&fwb.lock);
    return fwb.modified;
}

// Calling touch here would immediately overwrite the stored value with the current time.
void TZAF_workbook::SetModified(double value)
{
    DataLocker locker(&fwb.lock);
    fwb.modified = value;
}

int TZAF_workbook::GetPages() const
{
    DataLocker locker(&fwb.lock);
    return fwb.pages;
}

bool TZAF_workbook::SetPages(int value)
{
    DataLocker locker(&fwb.lock);
    // A negative count is treated as 0, so SetPages(-3) on an empty workbook fails as setting the
    // same count.
    value = qMax(value, 0);
    if (value >= kPageLimit || value == fwb.pages) {
        return fail(WorkbookMessages::kPageOutOfBounds);
    }
    fwb.pages = value;
    fwb.page.resize(value);
    // Example: with 3 pages and page 2 current, SetPages(2) makes page 1 current. SetPages(0)
    // leaves currentpage at -1.
    if (fwb.currentpage > value - 1) {
        fwb.currentpage = value - 1;
    }
    if (fwb.currentpage < 0 && value > 0) {
        fwb.currentpage = 0;
    }
    // A creation stamp below one day is treated as unset.
    if (fwb.created < 1.0) {
        fwb.created = Now();
    }
    touch();
    return true;
}

int TZAF_workbook::GetPage() const
{
    DataLocker locker(&fwb.lock);
    return fwb.currentpage;
}

void TZAF_workbook::SetPage(int value)
{
    DataLocker locker(&fwb.lock);
    // Only a valid index different from the current one switches the page. The switch raises the
    // change count without touch, so Modified stays the same.
    if (value >= 0 && value <= fwb.pages - 1 && value != fwb.currentpage) {
        fwb.currentpage = value;
        ++fchanges;
    }
}

int TZAF_workbook::GetColumns() const
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    return sheet ? sheet->columns : -1;
}

bool TZAF_workbook::SetColumns(int value)
{
    DataLocker locker(&fwb.lock);
    return setColumnsUnlocked(value);
}

int TZAF_workbook::GetRows() const
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    return sheet ? sheet->rows : -1;
}

bool TZAF_workbook::SetRows(int value)
{
    DataLocker locker(&fwb.lock);
    return setRowsUnlocked(value);
}

// ---- clearing ----

bool TZAF_workbook::ClearRow(int ARowIndex, const QString& AZeroContent)
{
    DataLocker locker(&fwb.lock);
    TWBSheetRecord* sheet = currentSheet();
    // The row must be inside the current page; AZeroContent is written into every column of that
    // row.
    if (!sheet || ARowIndex < 0 || ARowIndex > sheet->rows - 1) {
        return fail(WorkbookMessages::kRowOutOfBounds);
    }
    for (auto& column : sheet->cell) {
        column[ARowIndex].text = AZeroContent;
    }
    // This pulls a cursor that lies past the last row back onto the last row.
    if (frow > sheet->rows - 1) {
        frow = sheet->rows - 1;
    }
    touch();
    return true;
}

bool TZAF_workbook::ClearPage(int pageindex)
{
    DataLocker locker(&fwb.lock);
    return clearPageUnlocked(pageindex);
}

void TZAF_workbook::ClearAllPages()
{
    DataLocker locker(&fwb.lock);
    // Each page is cleared in turn through the unlocked step while the data lock is held, so no
    // other thread sees a half-cleared workbook.
    for (int index = 0; index < fwb.pages; ++index) {
        clearPageUnlocked(index);
    }
}

// ---- cells by position ----

bool TZAF_workbook::SetCellValue(int column, int row, const QString& value)
{
    DataLocker locker(&fwb.lock);
    return setCellUnlocked(column, row, value);
}

bool TZAF_workbook::SetCellValue(int column, int row, qint32 value)
{
    // The number becomes text before the lock is taken, and the string overload does the locking
    // and the bounds check.
    return SetCellValue(column, row, IntegerToText(value));
}

bool TZAF_workbook::SetCellValue(int column, int row, qint64 value)
{
    return SetCellValue(column, row, IntegerToText(value));
}

bool TZAF_workbook::SetCellValue(int column, int row, double value)
{
    return SetCellValue(column, row, FloatToText(value));
}

bool TZAF_workbook::GetCellValue(int column, int row, QString& value) const
{
    DataLocker locker(&fwb.lock);
    return getCellUnlocked(column, row, value);
}

bool TZAF_workbook::GetCellValue(int column, int row, qint32& value) const
{
    QString text;
    // A failed text read and unparsable text both give 0 and false. A parse failure never goes
    // through fail, so it never throws; only the text read can throw.
    const std::optional<qint32> number = GetCellValue(column, row, text) ? TextToInt32(text) : std::nullopt;
    value = number.value_or(0);
    return number.has_value();
}

bool TZAF_workbook::GetCellValue(int column, int row, qint64& value) const
{
    QString text;
    const std::optional<qint64> number = GetCellValue(column, row, text) ? TextToInt64(text) : std::nullopt;
    value = number.value_or(0);
    return number.has_value();
}

bool TZAF_workbook::GetCellValue(int column, int row, double& value) const
{
    QString text;
    const std::optional<double> number = GetCellValue(column, row, text) ? TextToFloat(text) : std::nullopt;
    value = number.value_or(0);
    return number.has_value();
}

QString TZAF_workbook::GetCellAsString(int AColumn, int ARow) const
{
    QString text;
    GetCellValue(AColumn, ARow, text);
    return text;
}

bool TZAF_workbook::CopyRowTexts(const QList<int>& columns, TWBRowTexts& texts) const
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    // With no current page there are no rows, so the copy is empty apart from its column count.
    const int rows = sheet ? sheet->rows : 0;
    QList<const QList<TWBCellRecord>*> sources;
    bool allExist = true;
    for (int column : columns) {
        const bool exists = sheet && column >= 0 && column < sheet->columns;
        // A column that does not exist keeps a null source, so it still takes one slot in each
        // row.
        sources.append(exists ? &sheet->cell[column] : nullptr);
        allExist = allExist && exists;
    }
    // A first pass sums the text lengths so that ftext is allocated once.
    qsizetype total = 0;
    for (const auto* source : sources) {
        for (int row = 0; source && row < rows; ++row) {
            total += (*source)[row].text.size();
        }
    }
    texts.fcolumns = int(columns.size());
    texts.fchanges = fchanges;
    texts.ftext.clear();
    texts.ftext.reserve(total);
    texts.fends.clear();
    texts.fends.reserve(qsizetype(rows) * columns.size());
    for (int row = 0; row < rows; ++row) {
        for (const auto* source : sources) {
            if (source) {
                const QString& text = (*source)[row].text;
                texts.ftext.append(text.constData(), text.size());  // a copy, never a shared string
            }
            // fends gets one entry per row and asked column, row by row. Example: columns {0, 7}
            // on a 2-column page whose column 0 holds "a" and "b" give ftext "ab" and fends [1, 1,
            // 2, 2]; column 7 reads as empty.
            texts.fends.append(texts.ftext.size());
        }
    }
    // The copy is filled before any failure, so texts is complete even when fail throws.
    return allExist || rows == 0 || fail(WorkbookMessages::kIndexOutOfBounds);
}

quint64 TZAF_workbook::ChangeCount() const
{
    DataLocker locker(&fwb.lock);
    return fchanges;
}

qint64 TZAF_workbook::GetCellAsInt(int AColumn, int ARow) const
{
    qint64 value = 0;
    GetCellValue(AColumn, ARow, value);
    return value;
}

double TZAF_workbook::GetCellAsFloat(int AColumn, int ARow) const
{
    double value = 0;
    GetCellValue(AColumn, ARow, value);
    return value;
}

// ---- the cursor ----
// Without a valid current page the moves that need its size leave the cursor alone.

int TZAF_workbook::Row() const
{
    DataLocker locker(&fwb.lock);
    return frow;
}

int TZAF_workbook::Col() const
{
    DataLocker locker(&fwb.lock);
    return fcol;
}

void TZAF_workbook::Row(int ARow)
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    // Only the upper bound is compared with the row count.
    if (sheet && ARow != frow && ARow < sheet->rows) {
        frow = ARow;
    }
}

void TZAF_workbook::Col(int ACol)
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    if (sheet && ACol != fcol && ACol < sheet->columns) {
        fcol = ACol;
    }
}

int TZAF_workbook::FirstRow()
{
    DataLocker locker(&fwb.lock);
    frow = 0;
    return frow;
}

bool TZAF_workbook::PrevRow()
{
    DataLocker locker(&fwb.lock);
    if (frow > 0) {
        --frow;
        return true;
    }
    return false;
}

bool TZAF_workbook::NextRow()
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    // The cursor stops at the last row and reports false rather than wrapping.
    if (sheet && frow < sheet->rows - 1) {
        ++frow;
        return true;
    }
    return false;
}

int TZAF_workbook::LastRow()
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    if (!sheet) {
        return -1;
    }
    // On a page with no rows, this sets the cursor to -1 and returns -1.
    frow = sheet->rows - 1;
    return frow;
}

int TZAF_workbook::FirstCol()
{
    DataLocker locker(&fwb.lock);
    fcol = 0;
    return fcol;
}

bool TZAF_workbook::PrevCol()
{
    DataLocker locker(&fwb.lock);
    if (fcol > 0) {
        --fcol;
        return true;
    }
    return false;
}

bool TZAF_workbook::NextCol()
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    if (sheet && fcol < sheet->columns - 1) {
        ++fcol;
        return true;
    }
    return false;
}

int TZAF_workbook::LastCol()
{
    DataLocker locker(&fwb.lock);
    const TWBSheetRecord* sheet = currentSheet();
    if (!sheet) {
        return -1;
    }
    fcol = sheet->columns - 1;
    return fcol;
}

bool TZAF_workbook::SetCellValue(const QString& value)
{
    DataLocker locker(&fwb.lock);
    // A cursor that points outside the page fails as an index out of bounds.
    return setCellUnlocked(fcol, frow, value);
}

bool TZAF_workbook::SetCellValue(qint64 value)
{
    return SetCellValue(IntegerToText(value));
}

bool TZAF_workbook::SetCellValue(double value)
{
    return SetCellValue(FloatToText(value));
}

QString TZAF_workbook::GetCellValueAsString() const
{
    DataLocker locker(&fwb.lock);
    QString text;
    getCellUnlocked(fcol, frow, text);
    return text;
}

qint64 TZAF_workbook::GetCellValueAsInt() const
{
    // Text that does not parse gives 0, which looks the same as a stored 0.
    return TextToInt64(GetCellValueAsString()).value_or(0);
}

double TZAF_workbook::GetCellValueAsFloat() const
{
    return TextToFloat(GetCellValueAsString()).value_or(0);
}

// ---- the callers' lock ----

void TZAF_workbook::Lock()
{
    // This lock is separate from the data lock that the operations take, so holding it does not
    // block single operations from other threads. Only other Lock callers wait. It is recursive,
    // and every Lock needs one UnLock on the same thread.
    fuserlock.lock();
}

void TZAF_workbook::UnLock()
{
    fuserlock.unlock();
}
