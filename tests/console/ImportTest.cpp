/*
 * Drives the console window's import button through a yes/no question, an open dialog for a CSV
 * file, the replacement of the workbook rows, saving to the data file and a log line. The fixture
 * seeds one row, "Old Entry", saves it and keeps the file's bytes. This lets the tests show that
 * runs ending early change neither rows nor file. The last test starts from a data file that
 * cannot be opened and expects a warning that the rows were not saved.
 */
#include "MainWindowFixture.h"

#include <QDir>
#include <QTest>

#include "workbook/Workbook.h"

namespace windowtest {
namespace {

// Log line that marks a finished import; it must never appear after an import that ended early.
const QString ImportedLine = QStringLiteral("New corvale imported from the CSV file");

class ImportTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeConfig();
        start();
        TZAF_workbook& workbook = window->Host().Workbook();
        ASSERT_TRUE(workbook.SetRows(1));
        ASSERT_TRUE(workbook.SetCellValue(0, 0, QStringLiteral("Old Entry")));
        ASSERT_TRUE(workbook.SaveWorkbook(window->Host().DataFilePath()));
        // Bytes compared after each import that ended early.
        dataBefore = readFile(window->Host().DataFilePath());
    }

    // Name, phone and mobile of every row, as "name|phone|mobile".
    static QStringList entries(TZAF_workbook& workbook)
    {
        // Reads columns 0, 3 and 4 of every row; empty cells give empty parts, so a row with only
        // a name becomes "Old Entry||".
        QStringList result;
        for (int row = 0; row < workbook.GetRows(); ++row) {
            QString name, phone, mobile;
            workbook.GetCellValue(0, row, name);
            workbook.GetCellValue(3, row, phone);
            workbook.GetCellValue(4, row, mobile);
            result << name + '|' + phone + '|' + mobile;
        }
        return result;
    }

    // ZAF_grbutton2 is the import button.
    void clickImport() { QTest::mouseClick(control<QWidget>("ZAF_grbutton2"), Qt::LeftButton); }

    QByteArray dataBefore;
};

TEST_F(ImportTest, EndingEarlyChangesNothing)
{
    // Each row scripts the answers up to where the import stops, and lists the kinds of prompt
    // expected in that order.
    const struct {
        const char* name;
        std::deque<bool> yes;
        std::deque<std::optional<QString>> files;
        QStringList asked;
    } rows[] = {
        {"No to the question", {false}, {}, {"yesno"}},
        {"file dialog cancelled", {true}, {std::nullopt}, {"yesno", "open"}},
        {"file that cannot be read", {true}, {base.filePath("missing.csv")}, {"yesno", "open", "message"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // asked is cleared and both answer queues are replaced for each row, so nothing carries
        // over from the previous row.
        prompts.asked.clear();
        prompts.yesNoAnswers = row.yes;
        prompts.fileAnswers = row.files;
        clickImport();
        EXPECT_EQ(prompts.kinds(), row.asked);
        EXPECT_EQ(entries(window->Host().Workbook()), QStringList({"Old Entry||"}));
        EXPECT_EQ(readFile(window->Host().DataFilePath()), dataBefore);
    }
    // The unreadable file's error is shown as an error, naming the file.
    const auto& box = prompts.asked.last();
    // The last row's message box is the one still at the end of asked.
    EXPECT_EQ(box.icon, ConsolePrompts::BoxIcon::Error);
    EXPECT_TRUE(box.text.contains("missing.csv")) << box.text.toStdString();
    // Waiting until no log lines are pending means an import line, had one been written, would
    // already be in the view.
    waitFor([&] { return window->PendingLogLines().Pending() == 0; }, 1000);
    EXPECT_FALSE(viewTexts().contains(ImportedLine));
}

TEST_F(ImportTest, GoodFileReplacesTheDirectorySavesAndLogs)
{
    const QString csv = base.filePath("staff.csv");
    // A header line, a short line, an empty line, and a name from a code page 850 file.
    writeFile(csv, "Name;Phone;Gsm;\r\nAnna;123;\r\n\r\nJ\x84rvi;1;2;extra;\r\n");
    prompts.yesNoAnswers = {true};
    prompts.fileAnswers = {csv};
    clickImport();

    ASSERT_EQ(prompts.kinds(), QStringList({"yesno", "open"}));
    EXPECT_EQ(prompts.asked[0].caption, "Confirm");
    EXPECT_EQ(prompts.asked[0].text,
              "Formatting of file to be imported should be:\nName;Phone;Gsm;\n"
              "If you have file formmatted as above, click \"Yes\" to continue.");
    // The open dialog starts in the base folder, trailing slash included.
    EXPECT_EQ(prompts.asked[1].text, baseFolder());
    EXPECT_EQ(prompts.asked[1].filters, "Csv Files (*.csv)");

    const QStringList expected = {"Name|Phone|Gsm", "Anna|123|", "||", u"J\u00E4rvi|1|2"_qs};
    EXPECT_EQ(entries(window->Host().Workbook()), expected);
    // Reopening the file from disk proves the rows were saved and not only held in memory.
    TZAF_workbook reopened;
    ASSERT_TRUE(reopened.OpenWorkbook(window->Host().DataFilePath()));
    EXPECT_EQ(entries(reopened), expected);
    EXPECT_TRUE(waitFor([&] { return viewTexts().contains(ImportedLine); }));
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// A data file that could not be opened at start leaves the workbook without a file: the import
// still replaces the rows, and says that they were not saved rather than passing for a success.
TEST_F(MainWindowTest, ImportThatCannotBeSavedSaysSo)
{
    // A file at the data path that is not a workbook makes opening fail at start.
    QDir().mkpath(dataFolder());
    writeFile(dataFolder() + "Corvale.zwb", "not a workbook");
    writeConfig();
    start();
    const QString csv = base.filePath("staff.csv");
    writeFile(csv, "Anna;123;456;\r\n");
    prompts.yesNoAnswers = {true};
    prompts.fileAnswers = {csv};
    QTest::mouseClick(control<QWidget>("ZAF_grbutton2"), Qt::LeftButton);

    ASSERT_EQ(prompts.kinds(), QStringList({"yesno", "open", "message"}));
    EXPECT_EQ(prompts.asked[2].icon, ConsolePrompts::BoxIcon::Warning);
    EXPECT_TRUE(prompts.asked[2].text.contains("could not be saved")) << prompts.asked[2].text.toStdString();
    // The bad file is left as it was, while the rows in memory are still replaced.
    EXPECT_EQ(readFile(dataFolder() + "Corvale.zwb"), "not a workbook");
    QString name;
    EXPECT_TRUE(window->Host().Workbook().GetCellValue(0, 0, name));
    EXPECT_EQ(name, "Anna");
}

}  // namespace
}  // namespace windowtest
