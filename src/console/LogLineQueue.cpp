/*
 * Holds a bounded queue behind a mutex. Push drops the oldest line once the queue is full. TakeAll
 * empties the queue in a single swap.
 */
#include "console/LogLineQueue.h"

#include <algorithm>

// A capacity below 1 is raised to 1, so Push always keeps at least the newest line.
LogLineQueue::LogLineQueue(int capacity) : capacity_(std::max(capacity, 1))
{
}

void LogLineQueue::Push(const QString& line)
{
    QMutexLocker locker(&lock_);
    if (static_cast<qsizetype>(lines_.size()) >= capacity_) {
        lines_.pop_front();
    }
    lines_.push_back(line);
}

QStringList LogLineQueue::TakeAll()
{
    std::deque<QString> taken;
    {
        QMutexLocker locker(&lock_);
        // Only the swap happens under the lock, so building the list never holds up pushing
        // threads.
        taken.swap(lines_);
    }
    return QStringList(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

qsizetype LogLineQueue::Pending() const
{
    QMutexLocker locker(&lock_);
    return static_cast<qsizetype>(lines_.size());
}
