#pragma once
// A fixture for tests that run the built corvale-server as a process in temporary folders.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TestFiles.h"

inline constexpr int GenerousMs = 20000;
inline const QByteArray InstalledLogo = "GIF89a installed logo";

class ServerProcessTest : public ::testing::Test {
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

    // Runs the program to its end with the test's environment: its exit code, or -1 when it
    // did not end in time; output receives what it printed on both channels.
    int run(const QString& program, const QStringList& arguments, QByteArray& output) const
    {
        QProcess once;
        once.setProcessEnvironment(process.processEnvironment());
        once.setProcessChannelMode(QProcess::MergedChannels);
        once.start(program, arguments);
        if (!once.waitForFinished(GenerousMs)) {
            once.kill();
            once.waitForFinished();
            return -1;
        }
        output = once.readAll();
        return once.exitCode();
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
