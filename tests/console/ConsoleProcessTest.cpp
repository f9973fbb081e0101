// The built console as a process on the offscreen platform: its log on standard output and an
// orderly end on the stop signals.
#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "WebTestClient.h"

#include "TestFiles.h"

namespace {

// Milliseconds allowed for starting, reading from and ending the process, generous so that slow
// machines still pass.
constexpr int GenerousMs = 20000;

class ConsoleProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME and the XDG folders point into a temporary home, so the process's data folder and
        // autostart entry stay out of the real user's; the offscreen platform lets the window run
        // without a display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(CORVALE_CONSOLE_BINARY));
        process.setArguments({"--base-folder", base.path()});
        // Port 0 lets the system pick a free port; NoModify=1 is checked later to survive the
        // rewrite at shut-down.
        writeFile(base.filePath("Corvale.config"), "[Corvale]\r\nport=0\r\nNoModify=1\r\n");
    }

    void TearDown() override
    {
        // Kills a process that a failed assertion left running, so it does not outlive the test.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(GenerousMs);
        }
    }

    // Reads standard output until a line matching the pattern arrives; its first capture.
    QString waitForLine(const QRegularExpression& pattern)
    {
        // The deadline covers the whole wait, not each read; on timeout, or if the process ends
        // first, the result is empty.
        QDeadlineTimer deadline(GenerousMs);
        while (!deadline.hasExpired()) {
            while (process.canReadLine()) {
                // canReadLine guarantees a whole line, so chopped(1) only drops its newline; every
                // line goes into seen so a failure can print the full output.
                const QString line = QString::fromLocal8Bit(process.readLine()).chopped(1);
                seen << line;
                const QRegularExpressionMatch match = pattern.match(line);
                if (match.hasMatch()) {
                    return match.captured(1);
                }
            }
            // No output within 100 ms from a running process just loops on until the deadline,
            // while a finished process ends the wait at once.
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning) {
                break;
            }
        }
        return {};
    }

    // base holds the configuration file and home serves as the user's home for the process.
    QTemporaryDir base;
    QTemporaryDir home;
    QProcess process;
    QStringList seen;
};

TEST_F(ConsoleProcessTest, ServesLogsToStandardOutputAndEndsInOrderOnAStopSignal)
{
    // Each signal gets a fresh start and a freshly written configuration, because the previous run
    // rewrote the file at shut-down.
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        seen.clear();
        QFile::remove(base.filePath("Corvale.config"));
        writeFile(base.filePath("Corvale.config"), "[Corvale]\r\nport=0\r\nNoModify=1\r\n");
        process.start();
        ASSERT_TRUE(process.waitForStarted(GenerousMs));

        // The same lines as the headless server prints: the local time, "> ", the line.
        const QString port =
            waitForLine(QRegularExpression("^\\d\\d?:\\d\\d:\\d\\d\\S*> Corvale server started on port (\\d+)$"));
        ASSERT_FALSE(port.isEmpty()) << seen.join('\n').toStdString();
        EXPECT_EQ(Get(port.toUShort(), "/").status, 200);
        // The pattern needs its capture group, since waitForLine returns the first capture and
        // would give an empty string even on a match without one.
        EXPECT_FALSE(waitForLine(QRegularExpression("(127\\.0\\.0\\.1> list all)$")).isEmpty());

        ::kill(static_cast<pid_t>(process.processId()), stopSignal);
        // The signal must lead to a normal exit with code 0 rather than a crash or a kill.
        ASSERT_TRUE(process.waitForFinished(GenerousMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        // The configuration was written at shut-down, the switch as it was read.
        const QByteArray config = readFile(base.filePath("Corvale.config"));
        EXPECT_TRUE(config.contains("NoModify=1\r\n")) << config.constData();
        // SearchWithWildcards was not in the written file, so finding it proves the file was
        // rewritten at shut-down.
        EXPECT_TRUE(config.contains("SearchWithWildcards=0\r\n")) << config.constData();
    }
}

TEST_F(ConsoleProcessTest, SecondInstanceOnTheSameDataFolderRefusesToStart)
{
    process.start();
    ASSERT_TRUE(process.waitForStarted(GenerousMs));
    const QString port = waitForLine(QRegularExpression("> Corvale server started on port (\\d+)$"));
    ASSERT_FALSE(port.isEmpty()) << seen.join('\n').toStdString();
    const QByteArray configBefore = readFile(base.filePath("Corvale.config"));

    QTemporaryDir otherBase;
    QProcess second;
    // The same environment means the same XDG_DATA_HOME and hence the same data folder, even
    // though the base folder differs.
    second.setProcessEnvironment(process.processEnvironment());
    second.setProgram(process.program());
    second.setArguments({"--base-folder", otherBase.path()});
    second.start();
    ASSERT_TRUE(second.waitForFinished(GenerousMs));
    EXPECT_EQ(second.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(error.contains("Corvale is already running for this data folder.")) << error.toStdString();
    // The message names the data folder under the temporary home's .local/share.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(home.filePath(".local/share/Corvale")))) << error.toStdString();
    // The second changed nothing: no configuration, no folders in its base folder.
    EXPECT_TRUE(QDir(otherBase.path()).isEmpty());

    // The first instance still serves requests and its configuration file is untouched.
    EXPECT_EQ(Get(port.toUShort(), "/").status, 200);
    EXPECT_EQ(readFile(base.filePath("Corvale.config")), configBefore);
}

}  // namespace
