/*
 * Replaces a whole file in several steps. The content is written to a hidden, randomly named file
 * in the target's folder, then flushed and optionally synced. That file gets the chosen
 * permissions, is renamed over the resolved target, and the folder entry is synced. replaceFile
 * repeats replaceOnce under the retry policy and reports the last error; each attempt resolves
 * links, checks the target and makes its own new file, with an optional seam device between the
 * content writer and that file. Whole-file reads are retried the same way.
 */
#include "util/WholeFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include "util/SystemError.h"

namespace {

// A longer chain of links is taken for a loop, and the path itself is replaced.
constexpr int kMaxLinkDepth = 128;
constexpr int kNameTries = 100;
constexpr int kRandomNameLength = 6;

QString finalTarget(const QString& path, bool followLink)
{
    QFileInfo target(path);
    // Without following, or for a path that is not a link, the path is used unchanged.
    if (!followLink || !target.isSymLink()) {
        return path;
    }
    for (int depth = 0; depth < kMaxLinkDepth && target.isSymLink(); ++depth) {
        // symLinkTarget gives an absolute path, so each hop resolves relative to the link's own
        // folder.
        target.setFile(target.symLinkTarget());
    }
    // A dangling final target is returned as well, and the new file is then created under that
    // name.
    return target.isSymLink() ? path : target.filePath();
}

QString randomSuffix()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kRandomNameLength; ++i) {
        // sizeof counts the terminating zero, so bounded(62) picks only the letters and digits.
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))]);
    }
    return suffix;
}

// A new hidden file beside target, open for writing; -1 with errno set when none can be made.
// A file that will keep other permissions starts private; a new target gets what the umask
// gives any new file.
int createBeside(const QFileInfo& target, bool privateStart, QString& created)
{
    // For "/data/notes.txt" the candidates look like "/data/.notes.txt.aB3xZ9".
    const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.');
    for (int i = 0; i < kNameTries; ++i) {
        created = stem + randomSuffix();
        // O_EXCL makes the open fail on any existing name, so an existing file is never written
        // into; O_CLOEXEC keeps the descriptor out of child processes.
        const int fd = ::open(QFile::encodeName(created).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              privateStart ? 0600 : 0666);
        // Only a name collision is retried; any other failure, such as EACCES in a read-only
        // folder, returns -1 at once with errno intact for the caller.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    // After 100 collisions in a row errno is still EEXIST.
    return -1;
}

void syncFolderOf(const QFileInfo& target)
{
    // fsync on the folder makes the rename itself durable; a failure to open or sync the folder is
    // ignored, since the content was already synced.
    const int fd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeThrough(QFile& file, const ContentWriter& writeContent, const FileReplaceOptions& options, int attempt,
                  QString& error)
{
    // The seam's device lives until this function returns, and the flush below still goes to the
    // file beneath it.
    const std::unique_ptr<QIODevice> seam = options.seam ? options.seam(file, attempt) : nullptr;
    QIODevice& device = seam ? *seam : static_cast<QIODevice&>(file);
    // The error text comes from the device the content went to, which is the seam's when one is
    // given.
    if (!writeContent(device) || !file.flush()) {
        error = device.errorString();
        return false;
    }
    return true;
}

bool writeInPlace(const QString& target, const ContentWriter& writeContent, const FileReplaceOptions& options,
                  int attempt, QString& error)
{
    QFile file(target);
    // Truncation happens at open, so a failure from here on leaves the target short or empty
    // rather than holding the old content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    if (!writeThrough(file, writeContent, options, attempt, error)) {
        return false;
    }
    if (options.syncToDisk && ::fsync(file.handle()) != 0) {
        error = SystemErrorText(errno);
        return false;
    }
    return true;
}

bool replaceOnce(const QString& path, const ContentWriter& writeContent, const FileReplaceOptions& options, int attempt,
                 QString& error)
{
    const QFileInfo target(finalTarget(path, options.followLink));
    const bool exists = target.exists();
    // Only an existing file is checked; a missing target is always created.
    if (exists && options.keepReadOnlyFile && !target.isWritable()) {
        error = QStringLiteral("Existing file %1 is not writable").arg(target.filePath());
        return false;
    }
    if (target.isDir()) {
        error = QStringLiteral("Filename refers to a directory");
        return false;
    }
    // An explicit permission wins; otherwise an existing file's permissions are copied, and a new
    // target keeps what the umask gave.
    std::optional<QFileDevice::Permissions> permissions = options.permissions;
    if (!permissions && exists) {
        permissions = target.permissions();
    }

    QString created;
    // When permissions will be applied later, the file starts at 0600 so others cannot read it
    // before setPermissions runs.
    const int fd = createBeside(target, permissions.has_value(), created);
    if (fd < 0) {
        // errno is saved at once, before any further call can overwrite it.
        const int reason = errno;
        if (reason == EACCES && options.writeInPlaceInReadOnlyFolder) {
            return writeInPlace(target.filePath(), writeContent, options, attempt, error);
        }
        error = SystemErrorText(reason);
        return false;
    }
    QFile file;
    // The QFile takes over the descriptor and closes it in close().
    file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const auto discard = [&] {
        file.close();
        QFile::remove(created);
        return false;
    };
    if (!writeThrough(file, writeContent, options, attempt, error)) {
        return discard();
    }
    if (options.syncToDisk && ::fsync(fd) != 0) {
        error = SystemErrorText(errno);
        return discard();
    }
    // Applied before the rename, so the target never shows the new file's starting mode.
    if (permissions) {
        file.setPermissions(*permissions);
    }
    file.close();
    // rename() replaces the target in one step; the error text is taken before remove() can change
    // errno.
    if (std::rename(QFile::encodeName(created).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        error = SystemErrorText(errno);
        QFile::remove(created);
        return false;
    }
    if (options.syncToDisk) {
        syncFolderOf(target);
    }
    return true;
}

}  // namespace

bool replaceFile(const QString& path, const ContentWriter& writeContent, const FileReplaceOptions& options,
                 QString* error)
{
    QString lastError;
    // An attempts value of 0 or less still gives one try; kRetryWhileHeld gives 10 tries and 9
    // pauses, at most 450 ms of sleeping.
    for (int attempt = 0; attempt < qMax(options.retry.attempts, 1); ++attempt) {
        if (attempt > 0) {
            QThread::msleep(options.retry.pauseMs);
        }
        if (replaceOnce(path, writeContent, options, attempt, lastError)) {
            return true;
        }
    }
    if (error) {
        *error = lastError;
    }
    return false;
}

bool replaceFile(const QString& path, QByteArrayView bytes, const FileReplaceOptions& options, QString* error)
{
    // The lambda runs once per attempt and writes the same viewed bytes each time; the view only
    // has to stay valid for this synchronous call.
    return replaceFile(
        path, [bytes](QIODevice& device) { return device.write(bytes.data(), bytes.size()) == bytes.size(); }, options,
        error);
}

std::optional<QByteArray> readFileRetrying(const QString& path, RetryPolicy retry)
{
    for (int attempt = 0; attempt < qMax(retry.attempts, 1); ++attempt) {
        if (attempt > 0) {
            QThread::msleep(retry.pauseMs);
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QByteArray bytes = file.readAll();
            // An empty file yields an empty array that still has a value; a read error is retried
            // like a failed open.
            if (file.error() == QFileDevice::NoError) {
                return bytes;
            }
        }
    }
    return std::nullopt;
}
