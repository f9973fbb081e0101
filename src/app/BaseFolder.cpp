/*
 * Decides which folder the program serves and readies it before start-up. ResolveBaseFolder picks
 * the given folder, a "site" folder in the user's data folder for an installed copy, or the
 * executable's folder. PrepareBaseFolder first runs CheckBaseFolder, which refuses a data folder
 * that lies, with links resolved, at or below the base folder. It then creates the base folder and
 * fills a missing "pictures" folder from DefaultPicturesFolder. Error texts show paths with native
 * separators.
 */
#include "app/BaseFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/TextUtils.h"

namespace {

const QString InstalledBinFolderName = QStringLiteral("bin");
const QString InstalledShareFolder = QStringLiteral("../share/corvale");
const QString PicturesFolderName = QStringLiteral("pictures");
const QString SiteFolderName = QStringLiteral("site");

// The absolute path with symbolic links resolved as far as the folders exist, so a folder that
// is still to be created compares the same as once it exists.
QString resolvedPath(const QString& path)
{
    // Walks up from the absolute path, moving each missing last component into rest, until an
    // existing ancestor is found: /srv/link/new/data with only /srv/link present gives
    // canonical(/srv/link) + "/new/data".
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        // With no slash left beyond the root, nothing could be resolved, so the cleaned absolute
        // path is returned as it is.
        if (slash <= 0) {
            return QDir::cleanPath(QDir(path).absolutePath());
        }
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    // canonicalFilePath resolves links in the existing part; the missing tail cannot hold links
    // yet.
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

}  // namespace

bool IsInstalledCopy(const QString& executableFolder)
{
    const QDir folder(executableFolder);
    // Both must hold: the folder is itself named "bin" and "../share/corvale" beside it is an
    // existing folder; a folder named bin alone is not enough.
    return folder.dirName() == InstalledBinFolderName && QFileInfo(folder.filePath(InstalledShareFolder)).isDir();
}

QString ResolveBaseFolder(const QString& givenFolder, const QString& executableFolder, const QString& userDataFolder)
{
    if (!givenFolder.isEmpty()) {
        // A given folder is made absolute against the working folder and cleaned: "site/../www"
        // from /home/u gives "/home/u/www" with the trailing separator.
        return WithTrailingBackslash(QDir::cleanPath(QDir(givenFolder).absolutePath()));
    }
    if (IsInstalledCopy(executableFolder)) {
        // Unlike the other two cases, userDataFolder is used as passed, neither cleaned nor made
        // absolute here.
        return WithTrailingBackslash(userDataFolder) + SiteFolderName + QLatin1Char('/');
    }
    return WithTrailingBackslash(QDir::cleanPath(QDir(executableFolder).absolutePath()));
}

QString DefaultPicturesFolder(const QString& executableFolder)
{
    const QDir folder(executableFolder);
    const QString installed = folder.filePath(InstalledShareFolder + QLatin1Char('/') + PicturesFolderName);
    // The installed share pictures come first; the folder beside the executable is returned
    // without checking that it exists.
    if (QFileInfo(installed).isDir()) {
        return QDir::cleanPath(installed);
    }
    return folder.filePath(PicturesFolderName);
}

bool DataFolderIsServed(const QString& baseFolder, const QString& dataFolder)
{
    const QString base = WithTrailingBackslash(resolvedPath(baseFolder));
    const QString data = WithTrailingBackslash(resolvedPath(dataFolder));
    // A prefix test after both get a trailing separator, so equal folders count as served, while
    // /srv/site2 is not taken as inside /srv/site.
    return data.startsWith(base);
}

bool CheckBaseFolder(const QString& baseFolder, const QString& dataFolder, QString& error)
{
    if (DataFolderIsServed(baseFolder, dataFolder)) {
        error = QStringLiteral("the data folder %1 must not lie inside the base folder %2, whose files are all served")
                    .arg(QDir::toNativeSeparators(dataFolder), QDir::toNativeSeparators(baseFolder));
        return false;
    }
    return true;
}

bool PrepareBaseFolder(const QString& baseFolder, const QString& dataFolder, const QString& executableFolder,
                       QString& error)
{
    if (!CheckBaseFolder(baseFolder, dataFolder, error)) {
        return false;
    }
    if (!QDir().mkpath(baseFolder)) {
        error = QStringLiteral("cannot create the base folder %1").arg(QDir::toNativeSeparators(baseFolder));
        return false;
    }
    const QDir base(baseFolder);
    // An existing pictures entry is left as it is, so changes made there survive restarts; only a
    // missing one is filled.
    if (base.exists(PicturesFolderName)) {
        return true;
    }
    // A new base folder gets the default logo, so its pages are complete from the start.
    const QDir source(DefaultPicturesFolder(executableFolder));
    // A missing source is no error: the base folder just starts without pictures.
    if (!source.exists()) {
        return true;
    }
    if (!base.mkdir(PicturesFolderName)) {
        error = QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(base.filePath(PicturesFolderName)));
        return false;
    }
    const QDir pictures(base.filePath(PicturesFolderName));
    // Only plain files at the top level are copied. A failed copy stops with the folder partly
    // filled, and since "pictures" now exists, later start-ups will not retry.
    for (const QString& name : source.entryList(QDir::Files)) {
        if (!QFile::copy(source.filePath(name), pictures.filePath(name))) {
            error =
                QStringLiteral("cannot copy %1 to %2")
                    .arg(QDir::toNativeSeparators(source.filePath(name)), QDir::toNativeSeparators(pictures.path()));
            return false;
        }
    }
    return true;
}
