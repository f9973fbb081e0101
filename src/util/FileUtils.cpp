/*
 * Helpers over files and folders: text lines loaded and saved with retries, the application data
 * folder, extension changes, a file's last-write time as a day number, and a single-call
 * regular-file test. firstMatch serves FileTimeOf by resolving a wildcard name part to one entry.
 */
#include "util/FileUtils.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "util/DayDate.h"
#include "util/ShellFiles.h"
#include "util/TextLines.h"
#include "util/TextUtils.h"
#include "util/WholeFile.h"

namespace {

constexpr int kFileTimeResolutionSeconds = 2;

bool hasWildcards(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Only the name part may hold wildcards. Matches include hidden and system entries and are sorted
// by name, so the first in name order wins. No match gives an empty QFileInfo, whose exists() is
// false.
QFileInfo firstMatch(const QString& path)
{
    const QFileInfo asked(path);
    if (!hasWildcards(asked.fileName())) {
        return asked;
    }
    const QDir folder = asked.dir();
    const QFileInfoList matches = folder.entryInfoList(
        {asked.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return matches.isEmpty() ? QFileInfo() : matches.first();
}

}  // namespace

bool LoadLinesRetrying(const QString& file, QStringList& lines, bool wait, int timeout)
{
    if (!QFileInfo::exists(file)) {
        return false;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    while (true) {
        // Cleared on every round, so a false return leaves lines empty.
        lines.clear();
        if (const std::optional<QByteArray> bytes = readFileRetrying(file, kRetryWhileHeld)) {
            lines = decodeTextLines(*bytes).lines;
            return true;
        }
        // The timeout is checked only after a whole failed series, so with wait and a timeout of 0
        // one series still runs before giving up.
        if (!wait || (timeout >= 0 && elapsed.elapsed() > timeout)) {
            return false;
        }
        QThread::msleep(kRetryWhileHeld.pauseMs);
        // Waiting for a file that is gone would never end.
        if (!QFileInfo::exists(file)) {
            return false;
        }
    }
}

bool SaveLinesRetrying(const QString& file, const QStringList& lines)
{
    FileReplaceOptions options;
    options.retry = kRetryWhileHeld;
    return replaceFile(file, encodeTextLines(lines, TextEncoding::Windows1252, false), options);
}

QString AppDataFolder(const QString& appFile, const QString& subFolder, bool perUser, bool create)
{
    QString folder;
    if (perUser) {
        folder = GetSpecialFolder(kSpecialFolderUserData);
        if (folder.isEmpty()) {
            folder = GetSpecialFolder(kSpecialFolderDocuments);
        }
    } else {
        folder = GetSpecialFolder(kSpecialFolderCommonData);
    }
    if (!subFolder.isEmpty()) {
        folder = WithTrailingBackslash(folder) + subFolder;
    }
    if (!appFile.isEmpty()) {
        folder = WithTrailingBackslash(folder) + ChangeExtension(QFileInfo(appFile).fileName(), QString());
    }
    if (create && !folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        throw FolderCreateError(QStringLiteral("Cannot create folder %1").arg(folder).toStdString());
    }
    return folder;
}

QString ChangeExtension(const QString& fileName, const QString& extension)
{
    // nameStart is one past the last '/', so a dot counts only inside the last part:
    // "c:/x/report.txt" with "log" gives "c:/x/report.log", while "a.b/c" keeps "a.b/c" whole and
    // gains the extension.
    const qsizetype nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString result = dot >= nameStart ? fileName.left(dot) : fileName;
    if (!extension.isEmpty()) {
        if (!extension.startsWith(QLatin1Char('.'))) {
            result += QLatin1Char('.');
        }
        result += extension;
    }
    return result;
}

double FileTimeOf(const QString& path)
{
    if (path.isEmpty()) {
        return 0;
    }
    const QFileInfo match = firstMatch(path);
    if (!match.exists()) {
        return 0;
    }
    QDateTime written = match.lastModified();
    const QTime time = written.time();
    // Rounds the seconds down to an even value and, by building a new QTime, drops the
    // milliseconds: 13:05:37.450 becomes 13:05:36.
    const int evenSecond = time.second() - time.second() % kFileTimeResolutionSeconds;
    written.setTime(QTime(time.hour(), time.minute(), evenSecond));
    return dayNumberFromDateTime(written);
}

bool IsExistingFile(const QString& path)
{
    struct stat info = {};
    // stat follows symbolic links, so a link to a regular file passes, while a link to a folder or
    // a dangling link fails.
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
