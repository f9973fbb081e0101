#pragma once

#include <QString>

// One running instance per data folder: an exclusive flock on a lock file in the data folder.
// The kernel releases it when the process ends in any way, so a crash never leaves a stale lock.
class DataFolderLock {  // exclusive flock on a lock file in the data folder; released on destruction or process death
public:
    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Creates the folder if needed; false when another process holds it (or the lock file
    // cannot be created). Once held, further calls return true.
    bool Acquire(const QString& dataFolder);

    // After a failed Acquire: AlreadyRunningText when another process holds the lock, otherwise
    // why the folder or its lock file could not be used.
    const QString& FailureText() const { return failureText_; }

private:
    int descriptor_ = -1;
    QString failureText_;
};

// What a second instance says, followed by the folder.
extern const QString AlreadyRunningText;  // "Corvale is already running for this data folder."
