/*
 * Fixes the retry policy and the replace options for the workbook's data files, so that callers
 * read and replace those files the same way.
 */
#include "workbook/DataFileIo.h"

#include <QFileInfo>

std::optional<QByteArray> readDataFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return readFileRetrying(path, kRetryWhileHeld);
}

bool replaceDataFile(const QString& path, const QByteArray& bytes, const WriteDeviceSeam& seam)
{
    FileReplaceOptions options;
    options.retry = kRetryWhileHeld;
    options.followLink = false;
    options.keepReadOnlyFile = false;
    options.seam = seam;
    return replaceFile(path, bytes, options);
}
