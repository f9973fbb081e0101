#include "app/LogLineWriter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include <QDateTime>

#include "app/LogViewLine.h"

namespace {

constexpr qint64 kMsecsPerSecond = 1000;
// After a write the thread lets lines gather this long before it looks again: under load that
// turns a wake-up per line into one per batch, and a line waits no longer than this.
constexpr std::chrono::microseconds kGatherTime(1000);

// Room for the time and "> " before each line, so a batch is written into one buffer.
constexpr qsizetype kTimeBytesEstimate = 16;

// The time, the line's text and its line end with one resize when the text is plain ASCII.
void appendLine(QByteArray& bytes, const QByteArray& time, const QString& text)
{
    const qsizetype at = bytes.size();
    bytes.resize(at + time.size() + text.size() + 1);
    char* out = bytes.data() + at;
    std::memcpy(out, time.constData(), time.size());
    out += time.size();
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            bytes.resize(at + time.size());
            bytes += text.toLocal8Bit();
            bytes += '\n';
            return;
        }
        *out++ = char(c.unicode());
    }
    *out = '\n';
}

}  // namespace

LogLineWriter::LogLineWriter(int descriptor) : descriptor_(descriptor), thread_([this] { run(); })
{
}

LogLineWriter::~LogLineWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_one();
    thread_.join();
}

void LogLineWriter::Post(const QString& Txt)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back({now, Txt});
        ++postedCount_;
    }
    posted_.notify_one();
}

void LogLineWriter::Flush()
{
    std::unique_lock lock(mutex_);
    const quint64 target = postedCount_;
    written_.wait(lock, [&] { return writtenCount_ >= target; });
}

void LogLineWriter::run()
{
    std::vector<Line> lines;
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return;  // stopping, and everything is written
        }
        lines.swap(waiting_);
        lock.unlock();
        writeAll(render(lines));
        const quint64 count = lines.size();
        lines.clear();
        lock.lock();
        writtenCount_ += count;
        written_.notify_all();
        if (!stopping_) {
            lock.unlock();
            std::this_thread::sleep_for(kGatherTime);
            lock.lock();
        }
    }
}

QByteArray LogLineWriter::render(const std::vector<Line>& lines)
{
    // Written straight as bytes: the lines are nearly always plain ASCII, whose local bytes are
    // the characters themselves, so most need neither a text in between nor a conversion.
    qsizetype estimate = 0;
    for (const Line& line : lines) {
        estimate += kTimeBytesEstimate + line.text.size() + 1;
    }
    QByteArray bytes;
    bytes.reserve(estimate);
    for (const Line& line : lines) {
        // Lines come many to a second; the time is the same bytes for all of them.
        const qint64 second = line.msecsSinceEpoch / kMsecsPerSecond;
        if (second != renderedSecond_) {
            const QTime time = QDateTime::fromMSecsSinceEpoch(second * kMsecsPerSecond).time();
            renderedTime_ = LogViewLine(QString(), time).toLocal8Bit();
            renderedSecond_ = second;
        }
        appendLine(bytes, renderedTime_, line.text);
    }
    return bytes;
}

void LogLineWriter::writeAll(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(descriptor_, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // nobody reads the output any more; the lines have nowhere to go
        }
        sent += written;
    }
}
