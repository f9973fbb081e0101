/*
 * FillShuffledPage fills a ten-column workbook page from integer row keys that a fixed seed has
 * shuffled, so each seed gives a repeatable row order. millisecondsOf times one call of a callable
 * on the steady clock. median sorts a copy of the samples and returns the middle one.
 */
#pragma once
// A directory-like page of ten columns for the workbook benchmarks, rows in random order.

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <QString>

#include "BenchNames.h"
#include "workbook/Workbook.h"

inline void FillShuffledPage(TZAF_workbook& workbook, int rows, unsigned seed)
{
    // Row i gets the content of key order[i], so contents stay the same while their order depends
    // on the seed.
    std::vector<int> order(rows);
    for (int i = 0; i < rows; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    // Each setter is called only when the size differs, so refilling a page of the same shape
    // calls neither.
    if (workbook.GetColumns() != 10) {
        workbook.SetColumns(10);
    }
    if (workbook.GetRows() != rows) {
        workbook.SetRows(rows);
    }
    for (int row = 0; row < rows; ++row) {
        // For r = 25 the surname index is 25 % 20 = 5 (Laine) and the first-name index is (25 /
        // 20) % 13 = 1 (Anna).
        const int r = order[row];
        // Surname and first name repeat, so the name column has many equal keys.
        workbook.SetCellValue(0, row,
                              QString::fromUtf8(BenchSurnames[r % BenchSurnameCount]) + u' '
                                  + QString::fromUtf8(BenchFirstNames[(r / BenchSurnameCount) % BenchFirstNameCount]));
        workbook.SetCellValue(1, row, QString(r % 3 ? "Engineer" : "Sales manager"));
        workbook.SetCellValue(2, row, QStringLiteral("person%1@example.org").arg(r));
        // The number is zero-padded to six digits: r = 3 gives 3 * 7919 = 23757, which is written
        // as "040 023757".
        workbook.SetCellValue(3, row, QStringLiteral("040 %1").arg((r * 7919) % 1000000, 6, 10, QChar(u'0')));
        workbook.SetCellValue(4, row, QStringLiteral("050 %1").arg((r * 104729) % 1000000, 6, 10, QChar(u'0')));
        workbook.SetCellValue(5, row, qint32(0));
        workbook.SetCellValue(6, row, QStringLiteral("secret%1").arg(r % 97));
        // Four keys in five leave this column empty; r = 10 gives "Room 10, building B".
        workbook.SetCellValue(7, row, r % 5 ? QString() : QStringLiteral("Room %1, building B").arg(r % 300));
        workbook.SetCellValue(8, row, qint32(0));
    }
}

template <typename Work>
double millisecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this returns the upper of the two middle values; values must not be
    // empty.
    return values[values.size() / 2];
}
