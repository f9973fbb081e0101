/*
 * Tests the CSV export by checking each output against what the import makes of it. CsvBytesOf
 * turns entries into semicolon-closed name, phone and mobile fields with CRLF line ends. It uses
 * Windows-1252 when every character fits, and otherwise UTF-8 with a byte order mark. It refuses
 * any entry the import would read back differently. ExportDirectoryToCsv takes those three columns
 * from a workbook and writes the file, leaving an older file untouched when it refuses or fails.
 */
#include "app/CsvExport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestFiles.h"
#include "workbook/Workbook.h"

namespace {

// What the import makes of the bytes.
QList<CsvEntry> importedFrom(const QByteArray& bytes)
{
    // The bytes are decoded and split exactly as the import does, so a round trip can be compared
    // field by field.
    QList<CsvEntry> entries;
    for (const QString& line : DecodeCsvLines(bytes)) {
        entries.append(ParseCsvLine(line));
    }
    return entries;
}

void expectSameEntries(const QList<CsvEntry>& actual, const QList<CsvEntry>& expected)
{
    // The ASSERT stops before indexing when the counts differ.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected[i].name) << i;
        EXPECT_EQ(actual[i].phone, expected[i].phone) << i;
        EXPECT_EQ(actual[i].mobile, expected[i].mobile) << i;
    }
}

TEST(CsvBytesOf, ImportsBackToTheSameEntriesInTheNarrowestEncoding)
{
    const struct {
        const char* what;
        QList<CsvEntry> entries;
        QByteArray bytes;
    } cases[] = {
        {"no entries", {}, ""},
        {"Windows-1252 letters stay single bytes",
         {{"\u00C5sa \u00D6berg", "+46 8 123", ""}, {"", "", ""}, {" Bo ", " 1 ", " 2 "}},
         "\xC5sa \xD6"
         "berg;+46 8 123;;\r\n;;;\r\n Bo ; 1 ; 2 ;\r\n"},
        {"anything wider makes the file UTF-8 with a mark",
         {{"Zo\u00EB \u674E", "1", "2"}, {"\u00C5sa", "3", ""}},
         "\xEF\xBB\xBFZo\xC3\xAB \xE6\x9D\x8E;1;2;\r\n\xC3\x85sa;3;;\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        const QByteArray bytes = CsvBytesOf(c.entries, error);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(bytes, c.bytes);
        // Each output must also import back to the same entries, spaces included.
        expectSameEntries(importedFrom(bytes), c.entries);
    }
}

// Semicolons and line breaks would split fields or lines, and characters the import rewrites into
// other letters would not survive the round trip.
TEST(CsvBytesOf, RefusesEntriesTheImportWouldReadDifferently)
{
    const struct {
        const char* what;
        CsvEntry entry;
    } cases[] = {
        {"semicolon in the name", {"Smith; Anna", "1", "2"}},
        {"semicolon in the mobile number", {"Anna", "1", "2;3"}},
        {"line feed", {"Anna", "1\n2", ""}},
        {"carriage return", {"Anna\r", "", ""}},
        {"a letter the import repairs", {"\u201Eberg", "", ""}},
        {"the repaired ring letter", {"\u008Fsa", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // The bad entry comes second, so the error names entry 2 and quotes its name; no bytes are
        // returned even though entry 1 is fine.
        EXPECT_EQ(CsvBytesOf({{"Fine", "1", "2"}, c.entry}, error), QByteArray());
        EXPECT_TRUE(error.startsWith("entry 2 (\"" + c.entry.name + "\")")) << error.toStdString();
    }
}

TEST(ExportDirectoryToCsv, WritesEveryRowOrNothing)
{
    QTemporaryDir folder;
    TZAF_workbook workbook;
    // Column 0 is the name, 3 the phone and 4 the mobile; row 1 has only a name.
    workbook.SetRows(2);
    workbook.SetCellValue(0, 0, QStringLiteral("Anna"));
    workbook.SetCellValue(1, 0, QStringLiteral("Engineer"));  // only name, phone and mobile go out
    workbook.SetCellValue(3, 0, QStringLiteral("123"));
    workbook.SetCellValue(4, 0, QStringLiteral("456"));
    workbook.SetCellValue(0, 1, QStringLiteral("Bo"));

    const QString path = folder.filePath("out.csv");
    CsvExportResult result = ExportDirectoryToCsv(workbook, path);
    EXPECT_TRUE(result.written) << result.error.toStdString();
    EXPECT_EQ(result.entries, 2);
    // Empty phone and mobile fields still get their closing semicolons.
    EXPECT_EQ(readFile(path), "Anna;123;456;\r\nBo;;;\r\n");

    // A refused export leaves the older file as it was.
    workbook.SetCellValue(0, 1, QStringLiteral("Bo;Ek"));
    result = ExportDirectoryToCsv(workbook, path);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(readFile(path), "Anna;123;456;\r\nBo;;;\r\n");

    // A path inside a missing folder fails with an error text.
    result = ExportDirectoryToCsv(workbook, folder.filePath("missing/out.csv"));
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.error.isEmpty());
}

}  // namespace
