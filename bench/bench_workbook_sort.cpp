// Prints the time of SortByColumn on pages of 1,000 and 10,000 rows, in random order and
// already sorted, against the plain nested-loop sort on the same rows.
#include <cstdio>

#include <QStringList>

#include "../tests/workbook/NestedLoopSort.h"
#include "WorkbookBenchPage.h"

namespace {

constexpr int kRepetitions = 5;

// Copies every cell as text, column by column, so the nested-loop sort gets the same rows and the
// two results can be compared with ==.
QList<QStringList> columnsOf(const TZAF_workbook& workbook)
{
    QList<QStringList> columns;
    for (int column = 0; column < workbook.GetColumns(); ++column) {
        QStringList cells;
        for (int row = 0; row < workbook.GetRows(); ++row) {
            cells.append(workbook.GetCellAsString(column, row));
        }
        columns.append(cells);
    }
    return columns;
}

void run(int rows, int column, const char* columnName)
{
    std::vector<double> randomTimes;
    std::vector<double> sortedTimes;
    TZAF_workbook workbook;
    for (int k = 0; k < kRepetitions; ++k) {
        // Each repetition refills the page with another seed (100 + k), so the random timings
        // cover five different shuffles; the second SortByColumn then runs on rows the first has
        // just sorted.
        FillShuffledPage(workbook, rows, 100 + k);
        randomTimes.push_back(millisecondsOf([&] { workbook.SortByColumn(column, true, false); }));
        sortedTimes.push_back(millisecondsOf([&] { workbook.SortByColumn(column, true, false); }));
    }
    // Seed 100 rebuilds the first repetition's page, so the nested-loop sort and the comparison
    // below use a known shuffle; the nested loop is timed once, not as a median.
    FillShuffledPage(workbook, rows, 100);
    QList<QStringList> plain = columnsOf(workbook);
    const double nestedLoop = millisecondsOf([&] { nestedLoopSort(plain, column, true); });
    workbook.SortByColumn(column, true, false);
    // The workbook's sort must give exactly the columns the nested-loop sort gives, otherwise the
    // printed line ends with RESULTS DIFFER.
    const bool same = columnsOf(workbook) == plain;
    const double random = median(randomTimes);
    std::printf("%6d rows by %-5s random %9.3f ms   sorted %9.3f ms   nested loop %10.1f ms   ratio %8.0fx%s\n", rows,
                columnName, random, median(sortedTimes), nestedLoop, nestedLoop / random,
                same ? "" : "   RESULTS DIFFER");
}

}  // namespace

int main()
{
    for (int rows : {1000, 10000}) {
        run(rows, 0, "name");
        run(rows, 3, "phone");
    }
    return 0;
}
