// Where the built corvale-server serves from: a copy in a folder of its own, an installed copy,
// and a folder named on the command line.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "LoopbackHttp.h"
#include "ServerProcess.h"

namespace {

using ServerFoldersTest = ServerProcessTest;

TEST_F(ServerFoldersTest, AnInstalledCopyServesASiteInTheUserDataFolderWithTheDefaultLogo)
{
    const QString program = install();
    const QString site = dataHome.filePath("Corvale/site");
    writeConfigWithAnyPort(site);
    const quint16 port = startServing(program, {});
    ASSERT_NE(port, 0) << output.toStdString();

    // The photos folder goes into the site folder and not beside the installed program.
    EXPECT_TRUE(QFileInfo(site + "/photos").isDir());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("usr/bin/photos")));
    const HttpReply logo = HttpGet(port, "/pictures/tidewell.gif");
    EXPECT_EQ(logo.status, 200);
    // The body is the one install() wrote under usr/share/corvale/pictures, so an installed copy
    // takes its logo from the prefix's share folder.
    EXPECT_EQ(logo.body, InstalledLogo);

    // The data file lies next to the site, never inside it.
    const QByteArray dataFile = readFile(dataHome.filePath("Corvale/Corvale.zwb"));
    ASSERT_FALSE(dataFile.isEmpty());
    // These are a plain parent step, a percent-encoded one and the name at the root; none may
    // return the data file's bytes.
    for (const QByteArray& target :
         {QByteArray("/../Corvale.zwb"), QByteArray("/%2E%2E/Corvale.zwb"), QByteArray("/Corvale.zwb")}) {
        EXPECT_NE(HttpGet(port, target).body, dataFile) << target.toStdString();
    }
}

TEST_F(ServerFoldersTest, BaseFolderOptionNamesTheServedFolder)
{
    const QString program = install();
    const QString site = root.filePath("srv/site");
    writeConfigWithAnyPort(site);
    writeFile(site + "/hello.txt", "hello from the named folder");
    const quint16 port = startServing(program, {"--base-folder", site});
    ASSERT_NE(port, 0) << output.toStdString();

    EXPECT_EQ(HttpGet(port, "/hello.txt").body, "hello from the named folder");
    // The named site has no pictures folder, so the logo still comes from the installation's share
    // folder.
    EXPECT_EQ(HttpGet(port, "/pictures/tidewell.gif").body, InstalledLogo);
    EXPECT_TRUE(QFileInfo(site + "/photos").isDir());
    // Naming a folder keeps the default site in the data home from being created.
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath("Corvale/site")));

    process.terminate();
    ASSERT_TRUE(process.waitForFinished(GenerousMs));
    EXPECT_EQ(process.exitCode(), 0);
    // Written back in order: every key, not just the one the test wrote.
    EXPECT_TRUE(readFile(site + "/Corvale.config").contains("\r\nNoUpload=0\r\n"));
}

TEST_F(ServerFoldersTest, ACopyInAFolderOfItsOwnServesThatFolder)
{
    // placeProgram puts the executable alone in a folder, with no installation layout around it.
    const QString program = placeProgram("portable");
    writeConfigWithAnyPort(root.filePath("portable"));
    ASSERT_NE(startServing(program, {}), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath("portable/photos")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath("Corvale/site")));
}

TEST_F(ServerFoldersTest, ABaseFolderHoldingTheDataFolderIsRefusedBeforeAnythingChanges)
{
    const QString program = install();
    // The program is started directly instead of through startServing, because it is expected to
    // exit at once.
    process.start(program, {"--base-folder", dataHome.path()});
    ASSERT_TRUE(process.waitForFinished(GenerousMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAll().contains("must not lie inside the base folder"));
    // The data home stays empty, so the refusal comes before any folder or file is made.
    EXPECT_EQ(QDir(dataHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
