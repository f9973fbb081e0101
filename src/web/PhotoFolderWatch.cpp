/*
 * Hands out a cached PhotoFolder reading and reads the folder again unless its lstat status equals
 * the one taken before the last reading and that reading was trusted. Current takes the status
 * first, reads the folder outside the mutex, and then stores the folder, the status and the trust
 * together under it. Concurrent callers may each read the folder, but none sees a mix of two
 * readings.
 */
#include "web/PhotoFolderWatch.h"

#include <QFile>
#include <QMutexLocker>

#include <ctime>

#include "web/PhotoFolder.h"

namespace {

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

qint64 nowNs()
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

}  // namespace

bool PhotoFolderWatch::Status::operator==(const Status& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && mode == other.mode
        && sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

PhotoFolderWatch::PhotoFolderWatch(const QString& baseFolder, qint64 clockTickNs)
    : baseFolder_(baseFolder),
      folderPath_(QFile::encodeName(PhotoFolder::FolderPath(baseFolder))),
      clockTickNs_(clockTickNs)
{
}

PhotoFolderWatch::Status PhotoFolderWatch::status() const
{
    Status status;
    struct stat info = {};
    // Not followed: a folder that is a link can be pointed elsewhere without changing itself.
    if (::lstat(folderPath_.constData(), &info) == 0) {
        status.exists = true;
        status.device = info.st_dev;
        status.inode = info.st_ino;
        status.mode = info.st_mode;
        status.modified = info.st_mtim;
        status.changed = info.st_ctim;
    }
    return status;
}

std::shared_ptr<const PhotoFolder> PhotoFolderWatch::Current()
{
    const Status before = status();
    {
        QMutexLocker lock(&mutex_);
        if (folder_ && trusted_ && readAt_ == before) {
            return folder_;
        }
    }
    const qint64 readStart = nowNs();
    auto folder = std::make_shared<const PhotoFolder>(baseFolder_);
    // A folder changed at 10.0 s and read at 11.5 s with a 2 s tick gives 1.5, which is not more
    // than 2, so the reading is not settled and the next call reads again.
    const bool settled =
        !before.exists || readStart - qMax(nanoseconds(before.modified), nanoseconds(before.changed)) > clockTickNs_;
    const bool trusted = settled && !folder->HasLinks() && !S_ISLNK(before.mode) && status() == before;

    QMutexLocker lock(&mutex_);
    folder_ = folder;
    // The status from before the reading is stored, so a change made during the reading never
    // matches it.
    readAt_ = before;
    trusted_ = trusted;
    return folder;
}
