/*
 * Gives the program its file and folder services on Linux: the version numbers of the running
 * executable, the temporary, per-user, documents and shared data folders, deleting to the Trash or
 * for good, and moving files. Version numbers come from the build, not from the file on disk, so
 * only the running program has them. Folder paths are returned without a trailing "/", except the
 * temporary folder. Arguments that have no effect here are accepted and ignored.
 */
#include "util/ShellFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "util/BuildVersion.h"
#include "util/FileMove.h"
#include "util/TextUtils.h"
#include "util/UserTrash.h"

namespace {

const QString kRunningExecutableLink = QStringLiteral("/proc/self/exe");
const QString kCommonDataFolder = QStringLiteral("/var/lib");

// Compares canonical paths, so a relative name or a symbolic link to the executable also matches.
// A missing file has an empty canonical path, and the emptiness check keeps two empty paths from
// matching.
bool isRunningExecutable(const QString& fileName)
{
    const QString running = QFileInfo(kRunningExecutableLink).canonicalFilePath();
    const QString asked = QFileInfo(fileName).canonicalFilePath();
    return !running.isEmpty() && asked == running;
}

QString userDataFolder()
{
    // A relative XDG_DATA_HOME is invalid and ignored.
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) {
        return WithoutTrailingSlash(configured);
    }
    return WithoutTrailingSlash(QDir::homePath()) + QStringLiteral("/.local/share");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return WithoutTrailingSlash(documents);
    }
    return WithoutTrailingSlash(QDir::homePath());
}

// QDir::rmdir removes only an empty folder; a symbolic link, even one to a folder, is removed as
// the link itself.
bool deleteForGood(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isDir() && !info.isSymLink()) {
        return QDir().rmdir(fileName);
    }
    return QFile::remove(fileName);
}

}  // namespace

bool GetFileVersion(const QString& FileName, int& Major, int& Minor, int& Release, int& Build)
{
    if (!isRunningExecutable(FileName)) {
        return false;
    }
    const BuildVersion version = BuildVersion::current();
    Major = version.major;
    Minor = version.minor;
    Release = version.release;
    Build = version.build;
    return true;
}

QString GetTempFolder()
{
    return WithoutTrailingSlash(QDir::tempPath()) + QLatin1Char('/');
}

QString GetSpecialFolder(int Csidl)
{
    switch (Csidl) {
    case kSpecialFolderUserData: return userDataFolder();
    case kSpecialFolderDocuments: return documentsFolder();
    case kSpecialFolderCommonData: return kCommonDataFolder;
    default: return QString();
    }
}

bool ShellDeleteFile(const QString& FileName, bool ShowProgress, bool Confirm, bool AllowUndo)
{
    Q_UNUSED(ShowProgress);
    Q_UNUSED(Confirm);
    const QFileInfo info(FileName);
    // A dangling symbolic link does not exist for QFileInfo, but the isSymLink test still lets it
    // be deleted.
    if (FileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
        return false;
    }
    return AllowUndo ? moveToTrash(FileName, userTrashFolder()) : deleteForGood(FileName);
}

bool ShellMoveFile(const QString& FromName, const QString& ToName, bool ShowProgress, bool Confirm, bool AllowUndo)
{
    Q_UNUSED(ShowProgress);
    Q_UNUSED(Confirm);
    Q_UNUSED(AllowUndo);
    if (FromName.isEmpty() || ToName.isEmpty()) {
        return false;
    }
    QString target = ToName;
    if (QFileInfo(ToName).isDir()) {
        target = WithoutTrailingSlash(ToName) + QLatin1Char('/') + QFileInfo(FromName).fileName();
    }
    // Moving a file onto itself is refused before anything is touched, which includes passing the
    // file's own folder as ToName.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(FromName).absoluteFilePath()) {
        return false;
    }
    return moveFileReplacing(FromName, target);
}
