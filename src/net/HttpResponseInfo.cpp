/*
 * Fills the response record a handler works on: gives it a body buffer, from the server's pool
 * when one is set, and turns a file path into a 404, 304, 403 or 200 answer. SmartServeFile clears
 * the text and byte bodies, then either reads a small file whole into fileBody_ or keeps a large
 * one open in fileStream_, and appends Content-Disposition and Last-Modified lines to
 * CustomHeaders. DiscardFile undoes that state.
 */
#include "net/HttpResponseInfo.h"

#include <QFile>
#include <QFileInfo>

#include "net/HttpBufferPool.h"
#include "net/HttpContext.h"
#include "net/HttpDate.h"
#include "net/HttpRequestInfo.h"
#include "net/MediaTypes.h"

namespace {

// Files up to this size are read whole on the handler thread; larger ones are sent in pieces.
constexpr qint64 WholeFileBytes = 1024 * 1024;
// "If-Modified-Since" this close to the file's time counts as the same time.
constexpr qint64 SameTimeToleranceMs = 2000;

QString dispositionFileName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    // Without CR and LF, a file name cannot end the Content-Disposition line early and start a
    // header of its own.
    name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return name;
}

}  // namespace

TIdHTTPResponseInfo::TIdHTTPResponseInfo() = default;
TIdHTTPResponseInfo::~TIdHTTPResponseInfo() = default;

QByteArray TIdHTTPResponseInfo::ContentBuffer(qsizetype bytes)
{
    if (bufferPool_) {
        return bufferPool_->take(bytes);
    }
    QByteArray buffer;
    buffer.reserve(bytes);
    return buffer;
}

void TIdHTTPResponseInfo::DiscardFile()
{
    servesFile_ = false;
    fileBody_.clear();
    fileStream_.reset();
    fileSize_ = 0;
    // This clears every custom header, including ones the handler added itself, not only the two
    // that SmartServeFile appended.
    CustomHeaders.clear();
}

qint64 TIdHTTPResponseInfo::SmartServeFile(TIdContext& AContext, const TIdHTTPRequestInfo& ARequestInfo,
                                           const QString& FileName)
{
    Q_UNUSED(AContext);
    ContentText.clear();
    ContentBytes = QByteArray();
    const QFileInfo info(FileName);
    // On this and the other early returns, servesFile_ keeps its earlier value, and the body is
    // empty because it was cleared above.
    if (!info.isFile()) {
        ResponseNo = 404;
        ResponseText = QStringLiteral("Not Found");
        return 0;
    }
    const QDateTime modified = info.lastModified().toUTC();
    const QDateTime since = ParseHttpDate(ARequestInfo.Header(u"If-Modified-Since"));
    // qAbs accepts either direction: a date 1.5 s after the file's time still gives 304, while one
    // 3 s before it gives 200.
    if (since.isValid() && qAbs(since.msecsTo(modified)) <= SameTimeToleranceMs) {
        ResponseNo = 304;
        ResponseText = QStringLiteral("Not Modified");
        return 0;
    }

    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::ReadOnly)) {
        ResponseNo = 403;
        ResponseText = QStringLiteral("Forbidden");
        return 0;
    }
    // A file of exactly 1048576 bytes is read whole; one byte more and it stays open, to be
    // streamed.
    if (file->size() <= WholeFileBytes) {
        fileBody_ = file->readAll();
        fileSize_ = fileBody_.size();
    } else {
        fileSize_ = file->size();
        fileStream_ = std::move(file);
    }
    servesFile_ = true;
    ResponseNo = 200;
    ResponseText = QStringLiteral("OK");
    ContentType = MediaTypeForFile(FileName);
    CharSet.clear();
    CustomHeaders.append(
        QStringLiteral("Content-Disposition: attachment; filename=\"%1\";").arg(dispositionFileName(FileName)));
    CustomHeaders.append(QStringLiteral("Last-Modified: ") + FormatHttpDate(modified));
    return fileSize_;
}
