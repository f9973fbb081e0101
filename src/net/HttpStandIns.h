#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "net/HttpClock.h"

// Keeps only as many handler threads waiting for connection events as the work needs: one
// while requests and answers are small, since a second would only be woken for events the first
// gets to a moment later, and one per core for a while after a large one (a list page, a photo),
// so that such exchanges run side by side. The other threads of the pool
// stand by, and one steps in for each thread that has been inside a handler call (on a lock, on
// a slow disk) for longer than StandInAfter, so a blocked handler never keeps others waiting.
class HttpStandIns {
public:
    static constexpr std::chrono::milliseconds StandInAfter{50};
    static constexpr std::chrono::milliseconds CheckInterval{25};
    // With no handler call seen for this long the watch rests until the next call starts.
    static constexpr std::chrono::milliseconds RestAfter{1000};
    // After a large request or answer, every core's thread waits for events until there has
    // been none for this long.
    static constexpr std::chrono::milliseconds WideFor{1000};

    // `threads` in the pool, of which up to `polling` wait for events at once.
    HttpStandIns(int threads, int polling, const HttpClock& clock = HttpClock::System());
    ~HttpStandIns();
    HttpStandIns(const HttpStandIns&) = delete;
    HttpStandIns& operator=(const HttpStandIns&) = delete;

    void start();
    // Releases every thread standing by and ends the watch.
    void stop();

    // On a pool thread before it waits for an event: stands by while more threads are
    // active than wanted. False once stopping.
    bool mayPoll();
    void handlerStarted(int index);
    void handlerFinished(int index);
    // On meeting a large request body or answer.
    void largeExchange();
    // The watch has seen no handler call for RestAfter and waits for the next one.
    bool resting() const { return resting_.load(); }

private:
    static constexpr qint64 NotInHandler = -1;
    static constexpr qint64 NeverLarge = std::numeric_limits<qint64>::min() / 2;

    void watch();
    // Under mutex_: how many handler calls run, and how many of them for long.
    void countHandlers(qint64 nowMs, int& running, int& stuck) const;
    // Under mutex_: the threads wanted waiting for events, with `stuck` calls blocked.
    int wantedPolling(qint64 nowMs, int stuck) const;
    qint64 nowMs() const { return clock_.nowMs(); }

    const HttpClock& clock_;
    const int threads_;
    const int polling_;
    std::unique_ptr<std::atomic<qint64>[]> handlerSinceMs_;
    std::atomic<int> active_;
    std::atomic<int> wanted_;
    std::atomic<qint64> lastLargeExchangeMs_{NeverLarge};
    std::atomic<bool> resting_{false};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable standBy_;
    std::condition_variable watchWakes_;
    std::thread watch_;
};
