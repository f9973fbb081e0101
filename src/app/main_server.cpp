// The headless server: the same start-up and shut-down as the console, without any window.
// Every log line goes to standard output as the console's log view shows it.
#include <csignal>
#include <cstdio>
#include <exception>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QStringList>

#include "app/AppFolders.h"
#include "app/BaseFolder.h"
#include "app/CommandLine.h"
#include "app/DataFolderLock.h"
#include "app/LogViewLine.h"
#include "app/ServerHost.h"
#include "util/BuildVersion.h"
#include "util/LogFile.h"

namespace {

const QString ApplicationTitle = QStringLiteral("Corvale");
const QString ProgramName = QStringLiteral("corvale-server");

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

QString usageText()
{
    return QStringLiteral(
               "Usage: %1 [--base-folder DIR]\n"
               "       %1 --help | --version\n"
               "Serves the staff directory over HTTP until it receives SIGTERM or SIGINT.\n"
               "The configuration (Corvale.config), the \"photos\" and \"pictures\" folders and every\n"
               "served file lie in the base folder: the folder of this program, or for an installed\n"
               "copy %2site/. The data file lies in %2.\n\n%3")
        .arg(ProgramName, UserDataFolderFor(ApplicationTitle),
             CommandLineOptionsText(CommandLineActions::ServeOnly));
}

void printTo(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// SIGTERM and SIGINT are turned into a byte on a pipe, read back on the main thread.
int signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

bool installStopSignals()
{
    if (::pipe(signalPipe) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle);

    const CommandLine commandLine =
        ParseCommandLine(QCoreApplication::arguments().mid(1), CommandLineActions::ServeOnly);
    if (!commandLine.error.isEmpty()) {
        printTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, commandLine.error));
        printTo(stderr, usageText());
        return ExitUsage;
    }
    if (commandLine.action == CommandLine::Action::Help) {
        printTo(stdout, usageText());
        return ExitOk;
    }
    if (commandLine.action == CommandLine::Action::Version) {
        printTo(stdout, QStringLiteral("%1 %2\n").arg(ProgramName, BuildVersion::current().text()));
        return ExitOk;
    }
    if (!installStopSignals()) {
        printTo(stderr, QStringLiteral("%1: cannot watch for stop signals\n").arg(ProgramName));
        return ExitFailure;
    }

    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = UserDataFolderFor(ApplicationTitle);
    const QString baseFolder = ResolveBaseFolder(commandLine.baseFolder, executableFolder, dataFolder);

    QString folderError;
    if (!CheckBaseFolder(baseFolder, dataFolder, folderError)) {
        printTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, folderError));
        return ExitFailure;
    }

    // Held from before anything is created or opened until after the configuration is written;
    // a second instance on the same data folder stops here, having changed nothing.
    DataFolderLock dataFolderLock;
    if (!dataFolderLock.Acquire(dataFolder)) {
        printTo(stderr, QStringLiteral("%1: %2\n%3\n")
                            .arg(ProgramName, dataFolderLock.FailureText(), QDir::toNativeSeparators(dataFolder)));
        return ExitFailure;
    }

    if (!PrepareBaseFolder(baseFolder, dataFolder, executableFolder, folderError)) {
        printTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, folderError));
        return ExitFailure;
    }

    TServerHost host(baseFolder, dataFolder);
    // Runs on whichever thread logs, under the log's lock, so lines never interleave.
    host.Log().OnLog = [](TZAF_LogFile&, QString& Txt) { printTo(stdout, LogViewLine(Txt) + QLatin1Char('\n')); };

    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    try {
        host.FormCreate();
    } catch (const std::exception& error) {
        // Start-up ends at the failed step; the server was not started.
        printTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, QString::fromLocal8Bit(error.what())));
    }
    // Without a window nobody would see that nothing is served: a service manager must see the
    // failure, so the server shuts down in order and reports it in the exit status.
    const bool serving = host.ServerActive();
    if (serving) {
        app.exec();
    }

    QString error;
    if (!host.FormDestroy(error)) {
        printTo(stderr, error + QLatin1Char('\n'));
        return ExitFailure;
    }
    return serving ? ExitOk : ExitFailure;
}
