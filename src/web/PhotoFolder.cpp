#include "web/PhotoFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QLatin1String kPhotosFolder("photos");
const QLatin1String kPhotoExtension(".jpg");

}  // namespace

PhotoFolder::PhotoFolder(const QString& baseFolder)
{
    // Files, and symbolic links to files, like the existence test they stand in for. Every
    // link is noted, a dangling one too: its target may appear later.
    QDirIterator entries(FolderPath(baseFolder), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        hasLinks_ = hasLinks_ || info.isSymLink();
        const QString fileName = entries.fileName();
        if (fileName.endsWith(kPhotoExtension) && info.isFile()) {
            names_.insert(fileName.chopped(kPhotoExtension.size()));
        }
    }
}

bool PhotoFolder::HasPhoto(const QString& name) const
{
    // A name holding "/" would name another folder; such a name never has a photo.
    if (name.contains(QLatin1Char('/'))) {
        return false;
    }
    return names_.contains(name);
}

QString PhotoFolder::PhotoPath(const QString& baseFolder, const QString& name)
{
    return FolderPath(baseFolder) + QLatin1Char('/') + name + kPhotoExtension;
}

QString PhotoFolder::FolderPath(const QString& baseFolder)
{
    return baseFolder + QLatin1Char('/') + kPhotosFolder;
}
