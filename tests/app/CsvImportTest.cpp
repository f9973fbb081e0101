/*
 * Tests the CSV import, which replaces a workbook's rows with the name, phone and mobile read from
 * a semicolon-separated file. DecodeCsvLines turns bytes into lines, choosing the encoding from a
 * byte order mark and otherwise reading Windows-1252. ParseCsvLine takes the first three
 * semicolon-closed fields and maps a few characters back to letters. ImportDirectoryFromCsv reads
 * the file, replaces every row, saves the workbook and reports one log line through a callback.
 * The fixture saves a one-row workbook first, so tests can confirm that a failed import changes
 * neither memory nor file.
 */
#include "app/CsvImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "workbook/Workbook.h"

#include "TestFiles.h"

namespace {

// Name, phone and mobile of every row, "|" between fields.
QStringList entriesOf(const TZAF_workbook& workbook)
{
    QStringList rows;
    for (int row = 0; row < workbook.GetRows(); ++row) {
        // Column 0 is the name, 3 the phone and 4 the mobile.
        rows.append(workbook.GetCellAsString(0, row) + '|' + workbook.GetCellAsString(3, row) + '|'
                    + workbook.GetCellAsString(4, row));
    }
    return rows;
}

class CsvImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        workbook_.SetRows(1);
        workbook_.SetCellValue(0, 0, QStringLiteral("Old Entry"));
        workbook_.SetCellValue(1, 0, QStringLiteral("Old title"));
        // Saving first gives the workbook a data file for the import to save into; a workbook
        // never saved still imports but reports saved as false.
        ASSERT_TRUE(workbook_.SaveWorkbook(dataPath()));
    }

    QString dataPath() const { return folder_.filePath(QStringLiteral("Corvale.zwb")); }
    QString csvPath() const { return folder_.filePath(QStringLiteral("staff.csv")); }

    CsvImportResult import()
    {
        // Log lines are collected in log_, so tests can check exactly what the import reported.
        return ImportDirectoryFromCsv(workbook_, csvPath(), [this](const QString& line) { log_.append(line); });
    }

    QTemporaryDir folder_;
    TZAF_workbook workbook_;
    QStringList log_;
};

}  // namespace

TEST(ParseCsvLine, TakesThreeSemicolonClosedFields)
{
    // A field counts only when a semicolon closes it: "Anna;123" keeps Anna but loses 123, and
    // fields after the third are dropped. Spaces stay as typed. U+201E becomes ä, U+201D becomes ö
    // and U+008F becomes Å; U+201C and other characters stay as they are.
    const std::pair<QString, QString> cases[] = {
        {"Name;Phone;Gsm;", "Name|Phone|Gsm"},
        {"", "||"},
        {"Anna;123;", "Anna|123|"},
        {"Anna;123", "Anna||"},  // an unclosed field is lost
        {"Anna", "||"},
        {"Anna;123;456;extra;", "Anna|123|456"},
        {" Anna ; 1 2;;", " Anna | 1 2|"},
        {u"J\u201Ervi \u201Dst\u008Fberg;;;"_qs, u"J\u00E4rvi \u00F6st\u00C5berg||"_qs},
        {u"\u201C\u00E4;;;"_qs, u"\u201C\u00E4||"_qs},  // nothing else is changed
    };
    for (const auto& [line, expected] : cases) {
        const CsvEntry entry = ParseCsvLine(line);
        EXPECT_EQ(entry.name + '|' + entry.phone + '|' + entry.mobile, expected) << line.toStdString();
    }
}

TEST(DecodeCsvLines, ByteOrderMarkDecidesTheEncodingAndAnyLineEndSplits)
{
    // A UTF-8 mark or a UTF-16 mark in either byte order picks that encoding, and other bytes
    // decode as Windows-1252, so 0x84 becomes U+201E. CR, LF and CRLF each end one line, and a
    // final line end adds no extra line, so "\r\r\n" gives two empty lines.
    const std::pair<QByteArray, QStringList> cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"\x84rla;1;", {u"\u201Erla;1;"_qs}},
        {"\xC5sa;1;", {u"\u00C5sa;1;"_qs}},
        {"\xEF\xBB\xBF\xC3\x85sa;1;\r\nB;", {u"\u00C5sa;1;"_qs, "B;"}},
        {QByteArray("\xFF\xFE\xC5\0;\0\r\0\n\0B\0", 12), {u"\u00C5;"_qs, "B"}},
        {QByteArray("\xFE\xFF\0\xC5\0;\0\n\0B", 10), {u"\u00C5;"_qs, "B"}},
    };
    for (const auto& [bytes, lines] : cases) {
        EXPECT_EQ(DecodeCsvLines(bytes), lines) << bytes.toHex().toStdString();
    }
}

TEST_F(CsvImportTest, ReplacesEveryRowSavesAndLogs)
{
    // The header line is imported as an ordinary entry, the blank line becomes an empty row, and
    // "Smith John;99" loses its unclosed phone field.
    writeFile(csvPath(), "Name;Phone;Gsm;\r\nJ\x84rvi Anna;123;456;\r\n\r\nSmith John;99\r\n");
    const CsvImportResult result = import();
    EXPECT_TRUE(result.imported);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.error, QString());
    const QStringList expected = {"Name|Phone|Gsm", u"J\u00E4rvi Anna|123|456"_qs, "||", "Smith John||"};
    EXPECT_EQ(entriesOf(workbook_), expected);
    EXPECT_EQ(workbook_.GetCellAsString(1, 0), QString());  // no column of an old row survives
    EXPECT_EQ(log_, QStringList{"New corvale imported from the CSV file"});

    TZAF_workbook reopened;
    // Reopening the data file shows the rows were saved, not only changed in memory.
    ASSERT_TRUE(reopened.OpenWorkbook(dataPath()));
    EXPECT_EQ(entriesOf(reopened), expected);
}

TEST_F(CsvImportTest, EmptyFileLeavesAnEmptySavedDirectory)
{
    writeFile(csvPath(), "");
    EXPECT_TRUE(import().saved);
    // An empty file clears every row and still saves and logs once.
    EXPECT_EQ(workbook_.GetRows(), 0);
    TZAF_workbook reopened;
    ASSERT_TRUE(reopened.OpenWorkbook(dataPath()));
    EXPECT_EQ(reopened.GetRows(), 0);
    EXPECT_EQ(log_.size(), 1);
}

TEST_F(CsvImportTest, UnreadableFileChangesNothing)
{
    const QByteArray dataBefore = readFile(dataPath());
    // No CSV file exists yet, so this first import fails to open it.
    const CsvImportResult missing = import();
    EXPECT_FALSE(missing.imported);
    EXPECT_NE(missing.error, QString());

    writeFile(csvPath(), "A;1;2;\r\n");
    // Clearing every permission makes the file unreadable for an ordinary user.
    QFile::setPermissions(csvPath(), QFileDevice::Permissions());
    if (!QFile(csvPath()).open(QIODevice::ReadOnly)) {  // root may read it all the same
        EXPECT_NE(import().error, QString());
    }
    EXPECT_EQ(entriesOf(workbook_), QStringList{"Old Entry||"});
    EXPECT_EQ(readFile(dataPath()), dataBefore);
    EXPECT_EQ(log_, QStringList());
}

TEST(CsvImport, WorkbookWithoutDataFileStillImportsAndLogs)
{
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("staff.csv"));
    writeFile(csv, "Anna;1;2;\n");
    TZAF_workbook workbook;
    QStringList log;
    const CsvImportResult result =
        ImportDirectoryFromCsv(workbook, csv, [&](const QString& line) { log.append(line); });
    EXPECT_TRUE(result.imported);
    // imported and saved are reported separately; here the rows change but nothing is saved.
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(entriesOf(workbook), QStringList{"Anna|1|2"});
    EXPECT_EQ(log.size(), 1);
}
