#include "web/FileReplace.h"

#include <QIODevice>

#include "util/WholeFile.h"

namespace {

// Published pictures are read by whoever serves the site folder.
constexpr QFileDevice::Permissions kPublishedPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr qint64 kCopyPieceBytes = 256 * 1024;

bool replacePicture(const QString& path, const ContentWriter& writeContent, QString& error)
{
    FileReplaceOptions options;
    // No sync to disk: the rename alone keeps readers from a partial file, and an upload is
    // cheap to repeat. A link in the site folder is replaced, never written through.
    options.syncToDisk = false;
    options.permissions = kPublishedPermissions;
    options.followLink = false;
    options.keepReadOnlyFile = false;
    return replaceFile(path, writeContent, options, &error);
}

}  // namespace

bool WriteFileReplacing(const QString& path, QByteArrayView bytes, QString& error)
{
    return replacePicture(
        path, [&](QIODevice& file) { return file.write(bytes.data(), bytes.size()) == bytes.size(); }, error);
}

bool WriteFileReplacing(const QString& path, QIODevice& source, qint64 count, QString& error)
{
    return replacePicture(
        path,
        [&](QIODevice& file) {
            QByteArray piece;
            for (qint64 left = count; left > 0; left -= piece.size()) {
                piece = source.read(qMin(left, kCopyPieceBytes));
                if (piece.isEmpty() || file.write(piece) != piece.size()) {
                    return false;
                }
            }
            return true;
        },
        error);
}
