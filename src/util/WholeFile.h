#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

class QIODevice;

// Whole-file reads and the one way a file is replaced here: the content goes to a new file in
// the target's folder, is flushed (and with syncToDisk written to disk), and the new file is
// renamed over the target, so readers see the old file or the new one, never a part. A failed
// attempt removes its new file and leaves the target as it was.

// How often a read or a replace is tried before it gives up.
struct RetryPolicy {
    int attempts = 1;
    int pauseMs = 0;
};

// For files another program may hold for a moment (a scanner, a backup, an editor).
inline constexpr RetryPolicy kRetryWhileHeld{10, 50};

// Puts a device between the content and the new file of one attempt (counted from 0); no
// device leaves the file as it is. Tests return one that fails after so many bytes, as a full
// disk would.
using WriteDeviceSeam = std::function<std::unique_ptr<QIODevice>(QIODevice& file, int attempt)>;

struct FileReplaceOptions {
    RetryPolicy retry;
    // The new file and its folder entry reach the disk before success is reported.
    bool syncToDisk = true;
    // Without a value the old file's permissions, or what the umask gives a new file.
    std::optional<QFileDevice::Permissions> permissions;
    // A link at the path has the file it points to replaced, not the link itself.
    bool followLink = true;
    // An existing file without write permission is not replaced.
    bool keepReadOnlyFile = true;
    // Where no new file can be made beside the target (a read-only folder), the target is
    // written in place instead; that write is not atomic.
    bool writeInPlaceInReadOnlyFolder = false;
    WriteDeviceSeam seam;
};

// Writes the whole content to the device; false when anything failed.
using ContentWriter = std::function<bool(QIODevice& device)>;

// False when every attempt failed, with error (when given) saying why the last one did.
bool replaceFile(const QString& path, const ContentWriter& writeContent, const FileReplaceOptions& options,
                 QString* error = nullptr);
bool replaceFile(const QString& path, QByteArrayView bytes, const FileReplaceOptions& options,
                 QString* error = nullptr);

// The file's bytes; no value when it cannot be opened or read over all attempts.
std::optional<QByteArray> readFileRetrying(const QString& path, RetryPolicy retry);
