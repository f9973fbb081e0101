// The built corvale-server, copied alone into a temporary folder and run as a process.
#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include "LoopbackHttp.h"
#include "util/BuildVersion.h"

#include "TestFiles.h"

namespace {

// Each wait for a start, a log line or an exit is bounded by this many milliseconds, so a hung
// server only delays a test by that much.
constexpr int GenerousMs = 20000;

// Each log line as the console shows it: the local time, "> ", the line.
const QString TimePrefix = QStringLiteral("^\\d{1,2}[:.]\\d{2}[:.]\\d{2}[^>]*> ");
// The $ anchor and the time prefix make a line with extra text fail to match; group 1 captures the
// port.
const QRegularExpression StartedLine(TimePrefix + "Corvale server started on port (\\d+)$");

// One copy of the program in a base folder of its own, with the data home the test gives it.
class ServerProcess {
public:
    // base_ is a member declared before program_ and process_, so its temporary folder exists
    // before this body copies the program into it. XDG_DATA_HOME places the program's data folder
    // inside the test's own temporary folder.
    explicit ServerProcess(const QString& dataHome)
    {
        program_ = base_.filePath("corvale-server");
        EXPECT_TRUE(QFile::copy(QStringLiteral(CORVALE_SERVER_BINARY), program_));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", dataHome);
        process_.setProcessEnvironment(environment);
        process_.setProgram(program_);
    }

    QString basePath(const QString& name) const { return base_.filePath(name); }
    QString configPath() const { return basePath("Corvale.config"); }
    QProcess& process() { return process_; }
    QString seen() const { return seen_.join('\n'); }

    // Port 0 lets the system pick a free port; the log line then names it.
    void writeConfigWithPort(quint16 port) const
    {
        writeFile(configPath(), "[Corvale]\r\nport=" + QByteArray::number(port) + "\r\n");
    }

    // Starts on a port the system picks and returns it from the log, 0 when it does not start.
    quint16 startOnAnyPort()
    {
        writeConfigWithPort(0);
        process_.start();
        if (!process_.waitForStarted(GenerousMs)) {
            return 0;
        }
        // When no start line arrives, waitForLine returns an empty string, the match fails,
        // captured(1) is empty and toUShort() gives 0.
        return StartedLine.match(waitForLine(StartedLine)).captured(1).toUShort();
    }

    // Reads standard output until a line matching the pattern arrives.
    QString waitForLine(const QRegularExpression& pattern)
    {
        QDeadlineTimer deadline(GenerousMs);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                // readLine keeps the line end, and chopped(1) drops its last character, the LF, so
                // the $ in each pattern meets the line's own last character.
                const QString line = QString::fromLocal8Bit(process_.readLine()).chopped(1);
                // Every line read is kept, matching or not, so seen() can print the whole output
                // when an assertion fails.
                seen_ << line;
                if (pattern.match(line).hasMatch()) {
                    return line;
                }
            }
            // Waits up to 100 ms for more output, and stops early only when nothing came and the
            // process has ended; otherwise it loops until the deadline.
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                break;
            }
        }
        // Empty means the deadline passed or the process ended without printing the line.
        return {};
    }

    // The destructor body runs before the members are destroyed, so a still running server is
    // killed before its temporary base folder is removed.
    ~ServerProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(GenerousMs);
        }
    }

private:
    QTemporaryDir base_;
    QString program_;
    QProcess process_;
    QStringList seen_;
};

class ServerBinaryTest : public ::testing::Test {
protected:
    QString dataFile() const { return dataHome.filePath("Corvale/Corvale.zwb"); }

    QTemporaryDir dataHome;
    // dataHome is declared first, and members initialise in declaration order, so its path exists
    // when server is built with it.
    ServerProcess server{dataHome.path()};
};

TEST_F(ServerBinaryTest, StartsServesAndShutsDownInOrderOnSigterm)
{
    const quint16 port = server.startOnAnyPort();
    ASSERT_NE(port, 0) << server.seen().toStdString();
    EXPECT_TRUE(server.seen().contains(
        QRegularExpression(TimePrefix + "New corvale file created$", QRegularExpression::MultilineOption)))
        << server.seen().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataFile()));
    EXPECT_TRUE(QFileInfo(server.basePath("photos")).isDir());

    EXPECT_EQ(HttpGet(port, "/").status, 200);
    // waitForLine goes on reading after the start line, so it finds the request's log line even if
    // that line is printed after HttpGet has returned.
    EXPECT_NE(server.waitForLine(QRegularExpression(TimePrefix + "127\\.0\\.0\\.1> list")), QString())
        << server.seen().toStdString();

    // With the file removed first, its presence after the exit shows that the server wrote it back
    // while shutting down.
    QFile::remove(server.configPath());
    // On Unix, terminate() sends SIGTERM.
    server.process().terminate();
    ASSERT_TRUE(server.process().waitForFinished(GenerousMs));
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
    EXPECT_FALSE(AcceptsConnections(port));
    // port=0 comes back: this is the configured value, not the port the system picked.
    EXPECT_TRUE(readFile(server.configPath()).contains("\r\nport=0\r\n"));
}

TEST_F(ServerBinaryTest, SigintAlsoShutsDownInOrder)
{
    ASSERT_NE(server.startOnAnyPort(), 0) << server.seen().toStdString();

    QFile::remove(server.configPath());
    ::kill(static_cast<pid_t>(server.process().processId()), SIGINT);
    ASSERT_TRUE(server.process().waitForFinished(GenerousMs));
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(server.configPath()));
}

TEST_F(ServerBinaryTest, APortInUseEndsTheServerWithStatus1AfterWritingTheConfiguration)
{
    QTcpServer occupant;
    // Listening on every address takes a port the system picks, and the server then cannot bind
    // it.
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    const QByteArray port = QByteArray::number(occupant.serverPort());
    server.writeConfigWithPort(occupant.serverPort());

    server.process().start();
    // The server should exit by itself, so the test waits for its end first; waitForLine then
    // reads the output still buffered.
    ASSERT_TRUE(server.process().waitForFinished(GenerousMs));
    EXPECT_NE(
        server.waitForLine(QRegularExpression(TimePrefix + "Error starting corvale server on port " + port + "$")),
        QString())
        << server.seen().toStdString();
    EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.process().exitCode(), 1);
    // Shut down in order: every key written back, not just the one the test wrote.
    const QByteArray config = readFile(server.configPath());
    EXPECT_TRUE(config.contains("\r\nport=" + port + "\r\n")) << config.toStdString();
    EXPECT_TRUE(config.contains("\r\nNoUpload=0\r\n")) << config.toStdString();
}

TEST_F(ServerBinaryTest, TheDataFolderServesOneServerAtATime)
{
    const quint16 firstPort = server.startOnAnyPort();
    ASSERT_NE(firstPort, 0) << server.seen().toStdString();
    // This snapshot proves that the refused second server leaves the data file untouched.
    const QByteArray dataAtStart = readFile(dataFile());

    // Another base folder and port, the same data folder.
    ServerProcess second(dataHome.path());
    second.writeConfigWithPort(0);
    second.process().start();
    ASSERT_TRUE(second.process().waitForFinished(GenerousMs));
    EXPECT_EQ(second.process().exitCode(), 1);
    // ServerProcess does not merge the channels, so the refusal is expected on standard error
    // alone and standard output stays empty.
    EXPECT_EQ(QString::fromLocal8Bit(second.process().readAllStandardError()),
              "corvale-server: Corvale is already running for this data folder.\n" + dataHome.path() + "/Corvale/\n");
    EXPECT_EQ(second.process().readAllStandardOutput(), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(second.basePath("photos")));
    // The configuration is byte for byte as the test wrote it, and there is no photos folder: the
    // second server stops before it creates folders or writes its configuration back.
    EXPECT_EQ(readFile(second.configPath()), "[Corvale]\r\nport=0\r\n");
    EXPECT_FALSE(QFileInfo::exists(dataFile() + ".bak"));
    EXPECT_EQ(readFile(dataFile()), dataAtStart);
    EXPECT_EQ(HttpGet(firstPort, "/").status, 200);  // the first goes on undisturbed

    // A server that dies without shutting down leaves no lock behind.
    server.process().kill();
    // The test waits for the end so that the third server does not start while the first is still
    // dying.
    ASSERT_TRUE(server.process().waitForFinished(GenerousMs));
    ServerProcess third(dataHome.path());
    EXPECT_NE(third.startOnAnyPort(), 0) << third.seen().toStdString();
}

TEST_F(ServerBinaryTest, HelpAndVersionStandAloneAndUnknownArgumentsAreRefused)
{
    const struct {
        QStringList arguments;
        int exitCode;
        QString outputStart;
        QString errorStart;
    } cases[] = {
        {{"--version"}, 0, "corvale-server " + BuildVersion::current().text() + "\n", ""},
        {{"--help"}, 0, "Usage: corvale-server", ""},
        {{"--port=8081"}, 2, "", "corvale-server: unknown argument \"--port=8081\""},
        {{"--help", "--version"}, 2, "", "corvale-server: \"--help\" takes no other arguments"},
    };
    // The cases share one QProcess: each starts it again after the previous run has finished, with
    // its arguments replaced.
    QProcess& process = server.process();
    for (const auto& c : cases) {
        process.setArguments(c.arguments);
        process.start();
        ASSERT_TRUE(process.waitForFinished(GenerousMs));
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        // left() with the expected length compares only the start, so an empty expectation matches
        // anything; the isEmpty check below then requires that no output was printed at all.
        EXPECT_EQ(output.left(c.outputStart.size()), c.outputStart);
        EXPECT_EQ(error.left(c.errorStart.size()), c.errorStart);
        EXPECT_EQ(output.isEmpty(), c.outputStart.isEmpty());
    }
    // None of these arguments may create the data folder.
    EXPECT_FALSE(QFileInfo::exists(dataHome.filePath("Corvale")));
}

}  // namespace
