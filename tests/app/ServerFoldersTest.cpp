// Where the built corvale-server serves from: a copy in a folder of its own, an installed copy,
// and a folder named on the command line.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "LoopbackHttp.h"
#include "TestFiles.h"

namespace {

constexpr int GenerousMs = 20000;
const QByteArray InstalledLogo = "GIF89a installed logo";

class ServerFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", dataHome.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }

    // The executable copied to the folder, which is created.
    QString placeProgram(const QString& folder) const
    {
        const QString program = root.filePath(folder + "/corvale-server");
        EXPECT_TRUE(QDir().mkpath(root.filePath(folder)));
        EXPECT_TRUE(QFile::copy(QStringLiteral(CORVALE_SERVER_BINARY), program));
        return program;
    }

    // An installation prefix as the install target lays it out; returns its bin/corvale-server.
    QString install() const
    {
        EXPECT_TRUE(QDir().mkpath(root.filePath("usr/share/corvale/pictures")));
        writeFile(root.filePath("usr/share/corvale/pictures/tidewell.gif"), InstalledLogo);
        return placeProgram("usr/bin");
    }

    // Port 0: the system picks a free one, and the log line names it.
    static void writeConfigWithAnyPort(const QString& baseFolder)
    {
        ASSERT_TRUE(QDir().mkpath(baseFolder));
        writeFile(baseFolder + "/Corvale.config", "[Corvale]\r\nport=0\r\n");
    }

    // Starts the program and waits until it says it serves; the port it serves on, 0 when it
    // does not start (the output says why).
    quint16 startServing(const QString& program, const QStringList& arguments)
    {
        static const QRegularExpression started("Corvale server started on port (\\d+)\n");
        process.start(program, arguments);
        QDeadlineTimer deadline(GenerousMs);
        QRegularExpressionMatch match;
        while (!deadline.hasExpired() && !(match = started.match(QString::fromLocal8Bit(output))).hasMatch()) {
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) {
                break;
            }
            output += process.readAll();
        }
        return match.hasMatch() ? match.captured(1).toUShort() : 0;
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(GenerousMs);
        }
    }

    QTemporaryDir root;
    QTemporaryDir dataHome;
    QProcess process;
    QByteArray output;
};

TEST_F(ServerFoldersTest, AnInstalledCopyServesASiteInTheUserDataFolderWithTheDefaultLogo)
{
    const QString program = install();
    const QString site = dataHome.filePath("Corvale/site");
    writeConfigWithAnyPort(site);
    const quint16 port = startServing(program, {});
    ASSERT_NE(port, 0) << output.toStdString();

    EXPECT_TRUE(QFileInfo(site + "/photos").isDir());
    EXPECT_FALSE(QFileInfo::exists(root.filePath("usr/bin/photos")));
    const HttpReply logo = HttpGet(port, "/pictures/tidewell.gif");
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(logo.body, InstalledLogo);

    // The data file lies next to the site, never inside it.
    const QByteArray dataFile = readFile(dataHome.filePath("Corvale/Corvale.zwb"));
    ASSERT_FALSE(dataFile.isEmpty());
    for (const QByteArray& target : {QByteArray("/../Corvale.zwb"), QByteArray("/%2E%2E/Corvale.zwb"),
                                     QByteArray("/Corvale.zwb")}) {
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
    EXPECT_EQ(HttpGet(port, "/pictures/tidewell.gif").body, InstalledLogo);
    EXPECT_TRUE(QFileInfo(site + "/photos").isDir());
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath("Corvale/site")));

    process.terminate();
    ASSERT_TRUE(process.waitForFinished(GenerousMs));
    EXPECT_EQ(process.exitCode(), 0);
    // Written back in order: every key, not just the one the test wrote.
    EXPECT_TRUE(readFile(site + "/Corvale.config").contains("\r\nNoUpload=0\r\n"));
}

TEST_F(ServerFoldersTest, ACopyInAFolderOfItsOwnServesThatFolder)
{
    const QString program = placeProgram("portable");
    writeConfigWithAnyPort(root.filePath("portable"));
    ASSERT_NE(startServing(program, {}), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo(root.filePath("portable/photos")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath("Corvale/site")));
}

TEST_F(ServerFoldersTest, ABaseFolderHoldingTheDataFolderIsRefusedBeforeAnythingChanges)
{
    const QString program = install();
    process.start(program, {"--base-folder", dataHome.path()});
    ASSERT_TRUE(process.waitForFinished(GenerousMs));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAll().contains("must not lie inside the base folder"));
    EXPECT_EQ(QDir(dataHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
