/*
 * Turns file content into Windows-1252 bytes and splits them into lines. Content starting with a
 * UTF-8 or UTF-16 byte order mark is decoded and then converted to Windows-1252; any other content
 * is kept as it is. Each line view points into ftext, so the views stay valid only while this
 * object lives.
 */
#include "workbook/FileLines.h"

#include <QString>

#include "util/Windows1252.h"

namespace {

QByteArray singleByteText(const QByteArray& content)
{
    if (content.startsWith("\xEF\xBB\xBF")) {
        return toWindows1252(QString::fromUtf8(content.constData() + 3, content.size() - 3));
    }
    const bool littleEndian = content.startsWith("\xFF\xFE");
    const bool bigEndian = content.startsWith("\xFE\xFF");
    if (littleEndian || bigEndian) {
        QString text;
        text.reserve((content.size() - 2) / 2);
        // With an odd byte count, the last byte is dropped.
        for (qsizetype i = 2; i + 1 < content.size(); i += 2) {
            const auto first = uchar(content[i]);
            const auto second = uchar(content[i + 1]);
            text.append(QChar(littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second)));
        }
        return toWindows1252(text);
    }
    return content;
}

}  // namespace

FileLines::FileLines(const QByteArray& content) : ftext(singleByteText(content))
{
    const char* data = ftext.constData();
    const qsizetype size = ftext.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        flines.append(QByteArrayView(data + start, i - start));
        // CR LF counts as one break, while "a\r\rb" gives "a", an empty line and "b".
        i += (c == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    // A last line without a terminator is kept, but a terminator at the very end adds no empty
    // line.
    if (start < size) {
        flines.append(QByteArrayView(data + start, size - start));
    }
}
