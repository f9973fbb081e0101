#pragma once

#include <QSet>
#include <QString>

// The photos beside the directory: base folder + "/photos/" + name + ".jpg".
// A list page asks for every shown row, so the folder is read once per page instead of
// testing one file per row.
class PhotoFolder {
public:
    explicit PhotoFolder(const QString& baseFolder);

    bool HasPhoto(const QString& name) const;
    // A photo that is a symbolic link can appear or go with its target, elsewhere.
    bool HasLinks() const { return hasLinks_; }

    static QString PhotoPath(const QString& baseFolder, const QString& name);
    static QString FolderPath(const QString& baseFolder);  // without a trailing "/"

private:
    QSet<QString> names_;  // of the files ending in ".jpg", without that ending
    bool hasLinks_ = false;
};
