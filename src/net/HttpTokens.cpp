/*
 * Reads request text at the byte level: byte searches through the C library, header lines split
 * and header names matched without ASCII case for both byte and UTF-16 views, hex digits, and
 * percent escapes. PercentDecode and PercentDecodeFormPiece share one decoder that differs only in
 * whether an appender is given. With one, "+" becomes a blank and "%u" runs go to the appender;
 * without one, both stay as they are. A "%" that starts neither escape is dropped, and the bytes
 * after it are kept as plain text.
 */
#include "net/HttpTokens.h"

#include <cstring>

namespace {

constexpr int kEscapeDigits = 2;
constexpr int kUnitDigits = 4;

bool isAsciiBlank(char c)
{
    // Space, and the control bytes from tab through carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char16_t codeOf(char c)
{
    return uchar(c);
}

char16_t codeOf(QChar c)
{
    return c.unicode();
}

template <typename View>
bool sameAsciiFolded(View name, View asciiName)
{
    if (name.size() != asciiName.size()) {
        return false;
    }
    // Only A to Z fold, so any other character matches only itself.
    const auto lower = [](char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c; };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (lower(codeOf(name[i])) != lower(codeOf(asciiName[i]))) {
            return false;
        }
    }
    return true;
}

// Value of `count` hex digits at `at`, or -1 when they are not all there.
int hexAt(QByteArrayView text, qsizetype at, int count)
{
    qint64 value = 0;
    // A run that passes the end gives -1 before any slicing; two or four digits always fit an int.
    return at + count <= text.size() && ParseHexDigits(text.sliced(at, count), value) ? int(value) : -1;
}

bool startsUnit(QByteArrayView text, qsizetype at)
{
    // "%u00e9" starts a unit; "%u00" at the end of the text does not.
    return at + 1 < text.size() && text[at] == '%' && (text[at + 1] == 'u' || text[at + 1] == 'U')
        && hexAt(text, at + 2, kUnitDigits) >= 0;
}

QByteArray decode(QByteArrayView text, const HttpUnitAppender* appendUnits)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && appendUnits) {
            bytes.append(' ');
        } else if (c != '%') {
            bytes.append(c);
        } else if (const int value = hexAt(text, i + 1, kEscapeDigits); value >= 0) {
            bytes.append(char(value));
            i += kEscapeDigits;
        } else if (appendUnits && startsUnit(text, i)) {
            QString run;
            // Consecutive units are gathered into one string, so "%uD83D%uDE00" reaches the
            // appender in a single call.
            while (startsUnit(text, i)) {
                run.append(QChar(char16_t(hexAt(text, i + 2, kUnitDigits))));
                i += 2 + kUnitDigits;
            }
            (*appendUnits)(bytes, run);
            // The inner loop stops one past the run, and the decrement undoes the for loop's step.
            --i;
        }
    }
    return bytes;
}

}  // namespace

qsizetype FindByte(QByteArrayView text, char c, qsizetype from)
{
    // A start at or past the end finds nothing, so memchr never gets a negative length.
    if (from >= text.size()) {
        return -1;
    }
    const void* at = std::memchr(text.data() + from, c, size_t(text.size() - from));
    return at == nullptr ? -1 : static_cast<const char*>(at) - text.data();
}

qsizetype FindLastByte(QByteArrayView text, char c)
{
    const void* at = text.isEmpty() ? nullptr : ::memrchr(text.data(), c, size_t(text.size()));
    return at == nullptr ? -1 : static_cast<const char*>(at) - text.data();
}

// Every line of every head goes through here, so without a call of the general search per piece.
HttpHeaderField<QByteArrayView> SplitHeaderLine(QByteArrayView line)
{
    const qsizetype colon = FindByte(line, ':');
    if (colon < 0) {
        // Without a colon the whole line is the name and the value is a null view.
        return {TrimmedBytes(line, isAsciiBlank), QByteArrayView()};
    }
    return {TrimmedBytes(line.first(colon), isAsciiBlank), TrimmedBytes(line.sliced(colon + 1), isAsciiBlank)};
}

HttpHeaderField<QStringView> SplitHeaderLine(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0) {
        return {line.trimmed(), QStringView()};
    }
    return {line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()};
}

bool SameHeaderName(QByteArrayView name, QByteArrayView asciiName)
{
    return sameAsciiFolded(name, asciiName);
}

bool SameHeaderName(QStringView name, QStringView asciiName)
{
    return sameAsciiFolded(name, asciiName);
}

QString HeaderValue(const QStringList& lines, QStringView name)
{
    for (const QString& line : lines) {
        const HttpHeaderField<QStringView> field = SplitHeaderLine(QStringView(line));
        if (SameHeaderName(field.name, name)) {
            return field.value.toString();
        }
    }
    return QString();
}

bool ParseHexDigits(QByteArrayView digits, qint64& value)
{
    if (digits.isEmpty()) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        // No bound here: the caller keeps the digits few enough for value * 16 to stay within
        // qint64.
        value = value * 16 + digit;
    }
    return true;
}

QByteArray PercentDecode(QByteArrayView text)
{
    return decode(text, nullptr);
}

QByteArray PercentDecodeFormPiece(QByteArrayView piece, const HttpUnitAppender& appendUnits)
{
    return decode(piece, &appendUnits);
}
