// The desktop console: the log view, switches, import and update over the same host as the
// headless server, living in the notification area.
#include <csignal>
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "app/AppFolders.h"
#include "app/BaseFolder.h"
#include "app/CommandLine.h"
#include "app/DataFolderLock.h"
#include "console/AboutDialog.h"
#include "console/ConsoleIcons.h"
#include "console/ConsolePrompts.h"
#include "console/MainWindow.h"
#include "app/StopSignals.h"
#include "console/UpdateDialog.h"
#include "console/ZafTrayIcon.h"

namespace {

const QString ProgramName = QStringLiteral("corvale");

QString usageText()
{
    return QStringLiteral(
               "Usage: %1 [--base-folder DIR]\n"
               "       %1 --help | --version\n"
               "The staff directory's console: serves the directory over HTTP and shows the log and\n"
               "the switches in a window that lives in the notification area. It ends when the window\n"
               "is closed, or on SIGTERM or SIGINT. Without a display, run corvale-server instead.\n"
               "The configuration (Corvale.config), the \"photos\" and \"pictures\" folders and every\n"
               "served file lie in the base folder: the folder of this program, or for an installed\n"
               "copy %2site/. The data file lies in %2.\n\n%3")
        .arg(ProgramName, UserDataFolderFor(TF_Corvale_Main::ApplicationTitle),
             CommandLineOptionsText(CommandLineActions::ServeOnly));
}

// Why the console cannot start: on standard error, and in a box where someone can see one.
void reportFailure(ConsolePrompts& prompts, const QString& text)
{
    PrintTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, text));
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        prompts.ShowMessage(nullptr, TF_Corvale_Main::ApplicationTitle, text, ConsolePrompts::BoxIcon::Error);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(TF_Corvale_Main::ApplicationTitle);
    QApplication::setWindowIcon(CorvaleIcon());
    // Ties the window to the installed menu entry (corvale.desktop), whose icon Wayland shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvale"));
    // The window spends most of its life hidden in the notification area, and a dialog closed
    // meanwhile must not end the program: only closing the console does.
    QApplication::setQuitOnLastWindowClosed(false);
    // A log reader that went away (a closed pipe) must not end the console.
    std::signal(SIGPIPE, SIG_IGN);

    const CommandLine commandLine =
        ParseCommandLine(QCoreApplication::arguments().mid(1), CommandLineActions::ServeOnly);
    if (const std::optional<int> status = AnswerWithoutRunning(commandLine, ProgramName, usageText())) {
        return *status;
    }

    WidgetPrompts prompts;
    const QString executableFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = UserDataFolderFor(TF_Corvale_Main::ApplicationTitle);
    const QString baseFolder = ResolveBaseFolder(commandLine.baseFolder, executableFolder, dataFolder);
    QString folderError;
    if (!CheckBaseFolder(baseFolder, dataFolder, folderError)) {
        reportFailure(prompts, folderError);
        return ExitFailure;
    }
    // Held from before anything is created or opened until after the configuration is written;
    // a second instance on the same data folder stops here, having changed nothing.
    DataFolderLock dataFolderLock;
    if (!dataFolderLock.Acquire(dataFolder)) {
        reportFailure(prompts, dataFolderLock.FailureText() + QLatin1Char('\n') + QDir::toNativeSeparators(dataFolder));
        return ExitFailure;
    }
    if (!PrepareBaseFolder(baseFolder, dataFolder, executableFolder, folderError)) {
        reportFailure(prompts, folderError);
        return ExitFailure;
    }

    StopSignals stopSignals;
    if (!stopSignals.Install()) {
        PrintTo(stderr, QStringLiteral("%1: cannot watch for stop signals\n").arg(ProgramName));
        return ExitFailure;
    }

    TF_Corvale_Main window(baseFolder, dataFolder, QCoreApplication::applicationFilePath(), prompts);
    // Created hidden; the About and Update buttons show them modally. A run that starts the
    // installer asks the program to quit, which ends it in order below.
    Tf_about about(&window);
    TF_Update update(&window, prompts);
    window.SetAboutDialog(&about);
    window.SetUpdateDialog(&update);
    QObject::connect(&window, &TF_Corvale_Main::Closed, &app, &QCoreApplication::quit);
    bool stoppedBySignal = false;
    QObject::connect(&stopSignals, &StopSignals::Received, &app, [&stoppedBySignal] {
        stoppedBySignal = true;
        QCoreApplication::quit();
    });

    // In the notification area, or shown where there is none, before start-up runs.
    window.TrayIcon().Loaded();
    window.FormCreate();
    app.exec();

    QString error;
    if (!window.FormDestroy(error)) {
        // Whoever closed the window hears of it; a logout or service manager must not wait for a box.
        if (stoppedBySignal) {
            PrintTo(stderr, QStringLiteral("%1: %2\n").arg(ProgramName, error));
        } else {
            reportFailure(prompts, error);
        }
        return ExitFailure;
    }
    return ExitOk;
}
