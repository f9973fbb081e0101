#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Writes log lines to a file descriptor (standard output) on a thread of its own, so a request
// that logs never waits for the write. Lines go out in the order they were posted, each as the
// log view shows it (the local time of posting, "> ", the line), as soon as the thread gets to
// them: it wakes for every post and writes all that waits in one call. Nothing posted is lost:
// Flush and the destructor return once everything posted before them is written.
class LogLineWriter {
public:
    explicit LogLineWriter(int descriptor);
    ~LogLineWriter();
    LogLineWriter(const LogLineWriter&) = delete;
    LogLineWriter& operator=(const LogLineWriter&) = delete;

    // Takes the line with the time of this call; callers that need an order post in it (the
    // log calls this under its own lock).
    void Post(const QString& Txt);

    // Returns once every line posted so far is written (or could not be).
    void Flush();

private:
    struct Line {
        qint64 msecsSinceEpoch;
        QString text;
    };

    void run();
    QByteArray render(const std::vector<Line>& lines);
    void writeAll(const QByteArray& bytes);

    const int descriptor_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable written_;
    std::vector<Line> waiting_;
    quint64 postedCount_ = 0;
    quint64 writtenCount_ = 0;
    bool stopping_ = false;
    // Used by the writing thread only: the time bytes of the second last rendered.
    qint64 renderedSecond_ = -1;
    QByteArray renderedTime_;
    std::thread thread_;
};
