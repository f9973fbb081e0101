/*
 * Hands out and takes back response buffers of 64 KiB to 4 MiB, keeping at most 64 free ones in a
 * list under one mutex. A buffer is kept only when unshared and in that range.
 */
#include "net/HttpBufferPool.h"

#include <QMutexLocker>

QByteArray HttpBufferPool::take(qsizetype bytes)
{
    if (beforeTake) {
        beforeTake(bytes);
    }
    if (bytes >= MinPooledBytes && bytes <= MaxPooledBytes) {
        QMutexLocker lock(&mutex_);
        for (qsizetype i = free_.size() - 1; i >= 0; --i) {
            if (free_[i].capacity() >= bytes) {
                QByteArray buffer = free_.takeAt(i);
                // The buffer is emptied for reuse while its capacity stays as it was.
                buffer.resize(0);
                return buffer;
            }
        }
    }
    QByteArray buffer;
    buffer.reserve(bytes);
    return buffer;
}

void HttpBufferPool::give(QByteArray&& buffer)
{
    if (!buffer.isDetached() || buffer.capacity() < MinPooledBytes || buffer.capacity() > MaxPooledBytes) {
        return;
    }
    QMutexLocker lock(&mutex_);
    if (free_.size() < MaxBuffers) {
        free_.append(std::move(buffer));
    }
}
