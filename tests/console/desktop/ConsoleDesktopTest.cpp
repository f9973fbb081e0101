// The real console on an X server of its own, with a panel as its notification area, driven
// with the pointer as a person would: each test starts its own server, panel and console in
// temporary folders, so tests may run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "LoopbackHttp.h"
#include "TestFiles.h"

namespace {

// Bounds for a busy machine: waits end as soon as their condition holds.
constexpr int GenerousMs = 60000;
constexpr int PollMs = 100;
constexpr int LoadSeconds = 10;
// What the console may grow by under the load (about 12 MiB here for some 100,000 requests):
// enough for the server's buffers, far less than a view or queue that kept every line.
constexpr qint64 LoadGrowthLimitKb = 64 * 1024;

const QRegularExpression StartedLine(QStringLiteral("> Corvale server started on port (\\d+)\\s*$"),
                                     QRegularExpression::MultilineOption);

// Polls condition until it holds or the generous time is up; meanwhile the processes we
// started get to report their state.
template <typename Condition>
bool Eventually(Condition condition, int timeoutMs = GenerousMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QCoreApplication::processEvents();
        if (condition()) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(PollMs);
    }
}

struct ToolResult {
    int exitCode = -1;
    QByteArray output;
};

// Runs one of the X tools to its end.
ToolResult RunTool(const QString& display, const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(GenerousMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

// Ends a process we started: politely, then for good.
void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(GenerousMs / 4)) {
        process.kill();
        process.waitForFinished(GenerousMs / 4);
    }
}

// A window as the X server's tree shows it.
struct XWindow {
    QString id;
    QString name;
    QString className;
    int x = 0, y = 0, width = 0, height = 0;  // absolute position
    int depth = 0;                            // indentation in the tree
};

// Every window below the root, in tree order.
QList<XWindow> WindowTree(const QString& display)
{
    // 0x200003 "panel": ("panel" "trayer")  120x24+904+576  +904+576
    static const QRegularExpression line(
        QStringLiteral("^(\\s*)(0x[0-9a-f]+) (?:\"(.*)\"|\\(has no name\\)): \\((?:\"([^\"]*)\")?[^)]*\\)\\s+"
                       "(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+([+-]-?\\d+)([+-]-?\\d+)"));
    QList<XWindow> windows;
    const ToolResult tree = RunTool(display, "xwininfo", {"-root", "-tree"});
    for (const QString& text : QString::fromLocal8Bit(tree.output).split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) {
            continue;
        }
        XWindow window;
        window.depth = m.captured(1).size();
        window.id = m.captured(2);
        window.name = m.captured(3);
        window.className = m.captured(4);
        window.width = m.captured(5).toInt();
        window.height = m.captured(6).toInt();
        window.x = m.captured(7).toInt();
        window.y = m.captured(8).toInt();
        windows.append(window);
    }
    return windows;
}

bool IsViewable(const QString& display, const QString& id)
{
    return RunTool(display, "xwininfo", {"-id", id}).output.contains("Map State: IsViewable");
}

// An X server of its own, on a display it picks itself.
class XServer {
public:
    XServer()
    {
        // The server writes its display number once it accepts connections. It must not reset
        // when its last client leaves: a tool that looks and goes would otherwise make a panel
        // or console connecting at that moment fail to open the display.
        server_.setProgram("sh");
        server_.setArguments({"-c", "exec Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>\"$0\"",
                              dir_.filePath("display")});
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.setStandardErrorFile(dir_.filePath("xvfb.log"));
        server_.start();
        server_.waitForStarted(GenerousMs);
        Eventually([this] {
            const QByteArray number = readFile(dir_.filePath("display")).trimmed();
            if (!number.isEmpty()) {
                display_ = ":" + QString::fromLatin1(number);
            }
            return !display_.isEmpty() || server_.state() == QProcess::NotRunning;
        });
    }
    ~XServer() { Stop(server_); }

    bool Running() const { return !display_.isEmpty() && server_.state() == QProcess::Running; }
    const QString& Display() const { return display_; }

    // The top-level window with this title, if it is shown.
    std::optional<XWindow> ShownWindow(const QString& title) const
    {
        for (const XWindow& window : WindowTree(display_)) {
            if (window.depth == 5 && window.name == title && IsViewable(display_, window.id)) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The console's icon docked in the panel, if it is there.
    std::optional<XWindow> DockedIcon() const
    {
        const QList<XWindow> windows = WindowTree(display_);
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (windows[i].name != "panel" || windows[i].className != "panel") {
                continue;
            }
            for (qsizetype j = i + 1; j < windows.size() && windows[j].depth > windows[i].depth; ++j) {
                if (windows[j].className.compare("corvale", Qt::CaseInsensitive) == 0 && windows[j].width > 0) {
                    return windows[j];
                }
            }
        }
        return std::nullopt;
    }

    bool PanelUp() const
    {
        const QList<XWindow> windows = WindowTree(display_);
        return std::any_of(windows.begin(), windows.end(),
                           [](const XWindow& w) { return w.name == "panel" && w.className == "panel"; });
    }

    void Click(const XWindow& window) const
    {
        RunTool(display_, "xdotool",
                {"mousemove", QString::number(window.x + window.width / 2),
                 QString::number(window.y + window.height / 2), "click", "1"});
    }

    // The window's pixels as PNG bytes.
    QByteArray Shot(const XWindow& window) const
    {
        return RunTool(display_, "import", {"-window", window.id, "png:-"}).output;
    }

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString display_;
};

// The notification area: a panel at the bottom right.
class Panel {
public:
    explicit Panel(const XServer& x) : x_(x)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", x.Display());
        panel_.setProcessEnvironment(environment);
        panel_.setStandardOutputFile(QProcess::nullDevice());
        panel_.setStandardErrorFile(QProcess::nullDevice());
        panel_.start("trayer",
                     {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "160", "--height",
                      "24", "--expand", "false", "--tint", "0x404040", "--transparent", "false"});
    }
    ~Panel() { Stop(panel_); }

    bool WaitUntilUp() const
    {
        return Eventually([this] { return x_.PanelUp(); });
    }

private:
    const XServer& x_;
    QProcess panel_;
};

// The built console in a base folder and homes of its own, logging to a file.
class Console {
public:
    explicit Console(const XServer& x, const QString& root = QString())
    {
        if (root.isEmpty()) {
            own_.emplace();
        }
        root_ = root.isEmpty() ? own_->path() : root;
        const QString home = root_ + "/home";
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(BaseFolder());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("DISPLAY", x.Display());
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.insert("LC_ALL", "C.UTF-8");
        process_.setProcessEnvironment(environment);
        logPath_ = root_ + "/console.log";
        process_.setStandardOutputFile(logPath_);
        process_.setStandardErrorFile(logPath_ + ".err");
    }
    ~Console() { Stop(process_); }

    QString Root() const { return root_; }
    QString BaseFolder() const { return root_ + "/base"; }
    QString ConfigPath() const { return BaseFolder() + "/Corvale.config"; }
    QProcess& Process() { return process_; }
    QByteArray Log() const { return readFile(logPath_); }
    QByteArray Errors() const { return readFile(logPath_ + ".err"); }

    // Starts on a port the system picks; false when the process does not come up.
    bool Start()
    {
        writeFile(ConfigPath(), "[Corvale]\r\nport=0\r\n");
        process_.start(QStringLiteral(CORVALE_CONSOLE_BINARY), {"--base-folder", BaseFolder()});
        return process_.waitForStarted(GenerousMs);
    }

    // The port from the start-up line; 0 when the server does not start.
    quint16 WaitForPort() const
    {
        quint16 port = 0;
        Eventually([&] {
            port = StartedLine.match(QString::fromLocal8Bit(Log())).captured(1).toUShort();
            return port != 0 || process_.state() == QProcess::NotRunning;
        });
        return port;
    }

    // Resident memory in KiB, 0 once the process is gone.
    qint64 ResidentKb() const
    {
        static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
        const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        return rss.match(QString::fromLatin1(status)).captured(1).toLongLong();
    }

    // The end of the log and the errors, for a failure message.
    std::string Describe() const { return (Log().right(2000) + "\n" + Errors()).toStdString(); }

private:
    std::optional<QTemporaryDir> own_;
    QString root_;
    QString logPath_;
    QProcess process_;
};

class ConsoleDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        x_.emplace();
        ASSERT_TRUE(x_->Running()) << "the X server did not start";
    }

    // Waits for the console's window to show or to be gone.
    std::optional<XWindow> WaitForWindow(bool shown = true) const
    {
        std::optional<XWindow> window;
        Eventually([&] {
            window = x_->ShownWindow("Corvale");
            return window.has_value() == shown;
        });
        return window;
    }

    std::optional<XWindow> WaitForIcon(bool docked = true) const
    {
        std::optional<XWindow> icon;
        Eventually([&] {
            icon = x_->DockedIcon();
            return icon.has_value() == docked;
        });
        return icon;
    }

    std::optional<XServer> x_;
};

TEST_F(ConsoleDesktopTest, StartsInTheTrayAClickShowsTheWindowAndSigtermEndsInOrder)
{
    Panel panel(*x_);
    ASSERT_TRUE(panel.WaitUntilUp());
    Console console(*x_);
    ASSERT_TRUE(console.Start());
    const quint16 port = console.WaitForPort();
    ASSERT_NE(port, 0) << console.Describe();

    const std::optional<XWindow> icon = WaitForIcon();
    ASSERT_TRUE(icon) << "no icon in the panel";
    EXPECT_FALSE(x_->ShownWindow("Corvale")) << "the window shows at start";
    const HttpReply list = HttpGet(port, "/");
    EXPECT_EQ(list.status, 200);
    EXPECT_TRUE(list.body.contains("<form")) << list.body.left(500).toStdString();

    x_->Click(*icon);
    EXPECT_TRUE(WaitForWindow()) << "the click did not show the window";
    EXPECT_FALSE(WaitForIcon(false)) << "the icon stayed in the panel";

    QFile::remove(console.ConfigPath());
    console.Process().terminate();
    ASSERT_TRUE(console.Process().waitForFinished(GenerousMs));
    EXPECT_EQ(console.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.Process().exitCode(), 0) << console.Describe();
    const QByteArray config = readFile(console.ConfigPath());
    EXPECT_TRUE(config.contains("\r\nport=0\r\n")) << config.toStdString();
    EXPECT_TRUE(config.contains("\r\nNoModify=0\r\n")) << config.toStdString();
    EXPECT_FALSE(AcceptsConnections(port));
}

TEST_F(ConsoleDesktopTest, WithoutAPanelTheWindowShowsAndMovesIntoOneThatAppears)
{
    Console console(*x_);
    ASSERT_TRUE(console.Start());
    ASSERT_NE(console.WaitForPort(), 0) << console.Describe();
    EXPECT_TRUE(WaitForWindow()) << "with nowhere to hide, the window must show";

    Panel panel(*x_);
    ASSERT_TRUE(panel.WaitUntilUp());
    EXPECT_TRUE(WaitForIcon()) << "no icon in the panel that appeared";
    EXPECT_FALSE(WaitForWindow(false)) << "the window did not move into the panel";
}

TEST_F(ConsoleDesktopTest, AfterThePanelRestartsTheIconIsBack)
{
    std::optional<Panel> panel(std::in_place, *x_);
    ASSERT_TRUE(panel->WaitUntilUp());
    Console console(*x_);
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(WaitForIcon());

    panel.reset();
    ASSERT_TRUE(Eventually([this] { return !x_->PanelUp(); }));
    panel.emplace(*x_);
    ASSERT_TRUE(panel->WaitUntilUp());
    EXPECT_TRUE(WaitForIcon()) << "the icon did not come back";
    EXPECT_FALSE(x_->ShownWindow("Corvale"));
}

TEST_F(ConsoleDesktopTest, ASecondConsoleOnTheSameDataFolderEndsWithStatus1)
{
    Panel panel(*x_);
    ASSERT_TRUE(panel.WaitUntilUp());
    Console first(*x_);
    ASSERT_TRUE(first.Start());
    const quint16 port = first.WaitForPort();
    ASSERT_NE(port, 0) << first.Describe();
    ASSERT_TRUE(WaitForIcon());

    // The same homes, so the same data folder; a base folder of its own.
    QTemporaryDir secondRoot;
    ASSERT_TRUE(QFile::link(first.Root() + "/home", secondRoot.filePath("home")));
    Console second(*x_, secondRoot.path());
    ASSERT_TRUE(second.Start());
    // It says why in a box; the box is answered as a person would, with Return.
    bool boxShown = false;
    const bool ended = Eventually([&] {
        const ToolResult box =
            RunTool(x_->Display(), "xdotool",
                    {"search", "--onlyvisible", "--pid", QString::number(second.Process().processId())});
        if (box.exitCode == 0 && !box.output.trimmed().isEmpty()) {
            boxShown = true;
            const QString id = QString::fromLatin1(box.output.trimmed().split('\n').constFirst());
            RunTool(x_->Display(), "xdotool", {"windowfocus", "--sync", id, "key", "Return"});
        }
        return second.Process().state() == QProcess::NotRunning;
    });
    ASSERT_TRUE(ended) << "the second console did not end";
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(second.Process().exitCode(), 1) << second.Describe();
    EXPECT_TRUE(second.Errors().contains("Corvale is already running for this data folder.")) << second.Describe();
    EXPECT_FALSE(StartedLine.match(QString::fromLocal8Bit(second.Log())).hasMatch()) << second.Describe();

    EXPECT_EQ(HttpGet(port, "/").status, 200) << "the first stopped serving";
    EXPECT_TRUE(x_->DockedIcon()) << "the first left the panel";
}

TEST_F(ConsoleDesktopTest, UnderLoadTheShownWindowKeepsDrawingAndItsMemoryStaysBounded)
{
    if (QStandardPaths::findExecutable("wrk").isEmpty()) {
        GTEST_FAIL() << "wrk is not installed (scripts/install-deps.sh)";
    }
    Console console(*x_);
    ASSERT_TRUE(console.Start());
    const quint16 port = console.WaitForPort();
    ASSERT_NE(port, 0) << console.Describe();
    const std::optional<XWindow> window = WaitForWindow();
    ASSERT_TRUE(window);
    const qint64 residentAtStart = console.ResidentKb();

    QProcess load;
    load.setStandardOutputFile(QProcess::nullDevice());
    load.start("wrk",
               {"-t2", "-c16", QStringLiteral("-d%1s").arg(LoadSeconds), "--timeout", "10s",
                QStringLiteral("http://127.0.0.1:%1/").arg(port)});
    ASSERT_TRUE(load.waitForStarted(GenerousMs));

    // Each drawing of the log view shows newer lines with a later time, so the window's
    // pictures differ as long as its thread keeps drawing.
    QSet<QByteArray> pictures;
    qint64 residentMost = residentAtStart;
    while (!load.waitForFinished(200)) {
        const QByteArray shot = x_->Shot(*window);
        if (!shot.isEmpty()) {
            pictures.insert(shot);
        }
        residentMost = std::max(residentMost, console.ResidentKb());
    }
    EXPECT_EQ(load.exitCode(), 0);
    RecordProperty("distinct_pictures", static_cast<int>(pictures.size()));
    RecordProperty("resident_at_start_kb", static_cast<int>(residentAtStart));
    RecordProperty("resident_most_kb", static_cast<int>(residentMost));
    EXPECT_GE(pictures.size(), 3) << "the window stopped drawing under the load";
    EXPECT_LT(residentMost - residentAtStart, LoadGrowthLimitKb)
        << "at start " << residentAtStart << " KiB, at most " << residentMost << " KiB";

    // Afterwards it answers at once: the page, the window and an orderly end.
    EXPECT_EQ(HttpGet(port, "/").status, 200);
    EXPECT_TRUE(x_->ShownWindow("Corvale"));
    console.Process().terminate();
    ASSERT_TRUE(console.Process().waitForFinished(GenerousMs));
    EXPECT_EQ(console.Process().exitCode(), 0) << console.Describe();
}

}  // namespace
