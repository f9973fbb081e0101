#pragma once

#include <functional>

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

// The small pieces of request text every part of the server reads the same way: header lines,
// header names, hex digits and percent escapes.

// Where the byte first comes at or after `from`, or last comes, or -1: the C library's plain
// search, cheaper than the general one for the few bytes looked for in every request line.
qsizetype FindByte(QByteArrayView text, char c, qsizetype from = 0);
qsizetype FindLastByte(QByteArrayView text, char c);

// `text` without the bytes `isBlank` picks at either end; inline, as it runs for every piece of
// every header line.
template <typename IsBlank>
QByteArrayView TrimmedBytes(QByteArrayView text, IsBlank isBlank)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// A header line split at its first ":", name and value without surrounding blanks. A line
// without ":" is all name, with an empty value.
template <typename View>
struct HttpHeaderField {
    View name;
    View value;
};
HttpHeaderField<QByteArrayView> SplitHeaderLine(QByteArrayView line);
HttpHeaderField<QStringView> SplitHeaderLine(QStringView line);

// Header names compare without regard to ASCII case. For Latin-1 text against an ASCII name
// this is the same as a full case fold, since no Latin-1 letter beyond ASCII folds onto one.
bool SameHeaderName(QByteArrayView name, QByteArrayView asciiName);
bool SameHeaderName(QStringView name, QStringView asciiName);

// The value of the first of the lines with the name; empty when there is none.
QString HeaderValue(const QStringList& lines, QStringView name);

// The value of hex digits, all of them; false for no digits or any other character. The
// caller bounds the count, so the value cannot overflow.
bool ParseHexDigits(QByteArrayView digits, qint64& value);

// "%XX" escapes to bytes; a "%" without two hex digits after it is dropped.
QByteArray PercentDecode(QByteArrayView text);

// A form piece: as PercentDecode, and "+" is a blank; each run of "%uXXXX" UTF-16 units goes to
// appendUnits whole, so a surrogate pair stays together.
using HttpUnitAppender = std::function<void(QByteArray& bytes, const QString& units)>;
QByteArray PercentDecodeFormPiece(QByteArrayView piece, const HttpUnitAppender& appendUnits);
