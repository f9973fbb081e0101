#include "app/DataFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "util/SystemError.h"

const QString AlreadyRunningText = QStringLiteral("Corvale is already running for this data folder.");

namespace {

// Never read or removed: removing it would let a newcomer lock a fresh file beside a holder.
const QString LockFileName = QStringLiteral("Corvale.lock");

const QString CannotCreateFolderText = QStringLiteral("The data folder cannot be created.");
const QString CannotOpenLockFileText = QStringLiteral("The lock file %1 cannot be used: %2");

}  // namespace

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);  // closing the only descriptor releases the lock
    }
}

bool DataFolderLock::Acquire(const QString& dataFolder)
{
    if (descriptor_ >= 0) {
        return true;
    }
    failureText_.clear();
    if (!QDir().mkpath(dataFolder)) {
        failureText_ = CannotCreateFolderText;
        return false;
    }
    const QString path = QDir(dataFolder).filePath(LockFileName);
    // Close-on-exec, so a started installer or helper never inherits the lock.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        failureText_ = CannotOpenLockFileText.arg(QDir::toNativeSeparators(path), SystemErrorText(errno));
        return false;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(descriptor);
        failureText_ = error == EWOULDBLOCK
            ? AlreadyRunningText
            : CannotOpenLockFileText.arg(QDir::toNativeSeparators(path), SystemErrorText(error));
        return false;
    }
    descriptor_ = descriptor;
    return true;
}
