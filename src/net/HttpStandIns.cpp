/*
 * Pool threads report through mayPoll, handlerStarted, handlerFinished and largeExchange, while
 * the watch thread looks every CheckInterval at how many handler calls run and for how long, and
 * sets wanted_, the number of threads allowed to wait for events. active_ counts the threads not
 * standing by; a thread that finds it over wanted_ in mayPoll waits on standBy_ until wanted_
 * rises or stop is called. After RestAfter with no call, the watch sleeps on watchWakes_ until
 * handlerStarted wakes it.
 */
#include "net/HttpStandIns.h"

// Every thread starts active with one wanted, so the first passes through mayPoll send the rest to
// stand by.
HttpStandIns::HttpStandIns(int threads, int polling, const HttpClock& clock)
    : clock_(clock),
      threads_(threads),
      polling_(qBound(1, polling, threads)),
      handlerSinceMs_(new std::atomic<qint64>[threads]),
      active_(threads),
      wanted_(1)
{
    for (int i = 0; i < threads; ++i) {
        handlerSinceMs_[i] = NotInHandler;
    }
}

HttpStandIns::~HttpStandIns()
{
    stop();
}

void HttpStandIns::start()
{
    if (polling_ < threads_ || polling_ > 1) {
        watch_ = std::thread([this] { watch(); });
    }
}

void HttpStandIns::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    standBy_.notify_all();
    watchWakes_.notify_all();
    if (watch_.joinable()) {
        watch_.join();
    }
}

bool HttpStandIns::mayPoll()
{
    // Fast path without the lock while the pool is within the count.
    if (active_.load() <= wanted_.load()) {
        return !stopping_;
    }
    std::unique_lock lock(mutex_);
    // Checked again under the lock, since another thread may have stood by meanwhile; a waiting
    // thread is out of active_ until it is woken.
    if (active_ > wanted_ && !stopping_) {
        --active_;
        standBy_.wait(lock, [this] { return stopping_ || active_ < wanted_; });
        ++active_;
    }
    return !stopping_;
}

void HttpStandIns::handlerStarted(int index)
{
    handlerSinceMs_[index] = nowMs();
    // Only a call that finds the watch resting takes the lock to wake it.
    if (resting_.load() && polling_ < threads_) {
        std::lock_guard lock(mutex_);
        resting_ = false;
        watchWakes_.notify_one();
    }
}

void HttpStandIns::handlerFinished(int index)
{
    handlerSinceMs_[index] = NotInHandler;
}

void HttpStandIns::largeExchange()
{
    lastLargeExchangeMs_ = nowMs();
    if (wanted_.load() >= polling_) {
        return;
    }
    // At once rather than at the watch's next look: the exchanges that follow are likely large too.
    std::lock_guard lock(mutex_);
    if (wanted_ < polling_) {
        wanted_ = polling_;
        standBy_.notify_all();
    }
}

int HttpStandIns::wantedPolling(qint64 nowMs, int stuck) const
{
    const bool wide = nowMs - lastLargeExchangeMs_.load() < WideFor.count();
    // With 8 threads, polling 4 and 2 stuck calls: 6 within WideFor of a large exchange, 3
    // otherwise, never more than 8.
    return qMin(threads_, (wide ? polling_ : 1) + stuck);
}

void HttpStandIns::watch()
{
    std::unique_lock lock(mutex_);
    qint64 lastBusyMs = nowMs();
    while (!stopping_) {
        if (resting_) {
            watchWakes_.wait(lock, [this] { return stopping_ || !resting_; });
            lastBusyMs = nowMs();
            continue;
        }
        // Sleeps up to CheckInterval with the lock released, unless stop wakes it earlier.
        watchWakes_.wait_for(lock, CheckInterval, [this] { return stopping_.load(); });
        const qint64 now = nowMs();
        int running = 0;
        int stuck = 0;
        countHandlers(now, running, stuck);
        if (running > 0) {
            lastBusyMs = now;
        }
        const int wanted = wantedPolling(now, stuck);
        // Only a rise wakes threads standing by; a fall takes effect as threads next pass through
        // mayPoll.
        if (wanted > wanted_) {
            wanted_ = wanted;
            standBy_.notify_all();
        } else {
            wanted_ = wanted;
        }
        if (now - lastBusyMs > RestAfter.count()) {
            resting_ = true;
            // A call that started before the flag was seen would not wake the watch.
            countHandlers(now, running, stuck);
            if (running > 0) {
                resting_ = false;
            }
        }
    }
}

void HttpStandIns::countHandlers(qint64 nowMs, int& running, int& stuck) const
{
    running = 0;
    stuck = 0;
    for (int i = 0; i < threads_; ++i) {
        const qint64 since = handlerSinceMs_[i].load();
        if (since != NotInHandler) {
            ++running;
            // A call started at 100 counts as stuck from 150 on.
            if (nowMs - since >= StandInAfter.count()) {
                ++stuck;
            }
        }
    }
}
