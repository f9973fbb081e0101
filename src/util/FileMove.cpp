/*
 * Moves a file by renaming it. Only when the rename fails because source and target are on
 * different file systems does it copy the file and then remove the source. Regular files are
 * copied through replaceFile with their permissions and modification time, and symbolic links are
 * recreated with the same target.
 */
#include "util/FileMove.h"

#include <cerrno>
#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "util/WholeFile.h"

namespace {

constexpr qint64 kCopyChunkBytes = 1 << 20;

bool copyRegularFileReplacing(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    const auto copy = [&source](QIODevice& target) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(kCopyChunkBytes);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
                return false;
            }
            if (target.write(chunk) != chunk.size()) {
                return false;
            }
        }
        return true;
    };
    FileReplaceOptions options;
    options.permissions = source.permissions();
    if (!replaceFile(to, copy, options)) {
        return false;
    }
    QFile copied(to);
    if (copied.open(QIODevice::ReadWrite)) {
        // A failure to restore the time does not fail the copy.
        copied.setFileTime(source.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    }
    return true;
}

bool copySymbolicLinkReplacing(const QString& from, const QString& to)
{
    const QString linkTarget = QFileInfo(from).symLinkTarget();
    if (linkTarget.isEmpty()) {
        return false;
    }
    QFile::remove(to);
    return QFile::link(linkTarget, to);
}

}  // namespace

bool moveFileReplacing(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    // A dangling link does not exist by itself, so the isSymLink test keeps it movable.
    if (!source.exists() && !source.isSymLink()) {
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    if (errno != EXDEV) {
        return false;
    }
    bool copied = false;
    if (source.isSymLink()) {
        copied = copySymbolicLinkReplacing(from, to);
    } else if (source.isFile()) {
        copied = copyRegularFileReplacing(from, to);
    }
    // The source is removed only after a successful copy; on this path any other kind of file
    // fails.
    return copied && QFile::remove(from);
}
