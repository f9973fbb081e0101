/*
 * Runs one update pass. It connects, asks for the newest build, and when that build is newer than
 * the running one it shows the change notes, downloads the installer and may start it. UpdateRun
 * copies its host, files and choices from UpdateSettings. It drives UpdateWindow for the log,
 * captions, progress and dialogs, while UpdateRequests talks to the server over the owned
 * IdTCPClient1. fupdating keeps a second run from starting during one, and fcheckforupdates makes
 * a run stop after the check.
 */
#include "update/UpdateRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

#include "update/InstallerStart.h"
#include "update/UpdateTexts.h"
#include "update/UpdateWindow.h"
#include "util/FileUtils.h"
#include "util/LocaleFormats.h"
#include "util/ShellFiles.h"
#include "util/TextUtils.h"

namespace {

// A notes file that arrived but stays unreadable is given up after this long.
constexpr int NotesReadTimeoutMs = 5000;
constexpr qint64 ProgressDone = 100;

// Clears the running flag however the run ends.
class RunningFlag {
public:
    // The flag is set on entry and cleared in the destructor, so an exception leaving RunUpdate
    // still clears fupdating.
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

void UpdateSettings::UseUpdateServer(const QString& hostAndPort)
{
    const QString text = hostAndPort.trimmed();
    if (text.isEmpty()) {
        return;
    }
    // The whole text becomes the host first and is split only when the part after the last colon
    // is a valid port. "server:8080" gives host "server" and port 8080, and "a:b:81" gives host
    // "a:b". "host:0" and ":80" stay whole, with the port unchanged.
    updateHost = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return;
    }
    bool isNumber = false;
    const uint port = QStringView(text).mid(colon + 1).toUInt(&isNumber);
    if (colon > 0 && isNumber && port >= 1 && port <= 65535) {
        updateHost = text.left(colon);
        updatePort = static_cast<quint16>(port);
    }
}

UpdateSettings UpdateSettings::ForRunningExecutable()
{
    UpdateSettings settings;
    settings.mainPath = WithTrailingBackslash(QCoreApplication::applicationDirPath());
    settings.tempFolder = WithTrailingBackslash(GetTempFolder());
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    // When the version cannot be read the build stays 0, so any positive server build counts as
    // newer.
    if (GetFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build)) {
        settings.build = build;
    }
    settings.UseUpdateServer(qEnvironmentVariable(UpdateServerVariable));
    return settings;
}

UpdateRun::UpdateRun(UpdateWindow& window, const UpdateSettings& settings)
    : fwindow(window),
      frequests(
          IdTCPClient1, settings.headerName, [this](const QString& text) { AddStatus(text); },
          [this](const QString& name, qint64 pos, qint64 size, const QString& id) {
              DownloadProgress(name, pos, size, id);
          }),
      fupdatehost(settings.updateHost),
      fupdateport(settings.updatePort),
      fheadername(settings.headerName),
      finstallerfile(settings.installerFile),
      fappnotesfile(settings.appNotesFile),
      fruninstaller(settings.runInstaller),
      frunconfirmation(settings.runConfirmation),
      fasksavelocation(settings.askSaveLocation),
      fusetempfolder(settings.useTempFolder),
      fmainpath(settings.mainPath),
      ftempfolder(settings.tempFolder),
      fbuild(settings.build)
{
}

void UpdateRun::FormActivate()
{
    if (fupdating) {
        return;
    }
    // Clearing the check-only flag makes this a full run, through download and install.
    fcheckforupdates = false;
    fupdateavailable = false;
    RunUpdate();
}

bool UpdateRun::UpdateAvailable()
{
    fcheckforupdates = true;
    // During a run, this returns the value held so far without waiting.
    if (!fupdating) {
        RunUpdate();
    }
    return fupdateavailable;
}

void UpdateRun::RunUpdate()
{
    const RunningFlag running(fupdating);
    fwindow.ClearLog();
    IdTCPClient1.SetHost(fupdatehost);
    IdTCPClient1.SetPort(fupdateport);

    fwindow.SetProgressCaption(UpdateText::Updating);
    AddStatus(UpdateText::CheckingUpdatesOn + fupdatehost + QLatin1Char(':') + QString::number(fupdateport)
              + UpdateText::Ellipsis);
    fwindow.SetProgressPosition(0);

    if (!IdTCPClient1.Connected()) {
        try {
            IdTCPClient1.Connect();
        } catch (const TcpClientError&) {
            fwindow.SetProgressCaption(UpdateText::UpdateFailed);
            AddStatus(UpdateText::FailedToConnect);
            return;
        }
    }
    const bool available = CheckForNewerBuild();
    IdTCPClient1.Disconnect();
    fupdateavailable = available;
    // A check-only run ends here, before notes, dialogs or downloads.
    if (fcheckforupdates) {
        return;
    }
    fwindow.ProcessPendingEvents();
    if (available) {
        ShowChangeNotes();
        // Only a cancelled save dialog stops the run before the bar is filled.
        if (!DownloadAndRunInstaller()) {
            return;
        }
    }
    // A download stretched the range to the file's size; the finished bar is full on 0 to 100.
    fwindow.SetProgressMaximum(ProgressDone);
    fwindow.SetProgressPosition(ProgressDone);
    if (IdTCPClient1.Connected()) {
        IdTCPClient1.Disconnect();
    }
}

bool UpdateRun::CheckForNewerBuild()
{
    const BuildReply reply = frequests.RequestBuild(finstallerfile);
    if (!reply.accepted) {
        return false;
    }
    // Example: running build 0 treats any server number from 1 up as newer; equal or lower numbers
    // are not.
    if (reply.number > fbuild) {
        AddStatus(UpdateText::UpdateAvailable + reply.numberLine + QLatin1Char(')'));
        return true;
    }
    AddStatus(UpdateText::NoUpdateAvailable + reply.numberLine + QLatin1Char(')'));
    fwindow.SetProgressCaption(UpdateText::NoUpdatesAvailable);
    return false;
}

void UpdateRun::ShowChangeNotes()
{
    // Notes are a courtesy: when they cannot be fetched or read the run goes on without them.
    if (!frequests.DownloadFile(fappnotesfile, ftempfolder, true)) {
        return;
    }
    const QString notesPath = WithTrailingBackslash(ftempfolder) + UpdateRequests::RemoteFileName(fappnotesfile);
    QStringList lines;
    // The notes are shown only when the file exists and LoadLinesRetrying reads it within
    // NotesReadTimeoutMs.
    if (!QFileInfo::exists(notesPath) || !LoadLinesRetrying(notesPath, lines, true, NotesReadTimeoutMs)) {
        return;
    }
    fwindow.SetProgressCaption(UpdateText::ViewingChangeNotes);
    fwindow.ShowInformation(lines.join(QLatin1Char('\n')));
    // The notes file is deleted only after it has been shown.
    ShellDeleteFile(notesPath, false, false, true);
}

bool UpdateRun::DownloadAndRunInstaller()
{
    fwindow.SetProgressCaption(UpdateText::DownloadingUpdate);
    const QString installerName = UpdateRequests::RemoteFileName(finstallerfile);
    const QString proposed = (fusetempfolder ? ftempfolder : fmainpath) + installerName;
    QString chosen = proposed;
    if (fasksavelocation) {
        const std::optional<QString> answer = fwindow.AskSaveFileName(proposed);
        if (!answer) {
            AddStatus(UpdateText::UpdatingInterrupted);
            return false;
        }
        chosen = *answer;
    }
    // The installer keeps its own name in the chosen folder; that file is the one offered and
    // started, even when another name was typed, so we never start something not downloaded.
    const QString folder = WithTrailingBackslash(QFileInfo(chosen).absolutePath());
    // A failed download has already written its own status lines, so the run goes on to finish the
    // bar.
    if (!frequests.DownloadFile(finstallerfile, folder, false)) {
        return true;
    }
    fwindow.SetProgressCaption(UpdateText::UpdateDownloaded);
    if (!fruninstaller) {
        return true;
    }
    const QString installer = folder + installerName;
    if (frunconfirmation && !fwindow.Confirm(UpdateText::RunPrefix + installerName + UpdateText::RunSuffix)) {
        return true;
    }
    // The file is made executable before it is started, and the application quits once it has
    // been.
    MakeExecutable(installer);
    fwindow.StartProgram(installer);
    fwindow.QuitApplication();
    return true;
}

void UpdateRun::AddStatus(const QString& Text)
{
    // Each status is logged with the time and also becomes the caption. Processing pending events
    // lets the window show it during the blocking run.
    fwindow.AddLogRow(formatLongTime(QTime::currentTime()) + QStringLiteral("> ") + Text);
    fwindow.SetProgressCaption(Text);
    fwindow.ProcessPendingEvents();
}

void UpdateRun::DownloadProgress(const QString& Filename, qint64 Pos, qint64 Size, const QString& UniqueId)
{
    Q_UNUSED(Filename);
    Q_UNUSED(UniqueId);
    // The bar's maximum follows each file's size, and RunUpdate later sets it back to 100.
    fwindow.SetProgressMaximum(Size);
    fwindow.SetProgressCaption(SizeToText(Pos) + UpdateText::ProgressOf + SizeToText(Size));
    fwindow.SetProgressPosition(Pos);
    fwindow.ProcessPendingEvents();
}
