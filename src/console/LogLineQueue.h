#pragma once

#include <QMutex>
#include <QStringList>

#include <deque>

// Log lines on their way from any thread to the window's thread. Adding never waits for the
// window: it takes a short lock of its own and returns. The window takes everything a few
// times a second. Only the newest `capacity` lines are kept, since the log view shows no more
// than that; older ones would be trimmed from the view as soon as they were appended.
class LogLineQueue {
public:
    explicit LogLineQueue(int capacity);
    LogLineQueue(const LogLineQueue&) = delete;
    LogLineQueue& operator=(const LogLineQueue&) = delete;

    void Push(const QString& line);
    QStringList TakeAll();

    qsizetype Pending() const;

private:
    const qsizetype capacity_;
    mutable QMutex lock_;
    std::deque<QString> lines_;
};
