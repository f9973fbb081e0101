/*
 * Handles a photo upload. It extracts the posted file to the photo path, logs its arrival, and
 * resizes it in place. If logging or resizing throws, it deletes the file, logs the error and
 * returns a page with a Cancel button. A successful upload or a request with no file returns an
 * empty result.
 */
#include "web/UploadBranch.h"

#include <exception>

#include <QDir>
#include <QFile>

#include "net/HttpRequestInfo.h"
#include "util/Settings.h"
#include "util/ShellFiles.h"
#include "util/TextUtils.h"
#include "web/PageFragments.h"
#include "web/PhotoResize.h"
#include "web/UploadExtract.h"

namespace {

const QString kFailurePageText = QStringLiteral("Failed to upload file.");

QString receivedEvent(const QString& photoPath, qint64 size)
{
    return QLatin1String("> file \"") + QDir::toNativeSeparators(photoPath) + QLatin1String("\" received (")
        + SizeToText(size) + QLatin1Char(')');
}

QString resizedEvent(const QString& photoPath)
{
    return QLatin1String("> file \"") + QDir::toNativeSeparators(photoPath) + QLatin1String("\" resized");
}

QString failedEvent(const QString& detail)
{
    return QLatin1String("> Failed to read file (") + detail + QLatin1Char(')');
}

QString failurePageBody()
{
    // This is the same row as ContinueRow, labelled Cancel, and it also submits to "/".
    return MessageRow(kFailurePageText) + QLatin1String("<tr><form action=\"/\"><td colspan=")
        + QString::number(kPageColumns)
        + QLatin1String("><input type=submit value=\"Cancel\"><br><br></td></form></tr>");
}

}  // namespace

PhotoUploadResult RunPhotoUpload(const PhotoUploadRequest& upload)
{
    QString message;
    const qint64 size = ExtractUploadedFile(upload.request.PostStream.get(), upload.photoPath, message);
    if (size < 0) {
        // Nothing was written: the request is dispatched as if it carried no upload.
        return {};
    }
    QString detail;
    // Logging is inside the try, so a throwing logEvent also deletes the photo and gives the
    // failure page.
    try {
        upload.logEvent(receivedEvent(upload.photoPath, size));
        // GetLeaveCopy decides whether ResizePhoto first keeps the original beside the photo.
        ResizePhoto(upload.photoPath, GetLeaveCopy());
        upload.logEvent(resizedEvent(upload.photoPath));
        return {};
    } catch (const std::exception& error) {
        detail = QString::fromStdString(error.what());
    } catch (...) {
        detail = QStringLiteral("unknown error");
    }
    // A photo we cannot show is removed for good; a copy already kept stays.
    ShellDeleteFile(upload.photoPath, false, false, false);
    upload.logEvent(failedEvent(detail));
    return {true, failurePageBody()};
}
