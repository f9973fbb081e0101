#pragma once
// A device that passes writes on until a byte budget is spent and then fails as a full disk
// would, for testing how a file write survives its failure.

#include <memory>

#include <QIODevice>

#include "util/WholeFile.h"

class FailingWriteDevice : public QIODevice {
public:
    FailingWriteDevice(QIODevice& target, qint64 failAfterBytes) : target_(target), left_(failAfterBytes)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 passed = qMin(size, left_);
        if (passed > 0 && target_.write(data, passed) != passed) {
            return -1;
        }
        left_ -= passed;
        if (passed < size) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return size;
    }

private:
    QIODevice& target_;
    qint64 left_;
};

// A seam whose first `attempts` attempts fail after afterBytes bytes; later ones write freely.
inline WriteDeviceSeam failFirstAttempts(int attempts, qint64 afterBytes)
{
    return [attempts, afterBytes](QIODevice& file, int attempt) -> std::unique_ptr<QIODevice> {
        if (attempt >= attempts) {
            return nullptr;
        }
        return std::make_unique<FailingWriteDevice>(file, afterBytes);
    };
}
