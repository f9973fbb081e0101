#pragma once

#include <QByteArray>

#include <memory>

// A response body kept in an anonymous in-memory file, so any number of answers send it from
// there (the kernel hands its pages to the socket) instead of copying it into every socket.
// It never changes once made; answers still sending hold it while a newer one replaces it.
class HttpSharedBody {
public:
    // Null when the system cannot make such a file; the caller sends the bytes itself then.
    static std::shared_ptr<const HttpSharedBody> Make(const QByteArray& bytes);

    ~HttpSharedBody();
    HttpSharedBody(const HttpSharedBody&) = delete;
    HttpSharedBody& operator=(const HttpSharedBody&) = delete;

    int Descriptor() const { return descriptor_; }
    qint64 Size() const { return size_; }

private:
    HttpSharedBody(int descriptor, qint64 size) : descriptor_(descriptor), size_(size) {}

    int descriptor_;
    qint64 size_;
};
