#include "web/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>

namespace {

constexpr QFileDevice::Permissions kPublishedPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr qint64 kCopyPieceBytes = 256 * 1024;

// Fills a new file beside path and renames it over path.
bool replaceWith(const QString& path, const std::function<bool(QFile&)>& fill, QString& error)
{
    // No fsync: the rename alone keeps readers from a partial file, and an upload is cheap to repeat.
    QTemporaryFile file(QFileInfo(path).path() + QStringLiteral("/.upload-XXXXXX"));
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    if (!fill(file) || !file.flush()) {
        error = file.errorString();
        return false;
    }
    file.setPermissions(kPublishedPermissions);
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

bool WriteFileReplacing(const QString& path, QByteArrayView bytes, QString& error)
{
    return replaceWith(
        path, [&](QFile& file) { return file.write(bytes.data(), bytes.size()) == bytes.size(); }, error);
}

bool WriteFileReplacing(const QString& path, QIODevice& source, qint64 count, QString& error)
{
    return replaceWith(
        path,
        [&](QFile& file) {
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
