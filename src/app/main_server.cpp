// The headless server: the same start-up and shut-down as the console, without any window.
// Every log line goes to standard output as the console's log view shows it. It also imports
// or exports the directory for scripts, and exits.
#include <cstdio>
#include <exception>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/AppFolders.h"
#include "app/BaseFolder.h"
#include "app/CommandLine.h"
#include "app/CsvExport.h"
#include "app/CsvImport.h"
#include "app/DataFolderLock.h"
#include "app/LogLineWriter.h"
#include "app/LogViewLine.h"
#include "app/ServerHost.h"
#include "app/StopSignals.h"
#include "util/LogFile.h"
#include "workbook/Workbook.h"

namespace {

const QString ApplicationTitle = QStringLiteral("Corvale");
const QString ProgramName = QStringLiteral("corvale-server");

QString usageText()
{
    return QStringLiteral(
               "Usage: %1 [--base-folder DIR] [--import FILE.csv | --export FILE.csv]\n"
               "       %1 --help | --version\n"
               "Serves the staff directory over HTTP until it receives SIGTERM or SIGINT.\n"
               "The configuration (Corvale.config), the \"photos\" and \"pictures\" folders and every\n"
               "served file lie in the base folder: the folder of this program, or for an installed\n"
               "copy %2site/. The data file lies in %2.\n"
               "Importing or exporting needs the data folder to itself: stop the server or console first.\n\n%3")
        .arg(ProgramName, UserDataFolderFor(ApplicationTitle),
             CommandLineOptionsText(CommandLineActions::ServeImportExport));
}

// Runs on whichever thread logs, under the log's lock, so lines never interleave.
void printLogLine(TZAF_LogFile&, QString& Txt)
{
    PrintTo(stdout, LogViewLine(Txt) + QLatin1Char('\n'));
}

// Replaces the directory as the console's Import does, with the same log line.
int importDirectory(const QString& csvPath, const QString& baseFolder, const QString& dataFolder)
{
    // Checked before the data file is opened (or created), so a file that cannot be read
    // changes nothing at all.
    QFile csv(csvPath);
    if (!csv.open(QIODevice::ReadOnly)) {
        PrintTo(stderr,
                QStringLiteral("%1: %2: %3\n").arg(ProgramName, QDir::toNativeSeparators(csvPath), csv.errorString()));
        return ExitFailure;
    }
    csv.close();

    TServerHost host(baseFolder, dataFolder);
    host.Log().OnLog = printLogLine;
    if (!host.OpenDataFile()) {
        PrintTo(stderr,
                QStringLiteral("%1: the data file %2 cannot be read or written; nothing was imported\n")
                    .arg(ProgramName, QDir::toNativeSeparators(host.DataFilePath())));
        return ExitFailure;
    }
    const CsvImportResult result =
        ImportDirectoryFromCsv(host.Workbook(), csvPath, [&host](const QString& line) { host.Log().Add(line, false); });
    if (!result.imported) {
        PrintTo(stderr,
                QStringLiteral("%1: %2: %3\n").arg(ProgramName, QDir::toNativeSeparators(csvPath), result.error));
        return ExitFailure;
    }
    if (!result.saved) {
        PrintTo(stderr,
                QStringLiteral("%1: the imported directory could not be saved to %2\n")
                    .arg(ProgramName, QDir::toNativeSeparators(host.DataFilePath())));
        return ExitFailure;
    }
    return ExitOk;
}

// Writes the directory in the import's format; reads the data file and changes nothing.
int exportDirectory(const QString& csvPath, const QString& baseFolder, const QString& dataFolder)
{
    TServerHost host(baseFolder, dataFolder);
    const QString dataPath = host.DataFilePath();
    if (!QFileInfo::exists(dataPath)) {
        PrintTo(stderr,
                QStringLiteral("%1: there is no data file %2 yet; nothing was exported\n")
                    .arg(ProgramName, QDir::toNativeSeparators(dataPath)));
        return ExitFailure;
    }
    if (!host.Workbook().OpenWorkbook(dataPath, 0)) {
        PrintTo(stderr,
                QStringLiteral("%1: the data file %2 cannot be read; nothing was exported\n")
                    .arg(ProgramName, QDir::toNativeSeparators(dataPath)));
        return ExitFailure;
    }
    const CsvExportResult result = ExportDirectoryToCsv(host.Workbook(), csvPath);
    if (!result.written) {
        PrintTo(stderr,
                QStringLiteral("%1: %2: %3\n").arg(ProgramName, QDir::toNativeSeparators(csvPath), result.error));
        return ExitFailure;
    }
    PrintTo(stdout,
            QStringLiteral("%1 entries exported to %2\n").arg(result.entries).arg(QDir::toNativeSeparators(csvPath)));
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ApplicationTitle);

    const CommandLine commandLine =
        ParseCommandLine(QCoreApplication::arguments().mid(1), CommandLineActions::ServeImportExport);
    if (const std::optional<int> status = AnswerWithoutRunning(commandLine, ProgramName, usageText())) {
        return *status;
    }
    StopSignals stopSignals;
    if (!stopSignals.Install()) {
        PrintTo(stderr, QStringLiteral("%1: cannot watch for stop signals\n").arg(ProgramName));
        return ExitFailure;
    }

    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = UserDataFolderFor(ApplicationTitle);
    const QString baseFolder = ResolveBaseFolder(commandLine.baseFolder, executableFolder, dataFolder);

    QString folderError;
    if (!CheckBaseFolder(baseFolder, dataFolder, folderError)) {
        PrintTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, folderError));
        return ExitFailure;
    }

    // Held from before anything is created or opened until after the configuration is written;
    // a second instance on the same data folder stops here, having changed nothing.
    DataFolderLock dataFolderLock;
    if (!dataFolderLock.Acquire(dataFolder)) {
        PrintTo(stderr,
                QStringLiteral("%1: %2\n%3\n")
                    .arg(ProgramName, dataFolderLock.FailureText(), QDir::toNativeSeparators(dataFolder)));
        return ExitFailure;
    }

    if (commandLine.action == CommandLine::Action::Import) {
        return importDirectory(commandLine.csvPath, baseFolder, dataFolder);
    }
    if (commandLine.action == CommandLine::Action::Export) {
        return exportDirectory(commandLine.csvPath, baseFolder, dataFolder);
    }

    if (!PrepareBaseFolder(baseFolder, dataFolder, executableFolder, folderError)) {
        PrintTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, folderError));
        return ExitFailure;
    }

    // Declared before the host, so it outlives every line the host and its server log.
    LogLineWriter logWriter(STDOUT_FILENO);
    TServerHost host(baseFolder, dataFolder);
    // Under the log's lock, so the lines reach the writer in the log's order; the write itself
    // happens on the writer's thread, off the request's path.
    host.Log().OnLog = [&logWriter](TZAF_LogFile&, QString& Txt) { logWriter.Post(Txt); };

    QObject::connect(&stopSignals, &StopSignals::Received, &app, &QCoreApplication::quit);

    try {
        host.FormCreate();
    } catch (const std::exception& error) {
        // Start-up ends at the failed step; the server was not started.
        PrintTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, QString::fromLocal8Bit(error.what())));
    }
    // Without a window nobody would see that nothing is served: a service manager must see the
    // failure, so the server shuts down in order and reports it in the exit status.
    const bool serving = host.ServerActive();
    if (serving) {
        app.exec();
    }

    QString error;
    if (!host.FormDestroy(error)) {
        PrintTo(stderr, error + QLatin1Char('\n'));
        return ExitFailure;
    }
    return serving ? ExitOk : ExitFailure;
}
