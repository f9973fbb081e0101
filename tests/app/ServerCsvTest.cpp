// The built corvale-server importing and exporting the directory for scripts.
#include <QFileInfo>

#include "ServerProcess.h"
#include "app/DataFolderLock.h"

namespace {

// Each test runs the installed copy that SetUp places. said holds the merged output of the last
// run that ended in time, and each such run replaces it.
class ServerCsvTest : public ServerProcessTest {
protected:
    void SetUp() override
    {
        // The base SetUp sets the environment that run() copies, so it must come first.
        ServerProcessTest::SetUp();
        program = install();
    }

    QString dataFile() const { return dataHome.filePath("Corvale/Corvale.zwb"); }

    QString program;
    QByteArray said;
};

TEST_F(ServerCsvTest, AnExportImportsBackToTheSameDirectory)
{
    const QString csv = root.filePath("staff.csv");
    // Code page 850 letters read as Windows-1252 (0x84 for a with diaeresis), a blank line,
    // a line without its last ";" and LF, CR LF and CR line ends.
    writeFile(csv, "Name;Phone;Gsm;\r\nS\x84rkk\xE4;100;200;extra\n\nAnna;123\rBo;;555;\r\n");
    ASSERT_EQ(run(program, {"--import", csv}, said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("> New corvale imported from the CSV file\n")) << said.toStdString();

    const QString exported = root.filePath("export.csv");
    ASSERT_EQ(run(program, {"--export", exported}, said), 0) << said.toStdString();
    // Every row comes out with three fields, a trailing ; and CR LF, whatever line end it came in
    // with; the blank line becomes an empty row.
    const QByteArray expected = "Name;Phone;Gsm;\r\nS\xE4rkk\xE4;100;200;\r\n;;;\r\nAnna;;;\r\nBo;;555;\r\n";
    EXPECT_EQ(readFile(exported), expected);

    // Imported again, the export exports the same bytes.
    ASSERT_EQ(run(program, {"--import", exported}, said), 0) << said.toStdString();
    const QString again = root.filePath("again.csv");
    // Another base folder still finds the same data file, because the data folder comes from the
    // environment, so the second export must match the first byte for byte.
    ASSERT_EQ(run(program, {"--base-folder", root.filePath("elsewhere"), "--export", again}, said), 0);
    EXPECT_EQ(readFile(again), expected);
}

TEST_F(ServerCsvTest, AFileThatCannotBeReadChangesNothing)
{
    // The missing file fails before any data file is created.
    ASSERT_EQ(run(program, {"--import", root.filePath("missing.csv")}, said), 1);
    EXPECT_TRUE(said.startsWith("corvale-server: " + root.filePath("missing.csv").toLocal8Bit() + ": "))
        << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataFile()));

    writeFile(root.filePath("one.csv"), "Anna;1;2;\r\n");
    ASSERT_EQ(run(program, {"--import", root.filePath("one.csv")}, said), 0) << said.toStdString();
    const QByteArray before = readFile(dataFile());
    // Both the data file and its backup are captured, so the failed import below can be shown to
    // touch neither.
    const QByteArray backup = readFile(dataFile() + ".bak");
    // A folder in place of the file cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(root.filePath("folder.csv")));
    EXPECT_EQ(run(program, {"--import", root.filePath("folder.csv")}, said), 1);
    EXPECT_TRUE(said.startsWith("corvale-server: " + root.filePath("folder.csv").toLocal8Bit() + ": "))
        << said.toStdString();
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_EQ(readFile(dataFile() + ".bak"), backup);
}

TEST_F(ServerCsvTest, BothAreRefusedWhileAServerHoldsTheDataFolder)
{
    const QString csv = root.filePath("staff.csv");
    writeFile(csv, "Anna;1;2;\r\n");
    ASSERT_EQ(run(program, {"--import", csv}, said), 0) << said.toStdString();
    const QByteArray before = readFile(dataFile());

    ASSERT_TRUE(QDir().mkpath(root.filePath("site")));
    writeFile(root.filePath("site/Corvale.config"), "[Corvale]\r\nport=0\r\n");
    // The running server holds the data folder until TearDown terminates it.
    ASSERT_NE(startServing(program, {"--base-folder", root.filePath("site")}), 0) << output.toStdString();

    writeFile(csv, "Bo;3;4;\r\n");
    const QString exported = root.filePath("export.csv");
    // Both commands must be refused with the already-running text, and neither may change the data
    // file or create the export.
    for (const QStringList& arguments : {QStringList{"--import", csv}, QStringList{"--export", exported}}) {
        EXPECT_EQ(run(program, arguments, said), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(said.contains(AlreadyRunningText.toLocal8Bit())) << said.toStdString();
    }
    EXPECT_EQ(readFile(dataFile()), before);
    EXPECT_FALSE(QFileInfo::exists(exported));
}

TEST_F(ServerCsvTest, NothingToExportIsAnError)
{
    // With no data file yet, the export fails and leaves no output file behind.
    EXPECT_EQ(run(program, {"--export", root.filePath("out.csv")}, said), 1);
    EXPECT_TRUE(said.contains("there is no data file")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out.csv")));

    writeFile(root.filePath("bad.csv"), "Anna;1;2;\r\n");
    ASSERT_EQ(run(program, {"--import", root.filePath("bad.csv")}, said), 0) << said.toStdString();
    // After a good import the data file is overwritten with junk, so it exists but cannot be read,
    // which gives a different error text.
    writeFile(dataFile(), "not a data file");
    EXPECT_EQ(run(program, {"--export", root.filePath("out.csv")}, said), 1);
    EXPECT_TRUE(said.contains("cannot be read")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root.filePath("out.csv")));
}

}  // namespace
