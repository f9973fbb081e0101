#include "MainWindowFixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "util/LogFile.h"

namespace windowtest {
namespace {

QStringList numbered(const QString& prefix, int from, int count)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i) {
        lines << prefix + QString::number(i);
    }
    return lines;
}

TEST_F(MainWindowTest, LogViewKeepsTheNewestHundredLinesWhereverTheCaretIs)
{
    writeConfig();
    start();
    TZAF_LogFile& log = window->Host().Log();
    for (const QString& line : numbered("line ", 0, 120)) {
        log.Add(line, false);
    }
    ASSERT_TRUE(waitFor([&] { return viewTexts().value(99) == "line 119"; }));
    // A reader who moved the caret to the top does not stop new lines pushing old ones out.
    window->LogView().setTextCursor(QTextCursor(window->LogView().document()));
    for (const QString& line : numbered("line ", 120, 30)) {
        log.Add(line, false);
    }
    ASSERT_TRUE(waitFor([&] { return viewTexts().value(99) == "line 149"; }));
    EXPECT_EQ(viewTexts(), numbered("line ", 50, 100));

    // Standard output got every line, start-up's included, exactly as the view shows them.
    const QStringList printed = outputLines();
    ASSERT_EQ(printed.size(), 2 + 150);
    EXPECT_TRUE(printed[0].endsWith("> New corvale file created"));
    EXPECT_EQ(printed.mid(52), window->LogView().Lines());
}

TEST_F(MainWindowTest, LineFromAWorkerReturnsAtOnceAndShowsWhenTheWindowIsFree)
{
    writeConfig();
    start();
    ASSERT_TRUE(waitFor([&] { return window->PendingLogLines().Pending() == 0; }));

    // This thread is the window's, and it does not run its event loop until the worker is done.
    auto added = std::async(std::launch::async, [&] { window->Host().Log().Add("from a worker", false); });
    ASSERT_EQ(added.wait_for(std::chrono::milliseconds(GenerousMs)), std::future_status::ready);
    EXPECT_TRUE(outputLines().last().endsWith("> from a worker"));
    EXPECT_FALSE(viewTexts().contains("from a worker"));

    EXPECT_TRUE(waitFor([&] { return viewTexts().contains("from a worker"); }));
}

// Four threads log as fast as they can; the window keeps running its timers, the lines waiting
// for the view stay few, the view ends with the newest lines and standard output gets all of
// them in order.
TEST_F(MainWindowTest, FloodOfLinesKeepsTheWindowResponsiveAndItsBufferBounded)
{
    constexpr int Threads = 4;
    constexpr int FloodMs = 2000;
    writeConfig();
    start();

    struct Printed {
        QMutex lock;
        std::vector<qint64> lastSeen = std::vector<qint64>(Threads, -1);
        qint64 total = 0;
        bool inOrder = true;
        std::deque<QString> newest;
    } printed;
    window->SetLineOutput([&printed](const QString& line) {
        QMutexLocker locker(&printed.lock);
        const qsizetype text = line.indexOf("> t");
        if (text < 0) {
            return;
        }
        const QStringList parts = line.mid(text + 3).split(' ');
        const int thread = parts.value(0).toInt();
        const qint64 sequence = parts.value(1).toLongLong();
        printed.inOrder = printed.inOrder && sequence == printed.lastSeen[thread] + 1;
        printed.lastSeen[thread] = sequence;
        ++printed.total;
        printed.newest.push_back(line);
        if (printed.newest.size() > TF_Corvale_Main::LogViewLines) {
            printed.newest.pop_front();
        }
    });

    std::atomic<bool> stop{false};
    std::vector<qint64> added(Threads, 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([&, t] {
            TZAF_LogFile& log = window->Host().Log();
            const QString prefix = QStringLiteral("t%1 ").arg(t);
            while (!stop.load(std::memory_order_relaxed)) {
                log.Add(prefix + QString::number(added[t]), false);
                ++added[t];
            }
        });
    }

    int ticks = 0;
    qsizetype mostPending = 0;
    QTimer probe;
    probe.setInterval(50);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        mostPending = std::max(mostPending, window->PendingLogLines().Pending());
    });
    probe.start();
    QElapsedTimer flood;
    flood.start();
    waitFor([&] { return flood.elapsed() >= FloodMs; }, FloodMs * 10);
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    probe.stop();

    // 40 ticks would be on time; a busy machine may lose many, a blocked thread all of them.
    EXPECT_GE(ticks, 5);
    EXPECT_LE(mostPending, TF_Corvale_Main::LogViewLines);
    EXPECT_LE(window->PendingLogLines().Pending(), TF_Corvale_Main::LogViewLines);

    QMutexLocker locker(&printed.lock);
    const qint64 expectedTotal = added[0] + added[1] + added[2] + added[3];
    EXPECT_GT(expectedTotal, TF_Corvale_Main::LogViewLines);
    EXPECT_EQ(printed.total, expectedTotal);
    EXPECT_TRUE(printed.inOrder);
    const QStringList newest(printed.newest.begin(), printed.newest.end());
    locker.unlock();
    EXPECT_TRUE(waitFor([&] { return window->LogView().Lines() == newest; }));
}

}  // namespace
}  // namespace windowtest
