#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <sys/stat.h>

#include <memory>

class PhotoFolder;

// The photos folder as it is now, read again only when it may have changed: one status test
// of the folder per call instead of a reading of every name. Photos added, removed or renamed
// by anyone change the folder's status (its modification or change time, or the folder itself).
//
// A reading is trusted only when it began well after the folder last changed, since two changes
// within one tick of the file system's clock leave the same time; until then, and while a photo
// is a symbolic link (its target may come and go elsewhere), every call reads the folder again.
class PhotoFolderWatch {
public:
    // More than any file system's clock tick (some keep two seconds).
    static constexpr qint64 kClockTickNs = 2'000'000'000;

    // clockTickNs: how long after a change of the folder its status is trusted again.
    explicit PhotoFolderWatch(const QString& baseFolder, qint64 clockTickNs = kClockTickNs);

    // The same object as long as nothing changed, so callers may keep what they derived from it.
    std::shared_ptr<const PhotoFolder> Current();

private:
    struct Status {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        timespec modified = {};
        timespec changed = {};
        bool operator==(const Status& other) const;
    };
    Status status() const;

    QString baseFolder_;
    QByteArray folderPath_;
    qint64 clockTickNs_;
    QMutex mutex_;
    std::shared_ptr<const PhotoFolder> folder_;
    Status readAt_;
    bool trusted_ = false;
};
