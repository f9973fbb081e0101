#include "net/HttpStandIns.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "net/HttpClock.h"

namespace {

// Time that passes only when the test moves it.
class ManualClock : public HttpClock {
public:
    qint64 nowMs() const override { return now_.load(); }
    void advance(std::chrono::milliseconds by) { now_ += by.count(); }

private:
    std::atomic<qint64> now_{0};
};

constexpr int GenerousMs = 10000;
// Long enough for a thread that is free to pass to have passed.
constexpr int SettleMs = 200;

// Waits for the condition, moving the clock on by `step` between looks.
bool waitUntil(const std::function<bool()>& condition, ManualClock* clock = nullptr,
               std::chrono::milliseconds step = std::chrono::milliseconds(0))
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < GenerousMs) {
        if (clock) {
            clock->advance(step);
        }
        QThread::msleep(5);
    }
    return condition();
}

// Three pool threads, one of which may wait for events at once. Each "polls" once and then
// stays inside a handler call until the test lets it go.
void expectEveryThreadGetsIn(HttpStandIns& standIns, ManualClock& clock)
{
    std::atomic<int> polling{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            if (!standIns.mayPoll()) {
                return;
            }
            ++polling;
            standIns.handlerStarted(i);
            while (!release) {
                QThread::msleep(1);
            }
            standIns.handlerFinished(i);
        });
    }
    // The first in a handler for long lets a second thread in, that one a third.
    EXPECT_TRUE(waitUntil([&] { return polling.load() == 3; }, &clock, HttpStandIns::StandInAfter));

    release = true;
    standIns.stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// Also after an idle spell, when the watch rests and must be woken by the first call.
TEST(HttpStandIns, OneThreadStepsInForEachHandlerCallThatTakesLong)
{
    for (const bool idleFirst : {false, true}) {
        SCOPED_TRACE(idleFirst);
        ManualClock clock;
        HttpStandIns standIns(3, 1, clock);
        standIns.start();
        if (idleFirst) {
            ASSERT_TRUE(waitUntil([&] { return standIns.resting(); }, &clock, HttpStandIns::RestAfter));
        }
        expectEveryThreadGetsIn(standIns, clock);
    }
}

// No time passes, so no call can count as blocked.
TEST(HttpStandIns, ThreadsStandByWhileNoHandlerCallBlocks)
{
    ManualClock clock;
    HttpStandIns standIns(3, 1, clock);
    standIns.start();
    std::atomic<int> passed{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] { ++(standIns.mayPoll() ? passed : refused); });
    }
    // One gets in however slowly the threads start; given time, no other follows.
    EXPECT_TRUE(waitUntil([&] { return passed.load() > 0; }));
    QThread::msleep(SettleMs);
    EXPECT_EQ(passed.load(), 1);

    // Stopping releases the threads standing by, which then end.
    standIns.stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(refused.load(), 2);
}

// Threads that keep waiting for events, as pool threads do between events.
class PollingThreads {
public:
    PollingThreads(HttpStandIns& standIns, int count) : passes_(count)
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([&standIns, this, i] {
                while (standIns.mayPoll()) {
                    ++passes_[i];
                    QThread::msleep(1);
                }
            });
        }
    }
    ~PollingThreads()
    {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // How many of the threads get to wait for events within a while.
    int polling()
    {
        std::vector<int> before;
        for (const auto& passes : passes_) {
            before.push_back(passes.load());
        }
        QThread::msleep(SettleMs);
        int moved = 0;
        for (std::size_t i = 0; i < passes_.size(); ++i) {
            moved += passes_[i].load() != before[i] ? 1 : 0;
        }
        return moved;
    }

private:
    std::vector<std::atomic<int>> passes_;
    std::vector<std::thread> threads_;
};

TEST(HttpStandIns, OneThreadPollsWhileExchangesAreSmallAndEveryCoresThreadAfterALargeExchange)
{
    ManualClock clock;
    HttpStandIns standIns(3, 2, clock);
    standIns.start();
    {
        PollingThreads threads(standIns, 3);
        EXPECT_TRUE(waitUntil([&] { return threads.polling() == 1; }));

        standIns.largeExchange();
        EXPECT_TRUE(waitUntil([&] { return threads.polling() == 2; }));

        // Back to one once no large exchange came for a while.
        clock.advance(HttpStandIns::WideFor);
        EXPECT_TRUE(waitUntil([&] { return threads.polling() == 1; }));
        standIns.stop();
    }
}

}  // namespace
