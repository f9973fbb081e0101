/*
 * Make copies the bytes once into an anonymous memory file, seals it and wraps its descriptor in a
 * shared, read-only object; the destructor closes the descriptor when the last holder lets go.
 */
#include "net/HttpSharedBody.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::shared_ptr<const HttpSharedBody> HttpSharedBody::Make(const QByteArray& bytes)
{
    // MFD_ALLOW_SEALING is needed for the seals added after writing.
    const int descriptor = ::memfd_create("corvale-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0) {
        return nullptr;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped; only
        // an interrupted call is retried.
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            ::close(descriptor);
            return nullptr;
        }
        written += step;
    }
    // Sealed, so what answers send can never change under them.
    if (::fcntl(descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<const HttpSharedBody>(new HttpSharedBody(descriptor, bytes.size()));
}

HttpSharedBody::~HttpSharedBody()
{
    ::close(descriptor_);
}
