/*
 * Tests the string helpers: search with an offset, Nordic case folding, small path edits, zero
 * padding, HTML entity decoding, wildcard matching, Base64 without padding, byte scrambling and
 * size text. The wildcard matcher is checked against a step-by-step reference procedure, over
 * every pair of short strings from a four-symbol alphabet and over random pairs drawn from a fixed
 * seed. Tests whose output depends on the decimal separator install it with ScopedLocaleFormats.
 */
#include "util/TextUtils.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "util/LocaleFormats.h"

namespace {

const LocaleFormats kPointLocale{QStringLiteral("d MMM yyyy"), QStringLiteral("HH:mm:ss"), u'.'};

}  // namespace

TEST(TextUtils, FindTextFromSearchesFromTheOffset)
{
    struct Case {
        const char* sub;
        const char* s;
        bool ignoreCase;
        int offset;
        int expected;
    };
    // Positions are 1-based, with 0 meaning no hit; the search starts at the offset and includes
    // it (offset 3 finds 3), and offsets of 0 or less act as 1. From offset 7 only one character
    // is left, so "ab" gives 0, while "b" is found at 7; offset 8 is past the end. An empty sub
    // gives 0.
    const Case cases[] = {
        {"ab", "xxabxab", false, 4, 6},       {"ab", "xxabxab", false, 1, 3},  {"ab", "xxabxab", false, 3, 3},
        {"ab", "xxabxab", false, 0, 3},       {"ab", "xxabxab", false, -5, 3}, {"ab", "xxabxab", false, 7, 0},
        {"b", "xxabxab", false, 7, 7},        {"ab", "xxabxab", false, 8, 0},  {"AB", "xxabxab", false, 1, 0},
        {"AB", "xxabxab", true, 4, 6},        {"", "xxabxab", false, 1, 0},    {"a", "", false, 1, 0},
        {"xxabxabx", "xxabxab", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2 from %3").arg(c.sub, c.s).arg(c.offset).toStdString());
        EXPECT_EQ(FindTextFrom(QString::fromLatin1(c.sub), QString::fromLatin1(c.s), c.ignoreCase, c.offset),
                  c.expected);
    }
    // The first Ö at position 2 is followed by D, so the hit is the Ö at 11. É is not folded, so
    // "ém" does not match "ÉMILE".
    EXPECT_EQ(FindTextFrom(QStringLiteral(u"öb"), QStringLiteral(u"SÖDERBERG ÖBERG"), true, 1), 11);
    EXPECT_EQ(FindTextFrom(QStringLiteral(u"ém"), QStringLiteral(u"ÉMILE"), true, 1), 0);
}

TEST(TextUtils, FindLastTextFindsTheLastOverlappingHit)
{
    // Hits may overlap: "aa" in "aaa" ends at the hit starting at 2. An empty sub gives 0.
    EXPECT_EQ(FindLastText(QStringLiteral("aa"), QStringLiteral("aaa"), false), 2);
    EXPECT_EQ(FindLastText(QStringLiteral("ab"), QStringLiteral("xxabxab"), false), 6);
    EXPECT_EQ(FindLastText(QStringLiteral("AB"), QStringLiteral("xxabxabx"), true), 6);
    EXPECT_EQ(FindLastText(QStringLiteral("AB"), QStringLiteral("xxabxab"), false), 0);
    EXPECT_EQ(FindLastText(QString(), QStringLiteral("abc"), false), 0);
    EXPECT_EQ(FindLastText(QStringLiteral("c"), QStringLiteral("abc"), false), 3);
}

TEST(TextUtils, NordicCaseFoldingTouchesOnlyAsciiAndFourLetters)
{
    // Only ASCII letters and Å, Ä, Ö, Ü change case; É, Æ and Ø stay as they are in both
    // directions.
    EXPECT_EQ(LowerCaseNordic(QStringLiteral(u"ÅSA ÖBERG")), QStringLiteral(u"åsa öberg"));
    EXPECT_EQ(LowerCaseNordic(QStringLiteral(u"ÉMILE ÆØ ÄÜ")), QStringLiteral(u"Émile ÆØ äü"));
    EXPECT_EQ(UpperCaseNordic(QStringLiteral(u"åsa öberg émile æø äü")), QStringLiteral(u"ÅSA ÖBERG éMILE æø ÄÜ"));
    // SameTextOpt with true uses the same folding, so Å equals å while É differs from é.
    EXPECT_TRUE(SameTextOpt(QStringLiteral(u"Åsa"), QStringLiteral(u"åSA"), true));
    EXPECT_FALSE(SameTextOpt(QStringLiteral(u"Åsa"), QStringLiteral(u"åSA"), false));
    EXPECT_FALSE(SameTextOpt(QStringLiteral(u"Émile"), QStringLiteral(u"émile"), true));
    EXPECT_TRUE(SameTextOpt(QString(), QString(), false));
}

TEST(TextUtils, SmallTextEdits)
{
    QString s = QStringLiteral("a.b.c");
    ReplaceChar(s, u'.', u'/');
    EXPECT_EQ(s, QStringLiteral("a/b/c"));
    // An empty string stays empty, and otherwise exactly one '/' ends the result.
    EXPECT_EQ(WithTrailingBackslash(QString()), QString());
    EXPECT_EQ(WithTrailingBackslash(QStringLiteral("data")), QStringLiteral("data/"));
    EXPECT_EQ(WithTrailingBackslash(QStringLiteral("data/")), QStringLiteral("data/"));
    // All trailing slashes are stripped, except that a lone root stays "/".
    EXPECT_EQ(WithoutTrailingSlash(QStringLiteral("data//")), QStringLiteral("data"));
    EXPECT_EQ(WithoutTrailingSlash(QStringLiteral("data")), QStringLiteral("data"));
    EXPECT_EQ(WithoutTrailingSlash(QStringLiteral("//")), QStringLiteral("/"));
}

TEST(TextUtils, IntToTextPaddedPutsTheSignBeforeTheZeros)
{
    struct Case {
        int digits;
        qint64 value;
        const char* expected;
    };
    // The zeros go after the sign, and the width counts digits only: -5 at 3 digits is "-005".
    // Widths of 0 or less give no padding, and longer numbers are never cut. The qint64 minimum
    // has 19 digits, so a width of 20 adds one zero.
    const Case cases[] = {
        {3, 7, "007"},
        {3, -5, "-005"},
        {3, 1234, "1234"},
        {0, -42, "-42"},
        {-3, 7, "7"},
        {1, 0, "0"},
        {20, std::numeric_limits<qint64>::min(), "-09223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(IntToTextPadded(c.digits, c.value), QString::fromLatin1(c.expected));
    }
}

TEST(TextUtils, DecodeHtmlEntities)
{
    struct Case {
        const char* name;
        QString input;
        QString expected;
    };
    // Numeric references may be decimal or hex (x, X, $ or 0x), and only a fixed set of names is
    // known; names are case-sensitive and need their ';'. A numeric reference without ';' runs to
    // the end of the text and drops whatever follows ("&#67 rest" gives "C"). Only the leading
    // number counts, and the rest up to ';' is dropped. Blanks and '+' may come first. The value
    // keeps its low 16 bits, so 65601 = 65536 + 65 gives 'A'. A NUL produced by "&#;" is kept, but
    // a NUL already in the input ends decoding.
    const Case cases[] = {
        {"decimal", QStringLiteral("Caf&#233;"), QStringLiteral(u"Café")},
        {"hex after x", QStringLiteral("&#x41;"), QStringLiteral("A")},
        {"hex after X, $ and 0x", QStringLiteral("&#X42;&#$43;&#0x44;"), QStringLiteral("BCD")},
        {"amp", QStringLiteral("S&amp;P"), QStringLiteral("S&P")},
        {"ouml", QStringLiteral("M&ouml;ller"), QStringLiteral(u"Möller")},
        {"all names", QStringLiteral("&lt;&gt;&quot;&auml;&Auml;&Ouml;"), QStringLiteral(u"<>\"äÄÖ")},
        {"nbsp is a plain blank", QStringLiteral("a&nbsp;b"), QStringLiteral("a b")},
        {"last reference runs to the end", QStringLiteral("&#65;&#66"), QStringLiteral("AB")},
        {"unclosed reference ends decoding", QStringLiteral("&#67 rest"), QStringLiteral("C")},
        {"names are case-sensitive", QStringLiteral("&AMP;"), QStringLiteral("&AMP;")},
        {"name needs its semicolon", QStringLiteral("&amp"), QStringLiteral("&amp")},
        {"lone ampersand at the end", QStringLiteral("a&"), QStringLiteral("a&")},
        {"unknown name stays", QStringLiteral("&copy; x"), QStringLiteral("&copy; x")},
        {"leading numeric part", QStringLiteral("&#65abc;z"), QStringLiteral("Az")},
        {"blanks and sign", QStringLiteral("&# +66;"), QStringLiteral("B")},
        {"low 16 bits", QStringLiteral("&#65601;"), QStringLiteral("A")},
        {"no number gives code 0", QStringLiteral("&#;x"), QString(QChar(u'\0')) + u'x'},
        {"stops at code 0", QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("&amp;c"), QStringLiteral("ab")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeHtmlEntities(c.input), c.expected);
    }
}

TEST(TextUtils, MatchWildcardsExamples)
{
    struct Case {
        const char* pattern;
        QString text;
        bool expected;
    };
    // The whole text must match, and case is ignored. '*' and '?' count as wildcards in the text
    // as well as in the pattern, so "abc" matches "a*". An empty pattern matches only text made of
    // stars, and '?' takes one character, including a surrogate pair such as the emoji.
    const Case cases[] = {
        {"smith*", QStringLiteral("Smith John"), true},
        {"smith", QStringLiteral("Smith John"), false},
        {"*john", QStringLiteral("Smith John"), true},
        {"s?ith john", QStringLiteral("Smith John"), true},
        {"*", QString(), true},
        {"*", QStringLiteral("anything"), true},
        {"", QString(), true},
        {"", QStringLiteral("**"), true},
        {"", QStringLiteral("a"), false},
        {"*a", QString(), false},
        {"a?c", QStringLiteral("abc"), true},
        {"abc", QStringLiteral("a*"), true},
        {"abc", QStringLiteral("a?c"), true},
        {"abc", QStringLiteral("abcd"), false},
        {"abcd", QStringLiteral("abc"), false},
        {"abc*", QStringLiteral("abc"), true},
        {"a*b*c", QStringLiteral("aXXbYYc"), true},
        {"a*b*c", QStringLiteral("aXXcYYb"), false},
        {"?", QStringLiteral(u"\u0416"), true},
        {"x?y", QStringLiteral(u"x\U0001F600y"), true},
        {"a", QStringLiteral(u"\u0416"), true},  // not in the code page: it becomes "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("'%1' against '%2'").arg(QString::fromLatin1(c.pattern), c.text).toStdString());
        EXPECT_EQ(MatchWildcards(QString::fromLatin1(c.pattern), c.text, true), c.expected);
    }
    // Case folding follows the Nordic rules, so Ö folds but É does not; with false, case matters.
    EXPECT_TRUE(MatchWildcards(QStringLiteral(u"ÖBERG"), QStringLiteral(u"öberg"), true));
    EXPECT_FALSE(MatchWildcards(QStringLiteral(u"ÉMILE"), QStringLiteral(u"émile"), true));
    EXPECT_FALSE(MatchWildcards(QStringLiteral("Smith"), QStringLiteral("smith"), false));
}

namespace {

// The recursive procedure, transcribed step by step, on byte strings without case folding.
bool referenceAllStars(const QByteArray& s, qsizetype from)
{
    for (qsizetype k = from; k < s.size(); ++k) {
        if (s[k] != '*') {
            return false;
        }
    }
    return true;
}

// Symmetric matching: a '?' on either side consumes one character from each side. A '*' on either
// side tries the rest of its own side against each non-empty remainder of the other, recursively,
// and a trailing '*' accepts everything left. When one side runs out, the other must be all stars.
// Example: "a*" against "abc" matches 'a', then meets a final '*' and returns true.
bool referenceMatch(const QByteArray& pattern, const QByteArray& text)
{
    if (pattern.isEmpty() && text.isEmpty()) {
        return true;
    }
    if (pattern.isEmpty()) {
        return referenceAllStars(text, 0);
    }
    if (text.isEmpty()) {
        return referenceAllStars(pattern, 0);
    }
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < pattern.size() && j < text.size()) {
        // '?' is checked before '*', so '?' against '*' consumes one character each instead of
        // expanding the star.
        if (pattern[i] == '?' || text[j] == '?') {
            ++i;
            ++j;
        } else if (pattern[i] == '*') {
            ++i;
            if (i >= pattern.size()) {
                return true;
            }
            // k stays below text.size(), so each trial leaves the text non-empty.
            for (qsizetype k = j; k < text.size(); ++k) {
                if (referenceMatch(pattern.mid(i), text.mid(k))) {
                    return true;
                }
            }
            return false;
        } else if (text[j] == '*') {
            ++j;
            if (j >= text.size()) {
                return true;
            }
            for (qsizetype k = i; k < pattern.size(); ++k) {
                if (referenceMatch(pattern.mid(k), text.mid(j))) {
                    return true;
                }
            }
            return false;
        } else if (pattern[i] != text[j]) {
            return false;
        } else {
            ++i;
            ++j;
        }
    }
    // One side is exhausted here, so whatever is left of the other side must be stars only.
    if (i >= pattern.size() && j < text.size()) {
        return referenceAllStars(text, j);
    }
    if (j >= text.size() && i < pattern.size()) {
        return referenceAllStars(pattern, i);
    }
    return true;
}

// Two letters and the two wildcard symbols, enough to reach every branch of the reference.
constexpr char kAlphabet[] = {'a', 'b', '*', '?'};

// Builds every string up to the given length, one length at a time from the previous level: for
// length 4 that is 1 + 4 + 16 + 64 + 256 = 341 strings, or 116281 pattern and text pairs.
QList<QByteArray> allTextsUpTo(int length)
{
    QList<QByteArray> texts{QByteArray()};
    QList<QByteArray> previous = texts;
    for (int n = 1; n <= length; ++n) {
        QList<QByteArray> longer;
        for (const QByteArray& text : previous) {
            for (const char c : kAlphabet) {
                longer.append(text + c);
            }
        }
        texts += longer;
        previous = longer;
    }
    return texts;
}

// The length is uniform over 0..maxLength, and each byte is drawn uniformly from the alphabet.
QByteArray randomText(QRandomGenerator& random, int maxLength)
{
    QByteArray text;
    const int length = random.bounded(maxLength + 1);
    for (int k = 0; k < length; ++k) {
        text += kAlphabet[random.bounded(4)];
    }
    return text;
}

}  // namespace

TEST(TextUtils, MatchWildcardsAgreesWithTheRecursiveProcedure)
{
    const QList<QByteArray> shortTexts = allTextsUpTo(4);
    for (const QByteArray& pattern : shortTexts) {
        for (const QByteArray& text : shortTexts) {
            // Case-sensitive here, so both sides compare the same bytes.
            ASSERT_EQ(MatchWildcards(QString::fromLatin1(pattern), QString::fromLatin1(text), false),
                      referenceMatch(pattern, text))
                << "pattern '" << pattern.toStdString() << "' text '" << text.toStdString() << "'";
        }
    }
    // The fixed seed makes every failing random pair repeatable.
    QRandomGenerator random(20081913);
    for (int round = 0; round < 20000; ++round) {
        const QByteArray pattern = randomText(random, 10);
        const QByteArray text = randomText(random, 10);
        // Matching with case ignored is compared with the reference on upper-cased bytes; only 'a'
        // and 'b' change.
        ASSERT_EQ(MatchWildcards(QString::fromLatin1(pattern), QString::fromLatin1(text), true),
                  referenceMatch(pattern.toUpper(), text.toUpper()))
            << "pattern '" << pattern.toStdString() << "' text '" << text.toStdString() << "'";
    }
}

TEST(TextUtils, MatchWildcardsHandlesLongTexts)
{
    // 300 'a's followed by 'b'. The 301 '?'s match by exact length while 300 fail. The star-heavy
    // pattern against 200 'a's with no 'b' is a case that needs a lot of backtracking.
    const QString longText = QString(300, u'a') + u'b';
    EXPECT_TRUE(MatchWildcards(QStringLiteral("*b"), longText, true));
    EXPECT_TRUE(MatchWildcards(QStringLiteral("a*"), longText, true));
    EXPECT_FALSE(MatchWildcards(QStringLiteral("*c"), longText, true));
    EXPECT_TRUE(MatchWildcards(QString(301, u'?'), longText, true));
    EXPECT_FALSE(MatchWildcards(QString(300, u'?'), longText, true));
    EXPECT_TRUE(MatchWildcards(longText, QStringLiteral("*a?"), true));
    EXPECT_FALSE(MatchWildcards(QStringLiteral("*a*a*a*a*a*a*a*b"), QString(200, u'a'), true));
    EXPECT_TRUE(MatchWildcards(QStringLiteral("*a*a*a*a*a*a*a*b"), QString(200, u'a') + u'b', true));
}

TEST(TextUtils, Base64WithoutPadding)
{
    struct Case {
        QByteArray data;
        QByteArray text;
    };
    // The padding is dropped: one byte gives two characters and two bytes give three. The
    // three-byte row covers the '+' and '/' symbols.
    const Case cases[] = {
        {"", ""},        {"a", "YQ"},        {"ab", "YWI"},
        {"abc", "YWJj"}, {"abcd", "YWJjZA"}, {QByteArray("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Base64EncodeBytes(c.data), c.text);
        EXPECT_EQ(Base64DecodeBytes(c.text), c.data);
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
    }
    // Lengths 0, 37, 74 and so on up to 222 step through remainders 0, 1 and 2 mod 3, covering
    // every tail shape.
    for (qsizetype length = 0; length <= all.size(); length += 37) {
        EXPECT_EQ(Base64DecodeBytes(Base64EncodeBytes(all.left(length))), all.left(length));
    }
}

TEST(TextUtils, Base64DecodingStopsAtTheFirstForeignCharacter)
{
    // Decoding stops at '=', at CR and at '-'; "YW" yields one byte. A single 'Y' holds only 6
    // bits, so it gives no byte.
    EXPECT_EQ(Base64DecodeBytes("YWI="), QByteArray("ab"));
    EXPECT_EQ(Base64DecodeBytes("YWJj\r\nYWJj"), QByteArray("abc"));
    EXPECT_EQ(Base64DecodeBytes("YW-Jj"), QByteArray("a"));
    EXPECT_EQ(Base64DecodeBytes("Y"), QByteArray());
}

TEST(TextUtils, ScramblingFeedsTheScrambledByteBack)
{
    // Worked by hand: key bytes 0x12, then 0x37 from ((0x1234 + 0x53) * 3 + 5) mod 65536.
    EXPECT_EQ(ScrambleBytes("AB", 0x1234, 3, 5), QByteArray("\x53\x75"));
    EXPECT_EQ(UnscrambleBytes("\x53\x75", 0x1234, 3, 5), QByteArray("AB"));
    // Only the low 16 bits of the keys count.
    EXPECT_EQ(ScrambleBytes("AB", 0x51234, 0x30003, 0x70005), QByteArray("\x53\x75"));

    QRandomGenerator random(7);
    // The data grows by 7 bytes each round, from 0 to 133. The keys are full random 32-bit values,
    // negative ones included, which the round trip must tolerate.
    for (int round = 0; round < 20; ++round) {
        QByteArray data;
        for (int k = 0; k < round * 7; ++k) {
            data += char(random.bounded(256));
        }
        const int start = int(random.generate());
        const int multiplier = int(random.generate());
        const int addend = int(random.generate());
        EXPECT_EQ(UnscrambleBytes(ScrambleBytes(data, start, multiplier, addend), start, multiplier, addend), data);
    }
}

TEST(TextUtils, SizeToTextPicksTheUnitByWholeDivision)
{
    // A unit is used once the size reaches it, and the value is shown with two decimals rounded:
    // 1048575 is just below 1 MB and shows "1024.00 KB". 5905580032 is 5.5 × 1073741824. Negative
    // sizes stay in bytes.
    const ScopedLocaleFormats locale(kPointLocale);
    struct Case {
        qint64 size;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Byte(s)"},          {1023, "1023 Byte(s)"}, {1024, "1.00 KB"},          {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},      {1572864, "1.50 MB"},   {1073741823, "1024.00 MB"}, {1073741824, "1.00 GB"},
        {5905580032LL, "5.50 GB"}, {-5, "-5 Byte(s)"},     {-2048, "-2048 Byte(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SizeToText(c.size), QString::fromLatin1(c.text));
    }
    const ScopedLocaleFormats comma({QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss"), u','});
    EXPECT_EQ(SizeToText(1536), QStringLiteral("1,50 KB"));
}
