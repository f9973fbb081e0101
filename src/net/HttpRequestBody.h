#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <memory>

// A request body as it arrives. Up to a threshold it is kept in memory; past it, it goes to an
// unlinked temporary file, so a body costs memory for what is being worked on rather than its
// declared length, and the file goes away with its descriptor however the connection ends.
class HttpRequestBody {
public:
    HttpRequestBody() = default;
    explicit HttpRequestBody(qint64 spoolAfterBytes) : spoolAfterBytes_(spoolAfterBytes) {}
    HttpRequestBody(HttpRequestBody&&) noexcept = default;
    HttpRequestBody& operator=(HttpRequestBody&&) noexcept = default;

    // Prepares for a body of `length` bytes: room in memory for a small one, the temporary
    // file at once for a large one. False when that file could not be made.
    bool expect(qint64 length);
    // False when the temporary file could not be made or written; the body is then unusable.
    bool append(QByteArrayView bytes);
    qint64 size() const { return size_; }
    bool isSpooled() const { return file_ != nullptr; }

    // The whole body in memory; reads the file back when it was spooled. Null on a read error.
    QByteArray toByteArray();
    // The body as a stream positioned at its first byte; the body is empty afterwards.
    std::unique_ptr<QIODevice> takeDevice();

    // A descriptor of an unlinked file in `folder`, or -1.
    static int openUnlinkedFile(const QString& folder);

private:
    bool spool();

    qint64 spoolAfterBytes_ = 0;
    qint64 size_ = 0;
    QByteArray memory_;
    std::unique_ptr<QIODevice> file_;
};
