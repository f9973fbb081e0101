/*
 * Checks, row by row, the HTTP token helpers: splitting a header line and comparing header names,
 * with both done the same way for byte views and Latin-1 text, parsing hexadecimal digit strings
 * into qint64, and percent-decoding paths and form pieces. Each row runs under SCOPED_TRACE, so a
 * failure names its input. Every case also states its expected failure result, such as an empty
 * value or false.
 */
#include "net/HttpTokens.h"

#include <gtest/gtest.h>

namespace {

// Each row read both as bytes (as the reader sees a line) and as Latin-1 text (as the record holds it).
TEST(HttpTokens, HeaderLinesSplitAndNamesMatchTheSameAsBytesAndText)
{
    const struct {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"Host: intranet:81", "Host", "intranet:81"},
        {"  Content-Type :\ttext/plain ; charset=x ", "Content-Type", "text/plain ; charset=x"},
        {"Referer:", "Referer", ""},
        {"NoColon", "NoColon", ""},
        {":value", "", "value"},
        {"X\xE4: \xFF", "X\xE4", "\xFF"},
    };
    // Spaces and tabs around the name and the value are trimmed but inner spaces stay. A line
    // without a colon is all name with an empty value, and a leading colon gives an empty name.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.line);
        const HttpHeaderField<QByteArrayView> bytes = SplitHeaderLine(QByteArrayView(row.line));
        EXPECT_EQ(bytes.name, QByteArrayView(row.name));
        EXPECT_EQ(bytes.value, QByteArrayView(row.value));
        // fromLatin1 maps each byte to the code point of the same value, so the non-ASCII row
        // checks the same characters in both forms.
        const QString line = QString::fromLatin1(row.line);
        const HttpHeaderField<QStringView> text = SplitHeaderLine(QStringView(line));
        EXPECT_EQ(text.name.toString(), QString::fromLatin1(row.name));
        EXPECT_EQ(text.value.toString(), QString::fromLatin1(row.value));
    }

    const struct {
        const char* name;
        const char* wanted;
        bool same;
    } names[] = {
        {"content-LENGTH", "Content-Length", true},
        {"Content-Lengthx", "Content-Length", false},
        {"Hos", "Host", false},
        {"\xC8ost", "\xE8ost", false},  // only ASCII letters fold
        {"", "", true},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SameHeaderName(QByteArrayView(row.name), QByteArrayView(row.wanted)), row.same);
        EXPECT_EQ(SameHeaderName(QString::fromLatin1(row.name), QString::fromLatin1(row.wanted)), row.same);
    }

    const QStringList lines = {"Accept: */*", "cookie: a=1", "Cookie: b=2", "Broken"};
    // HeaderValue matches case-insensitively and takes the first match, so "cookie: a=1" wins over
    // the later "Cookie: b=2". A line without a colon yields an empty value.
    EXPECT_EQ(HeaderValue(lines, u"COOKIE"), QStringLiteral("a=1"));
    EXPECT_EQ(HeaderValue(lines, u"Broken"), QString());
    EXPECT_EQ(HeaderValue(lines, u"Missing"), QString());
}

TEST(HttpTokens, HexDigits)
{
    // The largest qint64 is accepted. Empty input, a non-hex letter, a trailing space and a sign
    // are all refused.
    const struct {
        const char* digits;
        bool ok;
        qint64 value;
    } cases[] = {
        {"0", true, 0}, {"1f", true, 31}, {"FfFf", true, 0xFFFF}, {"7fffffffffffffff", true, 0x7FFFFFFFFFFFFFFF},
        {"", false, 0}, {"g", false, 0},  {"1 ", false, 0},       {"-1", false, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.digits);
        // value is checked only on success, so what a failed parse leaves in it is not part of the
        // contract tested here.
        qint64 value = -1;
        EXPECT_EQ(ParseHexDigits(row.digits, value), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
        }
    }
}

// The path and the form piece share the decoder; "+" and "%u" mean something only in a form.
TEST(HttpTokens, PercentDecodingOfPathsAndFormPieces)
{
    // A stray or short escape ("100%", "%2", "%ZZ%") loses only its percent sign, and "%%41" still
    // decodes the second escape. "%u" with four hex digits goes to the appender only in a form; a
    // path just drops the percent.
    const struct {
        const char* text;
        QByteArray path;
        QByteArray form;
    } cases[] = {
        {"a%20b", "a b", "a b"},
        {"a+b%2B", "a+b+", "a b+"},
        {"%e4%C3%a4", "\xE4\xC3\xA4", "\xE4\xC3\xA4"},
        {"100%", "100", "100"},
        {"%2", "2", "2"},
        {"%ZZ%", "ZZ", "ZZ"},
        {"%u00E4%U20ac!", "u00E4U20ac!", "[00E4|20AC]!"},
        {"%uD83D%uDE00%u12", "uD83DuDE00u12", "[D83D|DE00]u12"},
        {"%%41", "A", "A"},
    };
    // Shows each run of units the decoder hands over, so a split run would show.
    const HttpUnitAppender runs = [](QByteArray& bytes, const QString& units) {
        // Each unit prints as four upper-case hex digits, and each call prints one bracketed
        // group, so "[D83D|DE00]" shows both halves of the pair arrived in one run.
        QStringList codes;
        for (const QChar unit : units) {
            codes.append(QString::number(unit.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
        bytes += '[' + codes.join(QLatin1Char('|')).toUtf8() + ']';
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PercentDecode(row.text), row.path);
        EXPECT_EQ(PercentDecodeFormPiece(row.text, runs), row.form);
    }
}

}  // namespace
