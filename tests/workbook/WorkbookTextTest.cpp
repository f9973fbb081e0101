/*
 * Tests how the workbook converts its pages to and from text: CSV strings and files, HTML strings
 * and files, and single rows or columns as string lists. Each test builds a fresh workbook, fills
 * it through the shared helpers, runs one import or export and compares the exact result,
 * including the "\r\n" line ends and the separator written after every cell. Under the priority a
 * workbook starts with, an empty cell exports as "0".
 */
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "WorkbookTestSupport.h"
#include "workbook/WorkbookError.h"

namespace {

// The header and footer that ExportHTMLText puts around the rows. A page without rows yields just
// these two joined.
const QString kHtmlOpening = QStringLiteral("<html>\r\n<body background=#cccccc>\r\n<table width=100% border=0>\r\n");
const QString kHtmlClosing = QStringLiteral("</table>\r\n</body>\r\n</html>");

// Two columns: (a, b) and (c, empty).
void fillSmallPage(TZAF_workbook& workbook)
{
    // fillRows only ever widens the page, so the width is set first to make it exactly two
    // columns.
    workbook.SetColumns(2);
    fillRows(workbook, {{"a", "b"}, {"c", ""}});
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so the comparison fails instead of the test
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WorkbookText, CsvExportRendersCellsByPriority)
{
    // Pins the number formats so that the numeric renderings below do not depend on the machine's
    // locale.
    ScopedLocaleFormats formats(pointLocaleFormats());
    TZAF_workbook workbook;
    fillSmallPage(workbook);
    // The preset text shows that the export replaces the string rather than appending to it.
    QString text = QStringLiteral("overwritten");
    EXPECT_TRUE(workbook.ExportCSVText(text, u';'));
    EXPECT_EQ(text, QStringLiteral("a;b;\r\nc;0;\r\n"));

    fillRows(workbook, {{"007", "0"}, {"abc", "1e3"}});
    // TWB_double renders numeric text as a number ("007" becomes 7, "1e3" becomes 1000) and leaves
    // "abc" as text. TWB_text keeps the text as typed.
    workbook.SetPriority(TWB_double);
    workbook.ExportCSVText(text, u',');
    EXPECT_EQ(text, QStringLiteral("7,0,\r\nabc,1000,\r\n"));
    workbook.SetPriority(TWB_text);
    workbook.ExportCSVText(text, u',');
    EXPECT_EQ(text, QStringLiteral("007,0,\r\nabc,1e3,\r\n"));

    // With no rows the export is an empty string.
    workbook.SetRows(0);
    workbook.ExportCSVText(text, u',');
    EXPECT_EQ(text, QString());
}

TEST(WorkbookText, CsvImport)
{
    struct Case {
        const char* name;
        QString text;
        bool result;
        int columns;
        QStringList rows;
    };
    // Only "\r\n" ends a line, and a lone CR or LF stays inside the field. A field counts only
    // when a separator follows it. A failed import still leaves zero columns and no rows.
    const std::vector<Case> cases = {
        {"two rows", "x;y;\r\nz;\r\n", true, 2, {"x|y|", "z||"}},
        {"no final line end", "x;y", false, 0, {}},
        {"text after the last separator is dropped", "x;y\r\n", true, 1, {"x|"}},
        {"lone CR and LF stay in the line", "a\nb;c\r;\r\n", true, 2, {"a\nb|c\r|"}},
        {"a line without fields before any column", "none\r\nx;\r\n", true, 1, {"x|"}},
        {"a line without fields later is an empty row", "x;\r\nnone\r\n", true, 1, {"x|", "|"}},
        {"wider later lines widen the page", "x;\r\np;q;r;\r\n", true, 3, {"x|||", "p|q|r|"}},
        {"empty text", "", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZAF_workbook workbook;
        // The page is filled first, so each case shows that the import replaces the old contents.
        fillSmallPage(workbook);
        EXPECT_EQ(workbook.ImportCSVText(c.text, u';'), c.result);
        EXPECT_EQ(workbook.Columns(), c.columns);
        EXPECT_EQ(rowTexts(workbook), c.rows);
    }
}

TEST(WorkbookText, CsvExportImportKeepsThePageButEmptyCells)
{
    TZAF_workbook source;
    source.SetColumns(3);
    // "040" keeps its leading zero through the round trip, but empty cells come back as "0",
    // because the export wrote that text for them.
    fillRows(source, {{"Smith", "", "040"}, {"\u00d6berg", "x", ""}});
    QString text;
    source.ExportCSVText(text, u'\t');
    TZAF_workbook copy;
    ASSERT_TRUE(copy.ImportCSVText(text, u'\t'));
    EXPECT_EQ(rowTexts(copy), QStringList({"Smith|0|040|", "\u00d6berg|x|0|"}));
}

TEST(WorkbookText, HtmlExports)
{
    TZAF_workbook workbook;
    workbook.SetColumns(1);
    QString html;
    EXPECT_TRUE(workbook.ExportHTMLText(html));
    EXPECT_EQ(html, kHtmlOpening + kHtmlClosing);

    fillSmallPage(workbook);
    workbook.SetCellValue(0, 0, QStringLiteral("<b>&"));
    workbook.ExportHTMLText(html);
    // Prefix of every cell in the string export. The cell text follows it unchanged, as "<b>&"
    // shows.
    const QString cell = QStringLiteral("<td width=100% bgcolor=#ffffff><font size=2 color=#000000>");
    EXPECT_EQ(html,
              kHtmlOpening + "<tr>\r\n" + cell + "<b>&</td>" + cell + "b</td></tr>\r\n<tr>\r\n" + cell + "c</td>" + cell
                  + "0</td></tr>\r\n" + kHtmlClosing);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.html"));
    // The file layout differs from ExportHTMLText: cells have no width, each cell and each "</tr>"
    // ends its own line, and the file ends with "\r\n".
    ASSERT_TRUE(workbook.ExportHTMLFile(path));
    EXPECT_EQ(readBytes(path),
              QByteArray("<html>\r\n<body background=#cccccc>\r\n<table width=100% border=0>\r\n<tr>\r\n"
                         "<td bgcolor=#ffffff><font size=2 color=#000000><b>&</td>\r\n"
                         "<td bgcolor=#ffffff><font size=2 color=#000000>b</td>\r\n</tr>\r\n<tr>\r\n"
                         "<td bgcolor=#ffffff><font size=2 color=#000000>c</td>\r\n"
                         "<td bgcolor=#ffffff><font size=2 color=#000000>0</td>\r\n</tr>\r\n"
                         "</table>\r\n</body>\r\n</html>\r\n"));
    // A missing parent folder makes the export return false.
    EXPECT_FALSE(workbook.ExportHTMLFile(folder.filePath(QStringLiteral("missing/page.html"))));
}

TEST(WorkbookText, CsvFileIsWrittenInTheSingleByteCodePage)
{
    TZAF_workbook workbook;
    workbook.SetColumns(1);
    fillRows(workbook, {{"\u00c5sa \u20ac"}});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(workbook.ExportCSVFile(path, u';'));
    // The file holds one byte per character, with the two non-ASCII characters mapped to the
    // single bytes shown.
    EXPECT_EQ(readBytes(path), QByteArray("\xC5sa \x80;\r\n"));
    EXPECT_FALSE(workbook.ExportCSVFile(folder.path(), u';'));  // a folder cannot be created as a file
}

TEST(WorkbookText, FileExportThatCannotWriteRaisesAnIoError)
{
    // /dev/full opens but refuses every write. Such a failure throws WorkbookIoError, whereas the
    // open failures above only return false.
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no full device";
    }
    TZAF_workbook workbook;
    fillRows(workbook, {{"x"}});
    EXPECT_THROW(workbook.ExportCSVFile(QStringLiteral("/dev/full"), u';'), WorkbookIoError);
}

TEST(WorkbookText, StringListsByRowAndColumn)
{
    TZAF_workbook workbook;
    workbook.SetColumns(2);
    fillRows(workbook, {{"a", "b"}, {"c", ""}, {"e", "f"}});
    QStringList list = {"unchanged"};
    // Row 3 and column 2 lie outside the page, so both calls return false and leave the list as it
    // was.
    EXPECT_FALSE(workbook.ExportStringListRow(list, 3));
    EXPECT_FALSE(workbook.ExportStringListColumn(list, 2));
    EXPECT_EQ(list, QStringList({"unchanged"}));
    EXPECT_TRUE(workbook.ExportStringListRow(list, 1));
    EXPECT_EQ(list, QStringList({"c", "0"}));
    EXPECT_TRUE(workbook.ExportStringListColumn(list, 1));
    EXPECT_EQ(list, QStringList({"b", "0", "f"}));

    // A shorter list overwrites only the top of the column, so "f" in row 2 stays.
    EXPECT_TRUE(workbook.ImportStringlistColumn({"1", "2"}, 1));
    EXPECT_EQ(columnTexts(workbook, 1), QStringList({"1", "2", "f"}));
    // A longer list grows the page to five rows. The new cells in column 0 read as empty through
    // GetCellAsString.
    EXPECT_TRUE(workbook.ImportStringlistColumn({"v", "w", "x", "y", "z"}, 1));
    EXPECT_EQ(workbook.Rows(), 5);
    EXPECT_EQ(columnTexts(workbook, 0), QStringList({"a", "c", "e", "", ""}));
    // Importing a column never widens the page, so column 2 is rejected.
    EXPECT_FALSE(workbook.ImportStringlistColumn({"no"}, 2));

    // Importing a row does widen the page to fit its three values, but row 5 is beyond the five
    // rows and is rejected.
    EXPECT_TRUE(workbook.ImportStringlistRow({"p", "q", "r"}, 0));
    EXPECT_EQ(workbook.Columns(), 3);
    EXPECT_EQ(workbook.RowAsString(0, QStringLiteral(",")), QStringLiteral("p,q,r,"));
    EXPECT_FALSE(workbook.ImportStringlistRow({"no"}, 5));
}

}  // namespace
