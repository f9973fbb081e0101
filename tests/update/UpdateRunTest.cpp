/*
 * Exercises UpdateRun end to end through a recording UpdateWindow and a ScriptedUpdateServer: the
 * build check, the notes and installer downloads, the save and run questions, progress reporting,
 * error paths and re-entry while a run is busy. The fixture builds one UpdateRun lazily on the
 * first Run() call, pointed at the loopback server or at port when a test set it, and keeps it for
 * the whole test, so rows within a test also prove nothing carries over between runs.
 * ScriptedWindow answers questions from fields set beforehand and records every caption, log row
 * and progress value for later checks. A second group checks how UpdateSettings picks the update
 * server from text and from the environment.
 */
#include "update/UpdateRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include "RefusingLoopbackPort.h"
#include "ScriptedUpdateServer.h"
#include "TrashContents.h"
#include "UpdateFolders.h"
#include "update/UpdateWindow.h"
#include "util/LocaleFormats.h"
#include "util/TextUtils.h"
#include "util/UserTrash.h"

namespace {

// Settings left as built; the tests take the installer name, the notes name and the header from
// them.
const UpdateSettings Defaults;
const QString Installer = Defaults.installerFile;
const QString Notes = Defaults.appNotesFile;
// A tiny shell script as the installer's bytes; runs that start it also check the saved copy is
// marked executable.
const QByteArray InstallerBytes = "#!/bin/sh\nexit 0\n";
// The build the run takes as running; only a server build above it counts as an update.
constexpr qint32 RunningBuild = 57;
constexpr int TestReadTimeoutMs = 1000;

// Records what the run shows and answers its questions from a script.
class ScriptedWindow final : public UpdateWindow {
public:
    void ClearLog() override
    {
        ++clears;
        rows.clear();
    }
    // The text before the first "> " is kept as the time prefix and the rest as the row;
    // section("> ", 1) runs to the last field, so a row whose own text holds "> " stays whole.
    void AddLogRow(const QString& row) override
    {
        timePrefixes << row.section("> ", 0, 0);
        rows << row.section("> ", 1);
    }
    void SetProgressCaption(const QString& caption) override { captions << caption; }
    void SetProgressMaximum(qint64 maximum) override { maxima << maximum; }
    void SetProgressPosition(qint64 position) override { positions << position; }
    // The run calls this while it works; a test can set onEvents to act in the middle of a run,
    // such as activating again.
    void ProcessPendingEvents() override
    {
        if (onEvents) {
            onEvents();
        }
    }
    void ShowInformation(const QString& text) override { information << text; }
    bool Confirm(const QString& question) override
    {
        questions << question;
        return answerYes;
    }
    // Records the proposed file and returns saveAnswer; an empty optional stands for a cancelled
    // dialog.
    std::optional<QString> AskSaveFileName(const QString& proposedFile) override
    {
        proposals << proposedFile;
        return saveAnswer;
    }
    void StartProgram(const QString& path) override { started << path; }
    void QuitApplication() override { ++quitRequests; }

    // Answers.
    bool answerYes = true;
    std::optional<QString> saveAnswer;
    std::function<void()> onEvents;

    // What was shown.
    int clears = 0;
    QStringList rows;
    QStringList timePrefixes;
    QStringList captions;
    QList<qint64> maxima;
    QList<qint64> positions;
    QStringList information;
    QStringList questions;
    QStringList proposals;
    QStringList started;
    int quitRequests = 0;
};

// Returns "<missing>" when the file cannot be opened, so an absent file differs from an empty one.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether every item of part appears in whole, in this order.
bool InOrder(const QStringList& whole, const QStringList& part)
{
    // Matches greedily from the front: whole {a, x, b} holds part {a, b} because next reaches 2,
    // but not {b, a}, since no a follows the b. An empty part is always in order.
    qsizetype next = 0;
    for (const QString& item : whole) {
        if (next < part.size() && item == part[next]) {
            ++next;
        }
    }
    return next == part.size();
}

// UpdateFolders is a base class, so its folders exist before server and window are built; window
// is declared before run and so is destroyed after it.
class UpdateRunTest : public ::testing::Test, protected UpdateFolders {
protected:
    UpdateRunTest() : server(Defaults.headerName)
    {
        // By default every save dialog answers with the installer's name in the chosen folder.
        window.saveAnswer = ChosenInstallerPath();
    }

    UpdateRun& Run()
    {
        // Built on the first call only; a test that wants another port sets port before its first
        // call, and every later call returns the same run.
        if (!run) {
            UpdateSettings settings;
            settings.updateHost = "127.0.0.1";
            settings.updatePort = port ? port : server.Port();
            settings.mainPath = mainPath;
            settings.tempFolder = tempFolder;
            settings.build = RunningBuild;
            run = std::make_unique<UpdateRun>(window, settings);
            // The run's own client gets the short time-out and the server's clock, so silent
            // replies time out at once.
            run->Client().SetReadTimeout(TestReadTimeoutMs);
            run->Client().SetClock(server.Clock());
        }
        return *run;
    }

    QString CheckingLine() const { return QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(server.Port()); }

    QString InstalledPath() const { return chosenFolder + "/CorvaleInstall.exe"; }

    // Returns the message of any std::exception raised, or "no error", so rows compare errors as
    // text.
    static std::string ErrorOf(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    ScriptedUpdateServer server;
    quint16 port = 0;
    ScriptedWindow window;
    std::unique_ptr<UpdateRun> run;
};

TEST_F(UpdateRunTest, CheckJudgesTheBuildReply)
{
    const QString sent = "Build info request sent";
    struct Row {
        const char* name;
        ScriptedReply reply;
        bool available;
        QString lastLine;
        QString lastCaption;
    };
    // Only a build above RunningBuild (57) is an update: 58 is, while 57, 3 and -1 are not. Any
    // word other than an exact YES, including a lower-case one, one with a trailing blank or an
    // empty one, ends the check with its message as both last log row and last caption.
    const std::vector<Row> rows = {
        {"newer build", ScriptedReply::NumberLine("58"), true, "Update available (b58)", "Update available (b58)"},
        {"bare line feeds", ScriptedReply::Raw("YES\n58\n"), true, "Update available (b58)", "Update available (b58)"},
        {"same build", ScriptedReply::NumberLine("57"), false, "No update available at the moment (b57)",
         "No Updates Available"},
        {"older build", ScriptedReply::NumberLine("3"), false, "No update available at the moment (b3)",
         "No Updates Available"},
        {"negative build", ScriptedReply::NumberLine("-1"), false, "No update available at the moment (b-1)",
         "No Updates Available"},
        {"header refused", ScriptedReply::Word("HDR"), false, "Header check failed", "Header check failed"},
        {"server error", ScriptedReply::Word("ERR"), false, "Error occured while checking update",
         "Error occured while checking update"},
        {"not found", ScriptedReply::Word("FNF"), false, "File was not found on server",
         "File was not found on server"},
        {"unknown command", ScriptedReply::Word("UCM"), false, "Unknown command reply from server",
         "Unknown command reply from server"},
        {"lower-case yes", ScriptedReply::Word("yes"), false, "Unknown response from server",
         "Unknown response from server"},
        {"yes with a blank", ScriptedReply::Word("YES "), false, "Unknown response from server",
         "Unknown response from server"},
        {"empty reply", ScriptedReply::Word(""), false, "Unknown response from server", "Unknown response from server"},
    };
    // Fixes the time format to HH:mm:ss for the whole test, which the prefix check below relies
    // on.
    const ScopedLocaleFormats formats({"yyyy-MM-dd", "HH:mm:ss", '.'});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.SetReply("GETBUILD", Installer, row.reply);
        EXPECT_EQ(Run().UpdateAvailable(), row.available);
        // The log is never cleared by the test yet holds exactly three rows after each check, so
        // each check starts by clearing it; captions are kept, hence the manual clear below.
        EXPECT_EQ(window.rows, QStringList({CheckingLine(), sent, row.lastLine}));
        EXPECT_EQ(window.captions.first(), "Updating..");
        EXPECT_EQ(window.captions.last(), row.lastCaption);
        EXPECT_FALSE(Run().Updating());
        EXPECT_FALSE(Run().Client().Connected());
        window.captions.clear();
    }
    // Every logged row carried a time prefix in the fixed format.
    for (const QString& prefix : window.timePrefixes) {
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(prefix).hasMatch()) << prefix.toStdString();
    }
    // A check never downloads.
    EXPECT_EQ(server.CommandLines().filter("GETFILE"), QStringList());
    EXPECT_EQ(window.proposals, QStringList());
}

TEST_F(UpdateRunTest, FullRunsFromNotesToInstaller)
{
    const QString downloading = "Downloading CorvaleInstall.exe..";
    const QString completed = "CorvaleInstall.exe completed (" + SizeToText(InstallerBytes.size()) + ")";
    const QString question = "Run CorvaleInstall.exe now?";
    struct Row {
        const char* name;
        ScriptedReply notes;
        ScriptedReply installer;
        std::optional<QString> saveAs;  // file name in the chosen folder; none: cancel
        bool answerYes;
        QStringList lines;  // after "Update available"
        QStringList information;
        QStringList questions;
        bool started;
        QByteArray installed;
    };
    // Notes come through the silent download: a missing notes file shows only the not-found line
    // and an unreadable notes size shows nothing, while the installer download logs its own lines.
    // Notes text is shown with CR LF turned into LF and the last break dropped. The "another name
    // typed" row answers setup.run, yet the file is saved and started under the installer's own
    // name.
    const std::vector<Row> rows = {
        {"installed",
         ScriptedReply::File("first\r\nsecond\r\n"),
         ScriptedReply::File(InstallerBytes),
         "CorvaleInstall.exe",
         true,
         {downloading, completed},
         {"first\nsecond"},
         {question},
         true,
         InstallerBytes},
        {"notes missing",
         ScriptedReply::Word("FNF"),
         ScriptedReply::File(InstallerBytes),
         "CorvaleInstall.exe",
         true,
         {"File was not found on server", downloading, completed},
         {},
         {question},
         true,
         InstallerBytes},
        {"notes size unreadable",
         ScriptedReply::NumberLine("ERR"),
         ScriptedReply::File(InstallerBytes),
         "CorvaleInstall.exe",
         true,
         {downloading, completed},
         {},
         {question},
         true,
         InstallerBytes},
        {"save cancelled",
         ScriptedReply::File("notes"),
         ScriptedReply::File(InstallerBytes),
         std::nullopt,
         true,
         {"Updating interrupted"},
         {"notes"},
         {},
         false,
         "<missing>"},
        {"run declined",
         ScriptedReply::File("notes"),
         ScriptedReply::File(InstallerBytes),
         "CorvaleInstall.exe",
         false,
         {downloading, completed},
         {"notes"},
         {question},
         false,
         InstallerBytes},
        {"installer not found",
         ScriptedReply::File("notes"),
         ScriptedReply::Word("FNF"),
         "CorvaleInstall.exe",
         true,
         {"File was not found on server", "Failed to download CorvaleInstall.exe"},
         {"notes"},
         {},
         false,
         "<missing>"},
        {"empty installer",
         ScriptedReply::File("notes"),
         ScriptedReply::File(""),
         "CorvaleInstall.exe",
         true,
         {downloading, "CorvaleInstall.exe completed (" + SizeToText(0) + ")"},
         {"notes"},
         {question},
         true,
         ""},
        {"another name typed",
         ScriptedReply::File("notes"),
         ScriptedReply::File(InstallerBytes),
         "setup.run",
         true,
         {downloading, completed},
         {"notes"},
         {question},
         true,
         InstallerBytes},
    };
    // Every row gets build 58, above RunningBuild, so each one goes on to the downloads.
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(InstalledPath());
        // Resets all records and answers in place, on the same object Run() was built with.
        window = ScriptedWindow();
        window.answerYes = row.answerYes;
        // A typed name is relative to the chosen folder; nullopt cancels the dialog.
        window.saveAnswer = row.saveAs ? std::optional<QString>(chosenFolder + "/" + *row.saveAs) : std::nullopt;
        server.SetReply("GETFILE", Notes, row.notes);
        server.SetReply("GETFILE", Installer, row.installer);

        Run().FormActivate();

        EXPECT_EQ(window.rows,
                  QStringList({CheckingLine(), "Build info request sent", "Update available (b58)"}) + row.lines);
        EXPECT_EQ(window.information, row.information);
        // The dialog always proposes the installer's name in the program's own folder, even in the
        // row where it is cancelled.
        EXPECT_EQ(window.proposals, QStringList{mainPath + "CorvaleInstall.exe"});
        EXPECT_EQ(window.questions, row.questions);
        EXPECT_EQ(window.started, row.started ? QStringList{InstalledPath()} : QStringList());
        // A started installer comes with exactly one request to quit; a declined or failed run
        // asks for neither.
        EXPECT_EQ(window.quitRequests, row.started ? 1 : 0);
        EXPECT_EQ(Contents(InstalledPath()), row.installed);
        if (row.started) {
            EXPECT_TRUE(QFileInfo(InstalledPath()).isExecutable());
        }
        // Only the installer's own name is ever written.
        EXPECT_EQ(QDir(chosenFolder).entryList(QDir::Files),
                  row.installed == "<missing>" ? QStringList() : QStringList{"CorvaleInstall.exe"});
        // The temporary copy of the notes never stays behind.
        EXPECT_FALSE(QFile::exists(tempFolder + "changes.txt"));
        // Step 14 sets the bar to its end, except after a cancelled save dialog.
        EXPECT_EQ(window.positions.last() == 100, row.saveAs.has_value());
        EXPECT_FALSE(Run().Updating());
        EXPECT_FALSE(Run().Client().Connected());
    }
}

TEST_F(UpdateRunTest, NotesAreShownThenMovedToTheTrash)
{
    // Unique bytes, so only this run's notes can satisfy the Trash check.
    const QByteArray notes = "Changes " + QUuid::createUuid().toByteArray() + "\r\n";
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("60"));
    server.SetReply("GETFILE", Notes, ScriptedReply::File(notes));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(InstallerBytes));
    Run().FormActivate();
    // The notes are shown with surrounding whitespace, here the final CR LF, trimmed.
    EXPECT_EQ(window.information, QStringList{QString::fromLatin1(notes).trimmed()});
    EXPECT_TRUE(TrashHolds(notes));
    EXPECT_FALSE(QFile::exists(tempFolder + "changes.txt"));
    // The run's phases appear in this order, with other captions allowed between them; the size
    // caption reads received of total.
    EXPECT_TRUE(
        InOrder(window.captions,
                {"Viewing change notes", "Downloading update",
                 SizeToText(InstallerBytes.size()) + " of " + SizeToText(InstallerBytes.size()), "Update Downloaded"}))
        << window.captions.join(" | ").toStdString();
    // One request per step, in order: the build, then the notes, then the installer.
    EXPECT_EQ(server.CommandLines(), QStringList({"GETBUILD " + Installer, "GETFILE " + Notes, "GETFILE " + Installer}));
}

TEST_F(UpdateRunTest, NoNewerBuildDownloadsNothing)
{
    // The server answers with the running build itself, so no update is offered; the bar is still
    // set to its end, and nothing is requested or proposed for saving.
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine(QByteArray::number(RunningBuild)));
    Run().FormActivate();
    EXPECT_EQ(window.rows,
              QStringList({CheckingLine(), "Build info request sent", "No update available at the moment (b57)"}));
    EXPECT_EQ(window.captions.last(), "No Updates Available");
    EXPECT_EQ(window.positions.last(), 100);
    EXPECT_EQ(server.CommandLines(), QStringList{"GETBUILD " + Installer});
    EXPECT_EQ(window.proposals, QStringList());
}

TEST_F(UpdateRunTest, ProgressFollowsEachPieceWithTheRunningCount)
{
    // 100000 bytes at no more than 32768 per piece need at least four pieces (3 × 32768 = 98304),
    // so several progress steps must appear.
    QByteArray big(100000, 'i');
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(big));
    Run().FormActivate();
    ASSERT_EQ(Contents(InstalledPath()).size(), big.size());
    // Positions: 0 at the start, one per piece, 100 at the end.
    const QList<qint64> pieces = window.positions.mid(1, window.positions.size() - 2);
    ASSERT_FALSE(pieces.isEmpty());
    EXPECT_EQ(pieces.last(), big.size());
    qint64 previous = 0;
    for (const qint64 position : pieces) {
        EXPECT_GT(position, previous);
        // Each position is the running total, so each step is one piece's size.
        EXPECT_LE(position - previous, 32768);
        previous = position;
    }
    // The range follows the file while it arrives and is 0 to 100 again when the run is done.
    EXPECT_EQ(window.maxima, QList<qint64>(pieces.size(), big.size()) + QList<qint64>{100});
    // The caption after the first piece shows its running total against the whole size.
    EXPECT_TRUE(window.captions.contains(SizeToText(pieces.first()) + " of " + SizeToText(big.size())));
}

TEST_F(UpdateRunTest, ConnectionErrorsPassOutAndLeaveNothingStale)
{
    struct Row {
        const char* name;
        ScriptedReply build;
        ScriptedReply installer;
        std::string error;
        QByteArray installed;
    };
    // "installer stalls" sends part of a body and keeps the connection open, so the server's clock
    // runs ahead and the read times out; the bytes already received stay on disk, just as with a
    // body cut short. A silent server gives the same time-out during the check or after the
    // installer request, with nothing written.
    const std::vector<Row> rows = {
        {"installer cut short", ScriptedReply::NumberLine("58"), ScriptedReply::ShortFile(10, "abc"),
         "Connection Closed Gracefully.", "abc"},
        {"installer stalls", ScriptedReply::NumberLine("58"), ScriptedReply{"YES\r\n10\r\nab", false},
         "Read timed out.", "ab"},
        {"silent after the installer request", ScriptedReply::NumberLine("58"), ScriptedReply::Silence(),
         "Read timed out.", "<missing>"},
        {"silent during the check", ScriptedReply::Silence(), ScriptedReply::File(InstallerBytes), "Read timed out.",
         "<missing>"},
        {"build not a number", ScriptedReply::NumberLine("5a"), ScriptedReply::File(InstallerBytes),
         "'5a' is not a valid build number", "<missing>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(InstalledPath());
        window.rows.clear();
        server.SetReply("GETBUILD", Installer, row.build);
        server.SetReply("GETFILE", Installer, row.installer);
        // FormActivate lets each error pass out to the caller; ErrorOf turns it into its message.
        EXPECT_EQ(ErrorOf([&] { Run().FormActivate(); }), row.error);
        EXPECT_EQ(Contents(InstalledPath()), row.installed);
        EXPECT_FALSE(Run().Updating());
        // After an error the run is no longer marked busy and the connection is closed.
        EXPECT_FALSE(Run().Client().Connected());
        EXPECT_FALSE(window.rows.isEmpty());  // the log keeps what it had
        EXPECT_EQ(window.started, QStringList());
    }
    // The next run starts on a fresh connection and reads its own reply.
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("59"));
    // A check after all the failures reads 59 and reports an update, so no leftover bytes or
    // connection from a broken row reach it.
    EXPECT_TRUE(Run().UpdateAvailable());
}

TEST_F(UpdateRunTest, RefusedConnectionEndsTheRun)
{
    const RefusingLoopbackPort refusing;
    // Set before the first Run() call, since the run is built once with whichever port is set at
    // that moment.
    port = refusing.Port();
    ASSERT_NE(port, 0);
    Run().FormActivate();
    EXPECT_EQ(window.rows,
              QStringList({QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(port), "Failed to connect"}));
    EXPECT_EQ(window.captions.mid(window.captions.size() - 2), QStringList({"Update Failed", "Failed to connect"}));
    // The bar is reset to 0 and never moves on, since the server was never reached.
    EXPECT_EQ(window.positions, QList<qint64>{0});
    EXPECT_FALSE(Run().Updating());
}

TEST_F(UpdateRunTest, ActivationsDuringARunStartNothingAndEachLaterOneRunsAfresh)
{
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    server.SetReply("GETFILE", Notes, ScriptedReply::File("notes"));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(InstallerBytes));
    // Declining the installer means the run neither starts it nor asks to quit.
    window.answerYes = false;
    int activationsDuringRun = 0;
    // Each event pass during the run activates again; the run must report itself busy and ignore
    // the nested call.
    window.onEvents = [&] {
        ++activationsDuringRun;
        EXPECT_TRUE(Run().Updating());
        Run().FormActivate();
    };
    Run().FormActivate();
    // More than three passes show re-entry was tried at several points, yet it produced only one
    // log clear, three requests and one question.
    EXPECT_GT(activationsDuringRun, 3);
    EXPECT_EQ(window.clears, 1);
    EXPECT_EQ(server.CommandLines().size(), 3);
    EXPECT_EQ(window.questions.size(), 1);

    window.onEvents = nullptr;
    // With the hook gone, a later activation runs in full: a second clear, a log starting over
    // with a single checking line, and three more requests.
    Run().FormActivate();
    EXPECT_EQ(window.clears, 2);
    EXPECT_EQ(window.rows.first(), CheckingLine());
    EXPECT_EQ(window.rows.count(CheckingLine()), 1);
    EXPECT_EQ(server.CommandLines().size(), 6);
}

}  // namespace

namespace {

TEST(UpdateSettingsTest, UpdateServerNamesHostAndPort)
{
    struct Row {
        const char* value;
        QString host;
        quint16 port;
    };
    const QString fixedHost = Defaults.updateHost;
    // Blank text keeps the fixed host; host:port is split after trimming when the port is 1 to
    // 65535, and any other text is used whole as the host, with the default port 4995.
    const std::vector<Row> rows = {
        {"", fixedHost, 4995},
        {"   ", fixedHost, 4995},
        {"mirror.example", "mirror.example", 4995},
        {" mirror.example:5000 ", "mirror.example", 5000},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        // Anything else is taken as a host that cannot be reached, never as the fixed one.
        {"mirror:0", "mirror:0", 4995},
        {"mirror:65536", "mirror:65536", 4995},
        {"mirror:abc", "mirror:abc", 4995},
        {"mirror:", "mirror:", 4995},
        {":5000", ":5000", 4995},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        UpdateSettings settings;
        settings.UseUpdateServer(row.value);
        EXPECT_EQ(settings.updateHost, row.host);
        EXPECT_EQ(settings.updatePort, row.port);
    }
}

TEST(UpdateSettingsTest, RunningExecutableTakesTheServerFromTheEnvironment)
{
    // Saves the variable's value and whether it existed, so it can be put back after the test
    // changes it.
    const QByteArray saved = qgetenv(UpdateServerVariable);
    const bool wasSet = qEnvironmentVariableIsSet(UpdateServerVariable);
    qputenv(UpdateServerVariable, "updates.intranet:7000");
    const UpdateSettings named = UpdateSettings::ForRunningExecutable();
    qunsetenv(UpdateServerVariable);
    const UpdateSettings unnamed = UpdateSettings::ForRunningExecutable();
    // Restores the earlier value only if one was set; otherwise the variable stays unset, as it
    // was before.
    if (wasSet) {
        qputenv(UpdateServerVariable, saved);
    }
    EXPECT_EQ(named.updateHost, "updates.intranet");
    EXPECT_EQ(named.updatePort, 7000);
    EXPECT_EQ(unnamed.updateHost, Defaults.updateHost);
    EXPECT_EQ(unnamed.updatePort, 4995);
}

}  // namespace
