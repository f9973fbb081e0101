/*
 * Tests the update dialog TF_Update against a scripted loopback update server, with every message
 * box, question and save dialog answered and recorded by ScriptedPrompts. The fixture builds the
 * dialog on first use, pointing it at the server and giving its client a short read timeout and
 * the server's clock. Hooks record program starts and quit requests instead of carrying them out.
 * Most tests show the dialog, wait until its run has cleared a marker line from the log and
 * stopped updating, then compare log rows, bar caption, boxes, questions and the written
 * installer. The last test runs the console window alongside to show that its HTTP host answers
 * while a run blocks the window's thread.
 */
#include "console/UpdateDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "RefusingLoopbackPort.h"
#include "ScriptedUpdateServer.h"
#include "TestFiles.h"
#include "UpdateFolders.h"
#include "app/ServerHost.h"
#include "console/ConsolePrompts.h"
#include "console/MainWindow.h"
#include "controls/ZafGrButton.h"
#include "controls/ZafMemo.h"
#include "controls/ZafProgressBar.h"
#include "util/LocaleFormats.h"
#include "util/TextUtils.h"
#include "util/TickClock.h"

namespace {

// Server replies are keyed by the default file names, so the tests follow whatever the settings
// default to.
const UpdateSettings Defaults;
const QString Installer = Defaults.installerFile;
const QString Notes = Defaults.appNotesFile;
// A small body for runs where the installer's size does not matter; its size still feeds the
// expected "completed" log line.
const QByteArray InstallerBytes = "#!/bin/sh\nexit 0\n";
// The dialog compares the server's build with this one: rows use 58 to get an update and 57 or 12
// to get none.
constexpr qint32 RunningBuild = 57;
constexpr int TestReadTimeoutMs = 1000;
constexpr int WaitMs = 20000;  // generous: the suite runs on a busy machine
// Every run clears the log first, so once this line is gone the run has begun.
const QString StaleLine = QStringLiteral("stale line");

// Time that stands still until the test lets it run far ahead.
class HeldClock final : public TickClock {
public:
    // Until Release the time never moves, so no timeout measured with this clock can expire;
    // afterwards each call jumps a million milliseconds ahead (0 becomes 1000000), so the next
    // check sees its timeout long past.
    quint32 TickCount() override { return released_ ? (now_ += 1000000) : now_.load(); }
    // Sleeps for real, so a loop that waits on this clock still yields its thread.
    void Sleep(quint32 milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    void Release() { released_ = true; }

private:
    // Atomic because another thread calls Release while the run reads the clock.
    std::atomic<bool> released_{false};
    std::atomic<quint32> now_{0};
};

// Answers the dialog's boxes from a script and records what they showed.
class ScriptedPrompts final : public ConsolePrompts {
public:
    // One recorded ShowMessage call.
    struct Box {
        QString caption;
        QString text;
        BoxIcon icon;
    };

    // onBox runs while the box would be open, so a test can act from inside a run, for example
    // activate the dialog again or end it.
    void ShowMessage(QWidget*, const QString& caption, const QString& text, BoxIcon icon) override
    {
        boxes.push_back({caption, text, icon});
        if (onBox) {
            onBox();
        }
    }
    // onQuestion runs before the answer is returned, so a test can sample the bar at the moment
    // the question appears.
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override
    {
        questions << caption + ": " + text;
        if (onQuestion) {
            onQuestion();
        }
        return answerYes;
    }
    std::optional<QString> AskOpenFileName(QWidget*, const QString&, const QString&) override
    {
        ADD_FAILURE() << "the update dialog opens no file";
        return std::nullopt;
    }
    std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&) override
    {
        ADD_FAILURE() << "the save dialog must start with an empty history";
        return std::nullopt;
    }
    // Records the path the dialog proposes; returning nullopt acts as a cancelled save, which the
    // "save cancelled" row expects to end as "Updating interrupted".
    std::optional<QString> AskSaveFileNameWithoutHistory(QWidget*, const QString& proposedFile, const QString&) override
    {
        proposals << proposedFile;
        return saveAnswer;
    }

    bool answerYes = false;
    std::optional<QString> saveAnswer;
    std::function<void()> onBox;
    std::function<void()> onQuestion;

    std::vector<Box> boxes;
    QStringList questions;
    QStringList proposals;
};

// What the progress bar showed each time the dialog let events through, as a person watching
// it would have seen it.
struct BarSample {
    // The defaulted equality lets WatchBar drop a sample identical to the previous one.
    QString caption;
    double position;
    double maximum;
    bool operator==(const BarSample&) const = default;
};

// One GET of "/" on the loopback port, from whatever thread calls it; empty when no answer came.
QByteArray GetFrontPage(quint16 port)
{
    // A blocking socket, so this works on a thread that has no event loop.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(WaitMs)) {
        return {};
    }
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // Reading stops when the server closes the connection, as "Connection: close" asks, or when
    // nothing arrives within WaitMs.
    while (socket.waitForReadyRead(WaitMs)) {
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

// "<missing>" stands for an absent file, so tables can expect it like any content.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// mainPath, tempFolder and ChosenInstallerPath come from UpdateFolders.
class UpdateDialogTest : public ::testing::Test, protected UpdateFolders {
protected:
    // The server is built with the header name the dialog checks. By default the save dialog
    // accepts the installer path.
    UpdateDialogTest() : server(Defaults.headerName)
    {
        prompts.saveAnswer = InstalledPath();
    }

    // Built once per test. A nonzero port replaces the server's port, which sends the dialog to a
    // refusing port instead.
    TF_Update& Dialog()
    {
        if (!dialog) {
            UpdateSettings settings;
            settings.updateHost = "127.0.0.1";
            settings.updatePort = port ? port : server.Port();
            settings.mainPath = mainPath;
            settings.tempFolder = tempFolder;
            settings.build = RunningBuild;
            dialog = std::make_unique<TF_Update>(nullptr, prompts, settings);
            // The client's timeout and clock must be set before any run begins, and a show starts
            // one.
            dialog->Run().Client().SetReadTimeout(TestReadTimeoutMs);
            dialog->Run().Client().SetClock(server.Clock());
            dialog->SetProgramStarter([this](const QString& path) {
                started << path;
                return startSucceeds;
            });
            dialog->SetQuitRequest([this] { ++quitRequests; });
        }
        return *dialog;
    }

    // Shows the dialog, as the main window's button does, and waits for the run it starts.
    void OpenAndWaitForRun()
    {
        // The marker must be in the log before the show, or WaitForRun could mistake an earlier
        // run's log for this one's.
        MarkLog();
        Dialog().show();
        WaitForRun();
    }

    // Closes the dialog as its button does, and lets the window system notice.
    void Close()
    {
        // Waiting until the dialog is no longer the active window lets the next show count as a
        // new activation.
        if (dialog && dialog->isVisible()) {
            QTest::mouseClick(dialog->ZAF_grbutton1, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() != dialog.get(); }, WaitMs));
        }
    }

    // A line that every run clears away first.
    void MarkLog() { Dialog().ZAF_memo1->AppendLine(StaleLine); }

    void WaitForRun()
    {
        // A run holds the thread from its start to its end, so between two events it is either
        // not started yet or over.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList lines = Dialog().ZAF_memo1->Lines();
                // Finished means: some lines, no marker, and the run no longer updating.
                return !lines.isEmpty() && !lines.contains(StaleLine) && !Dialog().Run().Updating();
            },
            WaitMs))
            << "no run ended";
    }

    // Drops each line's time prefix by keeping what follows the first "> ", so "12:00:01> Build
    // info request sent" becomes "Build info request sent".
    QStringList LogRows() const
    {
        QStringList rows;
        for (const QString& line : dialog->ZAF_memo1->Lines()) {
            rows << line.section("> ", 1);
        }
        return rows;
    }

    QString Caption() const { return dialog->ZAF_progressbar1->Caption(); }

    // Records what the bar shows whenever events run.
    void WatchBar()
    {
        // An interval of 0 fires whenever the event loop is idle, so a sample is taken each time
        // the run lets events through. Only a visible bar that shows something new is recorded.
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            if (!dialog) {
                return;
            }
            const TZAF_progressbar& bar = *dialog->ZAF_progressbar1;
            const BarSample sample{bar.Caption(), bar.Position(), bar.Max()};
            if (bar.isVisible() && (barSamples.isEmpty() || !(barSamples.last() == sample))) {
                barSamples << sample;
            }
        });
        watcher.start();
    }

    QString InstalledPath() const { return ChosenInstallerPath(); }
    QString CheckingLine() const { return QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(server.Port()); }

    ScriptedUpdateServer server;
    // 0 means the scripted server's own port.
    quint16 port = 0;
    ScriptedPrompts prompts;
    QStringList started;
    bool startSucceeds = true;
    // Counts calls of the quit hook.
    int quitRequests = 0;
    QTimer watcher;
    QList<BarSample> barSamples;
    // The dialog is created lazily by Dialog.
    std::unique_ptr<TF_Update> dialog;
};

TEST_F(UpdateDialogTest, LaidOutAsDesigned)
{
    TF_Update& dialog = Dialog();
    EXPECT_EQ(dialog.windowTitle(), "Internet Update");
    EXPECT_EQ(dialog.size(), QSize(479, 181));
    // Equal minimum and maximum sizes keep the dialog at one fixed size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(dialog.font().pixelSize(), 11);

    const TZAF_progressbar& bar = *dialog.ZAF_progressbar1;
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 479, 25));
    EXPECT_EQ(bar.font().pixelSize(), 16);
    EXPECT_EQ(bar.FontColor(), QColor(Qt::white));
    EXPECT_TRUE(bar.font().bold());
    EXPECT_EQ(bar.ColorStart(), QColor(0, 255, 0));
    EXPECT_EQ(bar.ColorEnd(), QColor(255, 0, 0));
    EXPECT_EQ(bar.ColorBack(), QColor(Qt::black));
    EXPECT_EQ(bar.ColorBorder(), QColor(Qt::black));
    EXPECT_EQ(bar.BorderWidth(), 2);
    EXPECT_EQ(bar.Steps(), 20);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);

    const TZAF_grbutton& close = *dialog.ZAF_grbutton1;
    EXPECT_EQ(close.Caption(), "Close");
    EXPECT_EQ(close.size(), QSize(76, 27));
    // The button keeps its place in the bottom right corner and the log fills what is left.
    const QRect memo = dialog.ZAF_memo1->geometry();
    EXPECT_EQ(memo.top(), 25);
    EXPECT_EQ(memo.width(), 479);
    EXPECT_LT(memo.bottom(), close.geometry().top());
    // The right margin and bottom margin of the button are equal.
    EXPECT_EQ(dialog.width() - close.geometry().right() - 1, dialog.height() - close.geometry().bottom() - 1);
    EXPECT_EQ(dialog.ZAF_memo1->MaxLines(), 0);
    EXPECT_EQ(dialog.ZAF_memo1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(dialog.ZAF_memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

    // Centred over the window that opens it.
    QWidget owner;
    owner.setGeometry(200, 150, 700, 500);
    owner.show();
    UpdateSettings local;
    local.updateHost = "127.0.0.1";
    local.updatePort = server.Port();
    TF_Update owned(&owner, prompts, local);
    owned.show();
    // Allows two pixels for rounding when centring.
    EXPECT_LE((owned.geometry().center() - owner.geometry().center()).manhattanLength(), 2)
        << owned.geometry().center().x() << "," << owned.geometry().center().y();
}

TEST_F(UpdateDialogTest, NewerBuildShowsNotesDownloadsAndOffersTheInstaller)
{
    // 3355443 bytes are shown as "3,20 MB" under the comma decimal separator set below.
    const QByteArray big(3355443, 'i');  // 3.20 MB
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    server.SetReply("GETFILE", Notes, ScriptedReply::File("Better search\r\nFaster pages\r\n"));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(big));
    // Fixes the date, time and decimal formats for the run, so captions read "3,20 MB" and log
    // lines start with HH:mm:ss.
    const ScopedLocaleFormats formats({"yyyy-MM-dd", "HH:mm:ss", ','});
    struct Shown {
        QString caption;
        double position;
        double maximum;
    };
    std::optional<Shown> atQuestion;
    WatchBar();

    // The "No" pass runs first. started and quitRequests are not reset, so their totals show
    // nothing after "No" and one of each after "Yes".
    for (const bool answerYes : {false, true}) {
        SCOPED_TRACE(answerYes ? "Yes" : "No");
        // Removed first, so the content check sees only what this pass wrote.
        QFile::remove(InstalledPath());
        atQuestion.reset();
        // Fresh prompts, so boxes, questions and proposals count this pass only.
        prompts = ScriptedPrompts{};
        prompts.saveAnswer = InstalledPath();
        prompts.answerYes = answerYes;
        prompts.onQuestion = [&] {
            const TZAF_progressbar& bar = *Dialog().ZAF_progressbar1;
            atQuestion = Shown{bar.Caption(), bar.Position(), bar.Max()};
        };
        barSamples.clear();
        // Closing first makes the second pass's show a new activation with a new run.
        Close();
        OpenAndWaitForRun();

        EXPECT_EQ(LogRows(),
                  QStringList({CheckingLine(), "Build info request sent", "Update available (b58)",
                               "Downloading CorvaleInstall.exe..",
                               "CorvaleInstall.exe completed (" + SizeToText(big.size()) + ")"}));
        for (const QString& line : Dialog().ZAF_memo1->Lines()) {
            EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d> ").match(line).hasMatch()) << line.toStdString();
        }
        ASSERT_EQ(prompts.boxes.size(), 1u);
        EXPECT_EQ(prompts.boxes[0].caption, "Information");
        // The server sends CRLF lines; the box shows them joined by single line breaks, with no
        // trailing break.
        EXPECT_EQ(prompts.boxes[0].text, "Better search\nFaster pages");
        EXPECT_EQ(prompts.boxes[0].icon, ConsolePrompts::BoxIcon::Information);
        EXPECT_EQ(prompts.proposals, QStringList{mainPath + "CorvaleInstall.exe"});
        EXPECT_EQ(prompts.questions, QStringList{"Confirm: Run CorvaleInstall.exe now?"});
        ASSERT_TRUE(atQuestion.has_value());
        EXPECT_EQ(atQuestion->caption, "Update Downloaded");
        // When the question is asked, the bar is already full.
        EXPECT_EQ(atQuestion->position, atQuestion->maximum);
        EXPECT_EQ(Contents(InstalledPath()), big);

        // Answered "No": the installer stays and the application keeps running.
        EXPECT_EQ(started, answerYes ? QStringList{InstalledPath()} : QStringList());
        EXPECT_EQ(quitRequests, answerYes ? 1 : 0);
        EXPECT_TRUE(Dialog().isVisible());
        // The finished bar is full.
        EXPECT_EQ(Dialog().ZAF_progressbar1->Position(), 100);
        EXPECT_EQ(Dialog().ZAF_progressbar1->Max(), 100);
    }

    // While the installer arrived the bar counted its bytes in "x of y" captions and filled.
    QList<BarSample> download;
    for (const BarSample& sample : barSamples) {
        // Only captions that count the installer's bytes belong to the download.
        if (sample.caption.endsWith(" of 3,20 MB")) {
            download << sample;
        }
    }
    ASSERT_GE(download.size(), 2) << "the bar was never seen while the installer arrived";
    EXPECT_EQ(download.last(), (BarSample{"3,20 MB of 3,20 MB", double(big.size()), double(big.size())}));
    // Each caption's first figure matches the bar's position, the maximum is the installer's size,
    // and positions strictly rise.
    for (qsizetype i = 0; i < download.size(); ++i) {
        EXPECT_EQ(download[i].caption, SizeToText(qint64(download[i].position)) + " of 3,20 MB");
        EXPECT_EQ(download[i].maximum, big.size());
        if (i > 0) {
            EXPECT_GT(download[i].position, download[i - 1].position);
        }
    }
}

TEST_F(UpdateDialogTest, RunsThatEndEarly)
{
    struct Row {
        const char* name;
        ScriptedReply build;
        ScriptedReply notes;
        bool cancelSave;
        QStringList lastRows;  // after the checking line
        QString caption;
        QByteArray installed;
    };
    // The expected last line of a run that downloads InstallerBytes.
    const QString completed = "CorvaleInstall.exe completed (" + SizeToText(InstallerBytes.size()) + ")";
    const std::vector<Row> rows = {
        {"same build",
         ScriptedReply::NumberLine("57"),
         ScriptedReply::File("notes"),
         false,
         {"Build info request sent", "No update available at the moment (b57)"},
         "No Updates Available",
         "<missing>"},
        {"older build",
         ScriptedReply::NumberLine("12"),
         ScriptedReply::File("notes"),
         false,
         {"Build info request sent", "No update available at the moment (b12)"},
         "No Updates Available",
         "<missing>"},
        {"header refused",
         ScriptedReply::Word("HDR"),
         ScriptedReply::File("notes"),
         false,
         {"Build info request sent", "Header check failed"},
         "Header check failed",
         "<missing>"},
        {"notes missing",
         ScriptedReply::NumberLine("58"),
         ScriptedReply::Word("FNF"),
         false,
         {"Build info request sent", "Update available (b58)", "File was not found on server",
          "Downloading CorvaleInstall.exe..", completed},
         "Update Downloaded",
         InstallerBytes},
        {"save cancelled",
         ScriptedReply::NumberLine("58"),
         ScriptedReply::File("notes"),
         true,
         {"Build info request sent", "Update available (b58)", "Updating interrupted"},
         "Updating interrupted",
         "<missing>"},
    };
    // Shared by all rows; only a row that gets past the build check and the save dialog downloads
    // it.
    server.SetReply("GETFILE", Installer, ScriptedReply::File(InstallerBytes));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(InstalledPath());
        // A cancelled save answers nullopt.
        prompts.saveAnswer = row.cancelSave ? std::nullopt : std::optional<QString>(InstalledPath());
        server.SetReply("GETBUILD", Installer, row.build);
        server.SetReply("GETFILE", Notes, row.notes);
        Close();
        OpenAndWaitForRun();
        EXPECT_EQ(LogRows(), QStringList{CheckingLine()} + row.lastRows);
        EXPECT_EQ(Caption(), row.caption);
        EXPECT_EQ(Contents(InstalledPath()), row.installed);
        // No row gets as far as starting the installer.
        EXPECT_EQ(started, QStringList());
    }
}

TEST_F(UpdateDialogTest, RefusedConnectionSaysFailedToConnect)
{
    const RefusingLoopbackPort refusing;
    // The fixture's port override sends the dialog to a port that refuses connections.
    port = refusing.Port();
    ASSERT_NE(port, 0);
    OpenAndWaitForRun();
    EXPECT_EQ(LogRows(),
              QStringList({QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(port), "Failed to connect"}));
    EXPECT_EQ(Caption(), "Failed to connect");
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(UpdateDialogTest, ConnectionErrorIsShownInABoxAndTheDialogStaysUsable)
{
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    // This installer reply makes the run fail with a connection error.
    server.SetReply("GETFILE", Installer, ScriptedReply::ShortFile(10, "abc"));
    OpenAndWaitForRun();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, "Connection Closed Gracefully.");
    EXPECT_EQ(prompts.boxes[0].icon, ConsolePrompts::BoxIcon::Error);
    // After the error box, nothing more is logged.
    EXPECT_EQ(LogRows().last(), "Downloading CorvaleInstall.exe..");  // the log keeps what it had
    EXPECT_FALSE(Dialog().Run().Updating());
    EXPECT_EQ(started, QStringList());

    // After the failure, Close still hides the dialog.
    QTest::mouseClick(Dialog().ZAF_grbutton1, Qt::LeftButton);
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(UpdateDialogTest, InstallerThatWillNotStartKeepsTheApplicationRunning)
{
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(InstallerBytes));
    prompts.answerYes = true;
    // The start hook reports failure: no quit request, and an error box naming the installer's
    // path.
    startSucceeds = false;
    OpenAndWaitForRun();
    EXPECT_EQ(started, QStringList{InstalledPath()});
    EXPECT_EQ(quitRequests, 0);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].icon, ConsolePrompts::BoxIcon::Error);
    EXPECT_TRUE(prompts.boxes[0].text.endsWith(InstalledPath())) << prompts.boxes[0].text.toStdString();
}

TEST_F(UpdateDialogTest, EachActivationRunsOnceAndCloseWaitsForTheRun)
{
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    server.SetReply("GETFILE", Notes, ScriptedReply::File("notes"));
    server.SetReply("GETFILE", Installer, ScriptedReply::File(InstallerBytes));
    // While the notes are shown the dialog is activated again and "Close" is clicked.
    prompts.onBox = [&] {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&Dialog(), &activate);
        QCoreApplication::processEvents();
        QTest::mouseClick(Dialog().ZAF_grbutton1, Qt::LeftButton);
        EXPECT_TRUE(Dialog().isVisible());
    };
    OpenAndWaitForRun();
    // Gives a second run, if one had been started, time to send its commands before they are
    // counted.
    QTest::qWait(50);
    // Three commands: the build, the notes and the installer, so the extra activation started no
    // run.
    EXPECT_EQ(server.CommandLines().size(), 3);
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_FALSE(Dialog().isVisible()) << "Close takes effect once the run has returned";

    // Opened again: the log starts afresh with a new run.
    prompts.onBox = nullptr;
    // Build 57 ends the new run after one more command.
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("57"));
    OpenAndWaitForRun();
    EXPECT_EQ(LogRows(),
              QStringList({CheckingLine(), "Build info request sent", "No update available at the moment (b57)"}));
    EXPECT_EQ(server.CommandLines().size(), 4);

    // Activated again after another window had the focus: one more run.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The marker lets WaitForRun see the run this activation starts.
    MarkLog();
    Dialog().activateWindow();
    WaitForRun();
    // One fresh run: the checking line, the request line and the "no update" line.
    EXPECT_EQ(LogRows().size(), 3);
    EXPECT_EQ(server.CommandLines().size(), 5);
}

TEST_F(UpdateDialogTest, UpdateAvailableOnlyChecks)
{
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("58"));
    // Each check sends only GETBUILD and proposes no download.
    EXPECT_TRUE(Dialog().UpdateAvailable());
    server.SetReply("GETBUILD", Installer, ScriptedReply::NumberLine("57"));
    EXPECT_FALSE(Dialog().UpdateAvailable());
    EXPECT_EQ(server.CommandLines(), QStringList(2, "GETBUILD " + Installer));
    EXPECT_TRUE(prompts.proposals.isEmpty());
}

TEST_F(UpdateDialogTest, ServerAnswersWhileARunWaitsOnASilentUpdateServer)
{
    QTemporaryDir base;
    QTemporaryDir data;
    // Port 0 lets the system choose the HTTP port, which Host reports.
    writeFile(base.path() + "/Corvale.config", "[Corvale]\r\nport=0\r\n");  // the system picks the port
    TF_Corvale_Main console(base.path() + "/", data.path() + "/Corvale/", base.path() + "/corvale", prompts);
    // Discards the console's line output.
    console.SetLineOutput([](const QString&) {});
    console.FormCreate();
    const quint16 httpPort = console.Host().ListeningPort();
    ASSERT_NE(httpPort, 0);

    using Clock = std::chrono::steady_clock;
    // The update server never answers, so the run waits in its read.
    server.SetReply("GETBUILD", Installer, ScriptedReply::Silence());
    UpdateSettings settings;
    settings.updateHost = "127.0.0.1";
    settings.updatePort = server.Port();
    TF_Update update(&console, prompts, settings);
    // The read timeout is measured on this clock, so the run waits until the browser thread
    // releases it.
    HeldClock runClock;  // the run waits on the silent server until the page has come
    update.Run().Client().SetClock(runClock);
    console.SetUpdateDialog(&update);
    std::optional<Clock::time_point> runGaveUp;
    // The timeout's error box ends the dialog, which makes ZAF_grbutton3Click return.
    prompts.onBox = [&] {
        runGaveUp = Clock::now();
        update.reject();
    };

    // A browser asks for the list page once the run is waiting for the update server's answer.
    QByteArray page;
    Clock::time_point answered;
    // Waits until the update server holds the run's request, fetches the page, then lets the run's
    // clock jump so its read times out.
    std::thread browser([&] {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WaitMs);
        while (server.Requests().isEmpty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        page = GetFrontPage(httpPort);
        answered = Clock::now();
        runClock.Release();
    });
    console.show();
    // Blocks the main thread until the dialog is closed.
    console.ZAF_grbutton3Click();  // the Update button: returns when the dialog is closed
    browser.join();

    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, "Read timed out.");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(200).toStdString();
    ASSERT_TRUE(runGaveUp.has_value());
    // The page was answered before the run gave up, so serving it did not wait for the window's
    // thread.
    EXPECT_LT(answered, *runGaveUp) << "the page waited for the window's thread";
    // The request's log line waited for the window instead, and shows once it is free.
    EXPECT_TRUE(QTest::qWaitFor([&] { return console.LogView().toPlainText().contains("> list"); }, WaitMs))
        << console.LogView().toPlainText().toStdString();
    QString error;
    // Shuts the console down and reports any error it gives.
    EXPECT_TRUE(console.FormDestroy(error)) << error.toStdString();
}

}  // namespace
