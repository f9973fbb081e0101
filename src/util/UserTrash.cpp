/*
 * Moves a file or link into a trash folder that has files and info subfolders, and writes an info
 * record with its percent-encoded original absolute path and its local deletion time. Free names
 * are tried in order. Each candidate is claimed by creating its info file exclusively before the
 * item is moved, so two deleters never share a name. Both folders are made owner-only, and a
 * failed write or move removes the claimed info file again.
 */
#include "util/UserTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "util/FileMove.h"
#include "util/ShellFiles.h"

namespace {

constexpr int kMaxNameAttempts = 10000;
const QString kInfoSuffix = QStringLiteral(".trashinfo");

// "notes.txt" -> "notes.txt", "notes.2.txt", "notes.3.txt", ...
QString candidateName(const QString& fileName, int attempt)
{
    if (attempt == 1) {
        return fileName;
    }
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // With no dot (-1) or only a leading dot (0, a hidden file) the number is appended, so
    // ".profile" at attempt 2 becomes ".profile.2"; only the last dot counts, so "a.tar.gz" at
    // attempt 3 becomes "a.tar.3.gz".
    if (dot <= 0) {
        return QStringLiteral("%1.%2").arg(fileName).arg(attempt);
    }
    return QStringLiteral("%1.%2%3").arg(fileName.left(dot)).arg(attempt).arg(fileName.mid(dot));
}

QByteArray trashInfoText(const QString& originalPath)
{
    // Slashes stay as they are and other reserved bytes are escaped, so "/tmp/a b" becomes
    // "/tmp/a%20b".
    const QByteArray encodedPath = QUrl::toPercentEncoding(originalPath, QByteArrayLiteral("/"));
    const QByteArray deletionDate =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    return QByteArrayLiteral("[Trash Info]\nPath=") + encodedPath + QByteArrayLiteral("\nDeletionDate=") + deletionDate
        + QByteArrayLiteral("\n");
}

bool makePrivateFolder(const QString& folder)
{
    // mkpath also succeeds for a folder that already exists, and the owner-only permissions are
    // applied again on each call.
    if (!QDir().mkpath(folder)) {
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

bool existsOrDanglingLink(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing is seen only through isSymLink(); such a link
    // is still trashed, and one already in files blocks that name.
    return info.exists() || info.isSymLink();
}

}  // namespace

QString userTrashFolder()
{
    return GetSpecialFolder(kSpecialFolderUserData) + QStringLiteral("/Trash");
}

bool moveToTrash(const QString& path, const QString& trashFolder)
{
    const QFileInfo item(path);
    // A path ending in a slash gives an empty file name, and there is no entry to move.
    if (!existsOrDanglingLink(path) || item.fileName().isEmpty()) {
        return false;
    }
    const QString filesFolder = trashFolder + QStringLiteral("/files");
    const QString infoFolder = trashFolder + QStringLiteral("/info");
    if (!makePrivateFolder(filesFolder) || !makePrivateFolder(infoFolder)) {
        return false;
    }
    // Built once before the loop, so every attempt records the same deletion time.
    const QByteArray info = trashInfoText(item.absoluteFilePath());

    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const QString name = candidateName(item.fileName(), attempt);
        const QString trashedPath = filesFolder + QLatin1Char('/') + name;
        if (existsOrDanglingLink(trashedPath)) {
            continue;
        }
        // Creating the info file exclusively claims the name against other deleters.
        QFile infoFile(infoFolder + QLatin1Char('/') + name + kInfoSuffix);
        if (!infoFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Another deleter already holds this name; any other open failure ends the whole move.
            if (infoFile.exists()) {
                continue;
            }
            return false;
        }
        const bool infoWritten = infoFile.write(info) == info.size() && infoFile.flush();
        infoFile.close();
        if (infoWritten && moveFileReplacing(item.absoluteFilePath(), trashedPath)) {
            return true;
        }
        // Frees the claimed name when the write or the move failed.
        infoFile.remove();
        return false;
    }
    return false;
}
