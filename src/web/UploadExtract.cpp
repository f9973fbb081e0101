#include "web/UploadExtract.h"

#include <QFileInfo>
#include <QIODevice>

#include "web/FileReplace.h"

namespace {

constexpr QByteArrayView kDispositionMarker = "Content-Disposition:";
constexpr QByteArrayView kFileNameMarker = "filename=\"";
constexpr QByteArrayView kHeaderEnd = "\r\n\r\n";
constexpr char kQuote = '"';
constexpr char kHighestBlank = 32;
// The CR LF before the closing delimiter belongs to the delimiter, not to the content.
constexpr qsizetype kLineEndSize = 2;

const QString kNoBoundary = QStringLiteral("Failed to retrieve boundary string");
const QString kNoFileName = QStringLiteral("Failed to locate file name");
const QString kNoFileNameEnd = QStringLiteral("Failed to locate end of file name");
const QString kNoContentStart = QStringLiteral("Failed to locate content start");
const QString kNoContentEnd = QStringLiteral("Failed to locate end of content");
const QString kSaveFailed = QStringLiteral("Exception on saving ");

// A stream larger than this is not read whole: the part's header is looked for in its first
// bytes and the closing delimiter in pieces, so an upload costs memory for a piece, not its size.
constexpr qint64 kHeadWindowBytes = 64 * 1024;
constexpr qint64 kSearchPieceBytes = 256 * 1024;

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] <= kHighestBlank && text[first] >= 0) {
        ++first;
    }
    while (last > first && text[last - 1] <= kHighestBlank && text[last - 1] >= 0) {
        --last;
    }
    return text.sliced(first, last - first);
}

// An empty needle is never found, so an empty delimiter cannot match everywhere.
qsizetype find(QByteArrayView haystack, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty() || from > haystack.size()) {
        return -1;
    }
    return haystack.indexOf(needle, from);
}

qint64 fail(QString& message, const QString& text)
{
    message = text;
    return -1;
}

// Where the file's content starts, and the delimiter that ends it; -1 with the message when a
// marker before the content is missing. Offsets count from 0; each search starts one byte past
// the previous find.
qsizetype findContentStart(QByteArrayView body, QByteArrayView& delimiter, QString& message)
{
    const qsizetype disposition = find(body, kDispositionMarker, 0);
    if (disposition < 0) {
        return fail(message, kNoBoundary);
    }
    delimiter = trimmedBlanks(body.first(disposition));
    const qsizetype fileNameMarker = find(body, kFileNameMarker, disposition + 1);
    if (fileNameMarker < 0) {
        return fail(message, kNoFileName);
    }
    const qsizetype fileNameStart = fileNameMarker + kFileNameMarker.size();
    if (find(body, QByteArrayView(&kQuote, 1), fileNameStart + 1) < 0) {
        return fail(message, kNoFileNameEnd);
    }
    const qsizetype headerEnd = find(body, kHeaderEnd, fileNameStart + 1);
    if (headerEnd < 0) {
        return fail(message, kNoContentStart);
    }
    return headerEnd + kHeaderEnd.size();
}

// The first place at or after `from` where the needle starts in the stream, read in pieces.
qint64 findInStream(QIODevice& stream, QByteArrayView needle, qint64 from)
{
    if (needle.isEmpty() || from > stream.size() || !stream.seek(from)) {
        return -1;
    }
    QByteArray window;
    qint64 windowStart = from;
    for (;;) {
        const QByteArray piece = stream.read(kSearchPieceBytes);
        if (piece.isEmpty()) {
            return -1;
        }
        window.append(piece);
        const qsizetype at = window.indexOf(needle);
        if (at >= 0) {
            return windowStart + at;
        }
        // A needle that starts in this window and ends in the next.
        const qsizetype keep = qMin(window.size(), needle.size() - 1);
        windowStart += window.size() - keep;
        window = window.right(keep);
    }
}

qint64 writtenSize(const QString& filePath)
{
    return QFileInfo(filePath).size();
}

}  // namespace

qint64 ExtractUploadedFile(QByteArrayView body, const QString& filePath, QString& message)
{
    QByteArrayView delimiter;
    const qsizetype contentStart = findContentStart(body, delimiter, message);
    if (contentStart < 0) {
        return -1;
    }
    const qsizetype closing = find(body, delimiter, contentStart + 1);
    if (closing < 0) {
        return fail(message, kNoContentEnd);
    }
    const qsizetype contentSize = std::max<qsizetype>(closing - kLineEndSize - contentStart, 0);
    const QByteArrayView content = body.sliced(contentStart, contentSize);

    // Written whole or not at all: a failed write leaves an earlier photo in place.
    QString error;
    if (!WriteFileReplacing(filePath, content, error)) {
        return fail(message, kSaveFailed + QFileInfo(filePath).fileName());
    }
    return writtenSize(filePath);
}

qint64 ExtractUploadedFile(QIODevice* body, const QString& filePath, QString& message)
{
    if (!body) {
        return ExtractUploadedFile(QByteArrayView(), filePath, message);
    }
    if (body->isSequential() || body->size() <= kHeadWindowBytes) {
        if (!body->isSequential()) {
            body->seek(0);
        }
        const QByteArray bytes = body->readAll();
        return ExtractUploadedFile(QByteArrayView(bytes), filePath, message);
    }
    body->seek(0);
    const QByteArray head = body->read(kHeadWindowBytes);
    QByteArrayView delimiter;
    QString headMessage;
    const qsizetype contentStart = findContentStart(head, delimiter, headMessage);
    if (contentStart < 0) {
        // A marker beyond the first bytes, or none at all: the whole body decides.
        body->seek(0);
        const QByteArray bytes = body->readAll();
        return ExtractUploadedFile(QByteArrayView(bytes), filePath, message);
    }
    const qint64 closing = findInStream(*body, delimiter, contentStart + 1);
    if (closing < 0) {
        return fail(message, kNoContentEnd);
    }
    const qint64 contentSize = std::max<qint64>(closing - kLineEndSize - contentStart, 0);
    QString error;
    if (!body->seek(contentStart) || !WriteFileReplacing(filePath, *body, contentSize, error)) {
        return fail(message, kSaveFailed + QFileInfo(filePath).fileName());
    }
    return writtenSize(filePath);
}
