/*
 * Tests ExtractUploadedFile, which finds the file part in a multipart body, writes its content to
 * a path and returns the number of bytes written, or returns -1 and sets a message. The delimiter
 * is whatever the body's first non-blank line holds, so the bodies start with kDelimiter, and a
 * preamble or a missing first line changes what is searched for. The QByteArrayView overload and
 * the QIODevice* overload are both exercised. The stream overload must read from position zero,
 * and for large bodies it must give the same size, message and file as the whole-body overload.
 */
#include "web/UploadExtract.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"

namespace {

// Used in the body exactly as written, without the "--" that an HTTP boundary header would add.
const QByteArray kDelimiter = "-----------------------------7d91a2";

// The file name holds a backslash-quote pair before its closing quote, and extraction still
// succeeds. The content is followed by a line end and the closing delimiter with "--".
QByteArray filePart(const QByteArray& content, const QByteArray& delimiter = kDelimiter)
{
    return delimiter + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"C:\\My \\\"x.jpg\"\r\n"
           "Content-Type: image/jpeg\r\n\r\n"
        + content + "\r\n" + delimiter + "--\r\n";
}

struct ExtractCase {
    const char* name;
    QByteArray body;
    qint64 size;         // -1: refused
    QString message;     // on refusal
    QByteArray content;  // when written
};

}  // namespace

TEST(ExtractUploadedFile, WritesTheFilePartOrRefusesWithItsMessage)
{
    // The explicit length is needed because the bytes hold a zero. Their line ends, "--" and a
    // leading piece of the delimiter must not end the content early.
    const QByteArray binary("\xff\xd8\0\r\n--\r\n-----------------------------7d91\xff\xd9", 42);
    // Each refusal names the first step that failed: no disposition after the delimiter line, no
    // filename=, no closing quote, no blank line before the content, or no line end plus delimiter
    // after it. An empty body already fails at the first step. The cut case drops
    // kDelimiter.size() + 4 bytes, which is the closing delimiter, "--" and the line end.
    const ExtractCase cases[] = {
        {"file part", filePart("JPEGDATA"), 8, {}, "JPEGDATA"},
        {"bytes resembling delimiters stay", filePart(binary), binary.size(), {}, binary},
        {"empty content", filePart(""), 0, {}, ""},
        {"fields before the file part are skipped",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n" + filePart("PIC"),
         3,
         {},
         "PIC"},
        {"leading blank lines are not part of the delimiter", "\r\n \t" + filePart("PIC"), 3, {}, "PIC"},
        {"no disposition",
         kDelimiter + "\r\nContent-Type: image/jpeg\r\n\r\nPIC\r\n" + kDelimiter,
         -1,
         "Failed to retrieve boundary string",
         {}},
        {"no file name",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nPIC\r\n" + kDelimiter,
         -1,
         "Failed to locate file name",
         {}},
        {"file name never closed",
         kDelimiter + "\r\nContent-Disposition: form-data; filename=\"a.jpg\r\n\r\nPIC",
         -1,
         "Failed to locate end of file name",
         {}},
        {"no content start",
         kDelimiter + "\r\nContent-Disposition: form-data; filename=\"a.jpg\"\r\nPIC\r\n" + kDelimiter,
         -1,
         "Failed to locate content start",
         {}},
        {"no closing delimiter",
         filePart("PIC").chopped(kDelimiter.size() + 4),
         -1,
         "Failed to locate end of content",
         {}},
        {"a preamble becomes part of the delimiter",
         "preamble\r\n" + filePart("PIC"),
         -1,
         "Failed to locate end of content",
         {}},
        {"nothing before the disposition",
         filePart("PIC").mid(kDelimiter.size() + 2),
         -1,
         "Failed to locate end of content",
         {}},
        {"empty body", {}, -1, "Failed to retrieve boundary string", {}},
    };
    // Each case gets a fresh folder, so a refusal must leave no file at the path.
    for (const ExtractCase& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Smith John.jpg"));
        QString message;
        EXPECT_EQ(ExtractUploadedFile(QByteArrayView(c.body), path, message), c.size) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(QFile::exists(path), c.size >= 0) << c.name;
        EXPECT_EQ(readFile(path), c.content) << c.name;
    }
}

// The stream is left at its end beforehand, and an earlier, longer file sits at the path; the
// result must be exactly the new content. A null device is refused with the first message.
TEST(ExtractUploadedFile, ReadsTheStreamFromItsStartAndReplacesAnEarlierPhoto)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Smith John.jpg"));
    writeFile(path, "an earlier, longer photo");

    QByteArray body = filePart("NEW");
    QBuffer stream(&body);
    stream.open(QIODevice::ReadOnly);
    stream.seek(body.size());
    QString message;
    EXPECT_EQ(ExtractUploadedFile(&stream, path, message), 3);
    EXPECT_EQ(readFile(path), "NEW");

    EXPECT_EQ(ExtractUploadedFile(static_cast<QIODevice*>(nullptr), path, message), -1);
    EXPECT_EQ(message, QStringLiteral("Failed to retrieve boundary string"));
}

// The missing subfolder makes the write fail; the message names only the file, not its folder.
TEST(ExtractUploadedFile, ReportsAFileThatCannotBeSavedByItsName)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("missing/Smith John.jpg"));
    QString message;
    EXPECT_EQ(ExtractUploadedFile(QByteArrayView(filePart("PIC")), path, message), -1);
    EXPECT_EQ(message, QStringLiteral("Exception on saving Smith John.jpg"));
    EXPECT_FALSE(QFile::exists(path));
}

// A large body stream is searched in pieces instead of read whole; whatever the markers' places,
// it gives what the whole body gives.
TEST(ExtractUploadedFile, LargeStreamGivesWhatTheWholeBodyGives)
{
    // The byte pattern changes with position, so a piece read from the wrong offset would not
    // match the expected file.
    QByteArray content(600 * 1024, '\0');
    for (qsizetype i = 0; i < content.size(); ++i) {
        content[i] = char(i * 7 + i / 251);
    }
    // The search starts one byte into the content and reads 256 KiB pieces: here the closing
    // delimiter starts 5 bytes before the first piece ends (after the 2 bytes of its line end).
    const qsizetype straddlingSize = 1 + 256 * 1024 - 5 - 2;
    const QByteArray straddling = filePart(content.first(straddlingSize));
    const QByteArray blanks(100 * 1024, ' ');
    // The cases cover a partial delimiter with no line end before it, which stays content (1020
    // bytes added), 100 KiB of leading blanks, and a file name found only after a long field.
    const struct {
        const char* name;
        QByteArray body;
        qint64 size;  // -1: refused
    } cases[] = {
        {"file part of 600 KiB", filePart(content), content.size()},
        {"closing delimiter across two pieces", straddling, straddlingSize},
        {"delimiter's start inside the content", filePart(content + kDelimiter.first(20) + content.first(1000)),
         content.size() + 1020},
        {"no closing delimiter", filePart(content).chopped(kDelimiter.size() + 4), -1},
        {"disposition beyond the first bytes", blanks + filePart(content), content.size()},
        {"file name beyond the first bytes",
         kDelimiter + "\r\nContent-Disposition: form-data; name=\"" + blanks + "\"\r\n\r\n" + filePart(content),
         content.size()},
        {"no file name at all", kDelimiter + "\r\nContent-Disposition: form-data\r\n\r\n" + content, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString wholePath = folder.filePath(QStringLiteral("whole.jpg"));
        const QString streamPath = folder.filePath(QStringLiteral("stream.jpg"));
        QString wholeMessage;
        const qint64 wholeSize = ExtractUploadedFile(QByteArrayView(c.body), wholePath, wholeMessage);
        EXPECT_EQ(wholeSize, c.size);

        QByteArray body = c.body;
        QBuffer stream(&body);
        stream.open(QIODevice::ReadOnly);
        QString streamMessage;
        // This stream starts at position zero and must match whatever the whole-body call gave,
        // refusal included.
        EXPECT_EQ(ExtractUploadedFile(&stream, streamPath, streamMessage), wholeSize);
        EXPECT_EQ(streamMessage, wholeMessage);
        EXPECT_EQ(readFile(streamPath), readFile(wholePath));
    }
}
