/*
 * Collects a request body in memory until an append would pass the spool threshold, then writes
 * what is held into an unlinked temporary file and sends every later byte there. expect() lets the
 * reader choose the file at once from a declared length. toByteArray() and takeDevice() hand the
 * body out; takeDevice() leaves it empty with size zero.
 */
#include "net/HttpRequestBody.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

bool HttpRequestBody::append(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return true;
    }
    // The check uses the size after this append: with a threshold of 1024 and 1000 bytes held, a
    // 30-byte append spools first and then writes all 30 bytes to the file.
    if (!file_ && size_ + bytes.size() > spoolAfterBytes_ && !spool()) {
        return false;
    }
    if (file_) {
        if (file_->write(bytes.data(), bytes.size()) != bytes.size()) {
            return false;
        }
    } else {
        memory_.append(bytes);
    }
    size_ += bytes.size();
    return true;
}

bool HttpRequestBody::expect(qint64 length)
{
    // A length at or below the threshold only reserves memory, so a small declared body is never
    // moved to a file here.
    if (length > spoolAfterBytes_) {
        return file_ || spool();
    }
    memory_.reserve(length);
    return true;
}

bool HttpRequestBody::spool()
{
    const int descriptor = openUnlinkedFile(QDir::tempPath());
    if (descriptor < 0) {
        return false;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    // Bytes already held go into the file first, so the file keeps the order of arrival; file_ is
    // set only after that write, so on failure the body stays in memory.
    if (file->write(memory_) != memory_.size()) {
        return false;
    }
    memory_ = QByteArray();
    file_ = std::move(file);
    return true;
}

int HttpRequestBody::openUnlinkedFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int descriptor = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these errno values lead to the named-file fallback; any other failure returns the -1
    // from open at once.
    if (descriptor >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return descriptor;
    }
    // File systems without unnamed files: a named one, unlinked at once.
    QByteArray pattern = path + "/corvale-body-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) {
        ::unlink(pattern.constData());
    }
    return named;
}

QByteArray HttpRequestBody::toByteArray()
{
    if (!file_) {
        return memory_;
    }
    if (!file_->seek(0)) {
        return QByteArray();
    }
    QByteArray bytes = file_->readAll();
    // A short read yields a null array, which callers tell apart from an empty body by size().
    return bytes.size() == size_ ? bytes : QByteArray();
}

std::unique_ptr<QIODevice> HttpRequestBody::takeDevice()
{
    std::unique_ptr<QIODevice> device;
    if (file_) {
        file_->seek(0);
        device = std::move(file_);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(std::move(memory_));
        buffer->open(QIODevice::ReadOnly);
        device = std::move(buffer);
    }
    memory_ = QByteArray();
    size_ = 0;
    return device;
}
