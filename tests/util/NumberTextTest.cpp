/*
 * Checks the conversions between numbers and text: IntegerToText and FloatToText for writing, and
 * TextToInt32, TextToInt64 and TextToFloat for reading. Float tests install a LocaleFormats
 * through ScopedLocaleFormats, so the decimal separator is fixed while the test runs. Each table
 * of cases runs through one loop, with SCOPED_TRACE naming the row that failed. The last test
 * writes and reads back floats under both locales to check that the text round-trips.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/LocaleFormats.h"

namespace {

// The two locales differ in their date pattern and in their decimal separator; the float tests
// below depend on the separator.
const LocaleFormats kPointLocale{QStringLiteral("d MMM yyyy"), QStringLiteral("HH:mm:ss"), u'.'};
const LocaleFormats kCommaLocale{QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss"), u','};

}  // namespace

TEST(NumberText, IntegerTextIsPlainDecimal)
{
    EXPECT_EQ(IntegerToText(0), QStringLiteral("0"));
    EXPECT_EQ(IntegerToText(-1234567), QStringLiteral("-1234567"));
    // The qint64 minimum has no positive counterpart, so this checks that it is written in full,
    // the case where negating first would overflow.
    EXPECT_EQ(IntegerToText(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
}

TEST(NumberText, FloatTextIsGeneralWithFifteenDigits)
{
    // Fixes the separator to '.' for this scope, and the expected texts below rely on it.
    const ScopedLocaleFormats locale(kPointLocale);
    struct Case {
        double value;
        const char* text;
    };
    // Fifteen significant digits: 0.1 + 0.2 is stored as 0.30000000000000004 and rounds to "0.3",
    // and 1/3 gives fifteen 3s. Plain form holds up to 999999999999999 and the exponent form
    // starts at 1E15; on the small side, 0.0001 stays plain and 1E-5 switches. Negative zero
    // prints as "0", exponents carry no plus sign or leading zeros, and NaN and the infinities
    // print as NAN, INF and -INF.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {39704.38155027778, "39704.3815502778"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e300, "1E300"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-6, "-1.5E-6"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToText(c.value), QString::fromLatin1(c.text));
    }
}

TEST(NumberText, FloatTextUsesTheLocaleDecimalSeparator)
{
    const ScopedLocaleFormats locale(kCommaLocale);
    // The comma separator is used both in plain form and in the mantissa of the exponent form.
    EXPECT_EQ(FloatToText(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(FloatToText(2.5e-7), QStringLiteral("2,5E-7"));
}

TEST(NumberText, WholeNumbersReadThePlatformIntegerSyntax)
{
    struct Case {
        const char* text;
        std::optional<qint32> int32;
        std::optional<qint64> int64;
    };
    // Short name, so the rows of the table stay aligned.
    const std::nullopt_t none = std::nullopt;
    // Accepted: leading spaces, one sign, leading zeros, and the hex prefixes $, x, X, 0x and 0X,
    // also after a sign ("-$10" is -16). Rejected: trailing blanks, tabs, a blank after the sign,
    // a prefix with no digits, decimal points and exponents. "$FFFFFFFF" fits in 32 bits but is
    // still rejected by the 32-bit reader, and past the qint64 range the 64-bit reader also gives
    // nullopt.
    const Case cases[] = {
        {"0", 0, 0},
        {"  42", 42, 42},
        {"+7", 7, 7},
        {"-7", -7, -7},
        {"007", 7, 7},
        {"$1F", 31, 31},
        {"x1f", 31, 31},
        {"X1F", 31, 31},
        {"0x1F", 31, 31},
        {"0X1f", 31, 31},
        {"-$10", -16, -16},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", std::numeric_limits<qint32>::min(), -2147483648LL},
        {"2147483648", none, 2147483648LL},
        {"-2147483649", none, -2147483649LL},
        {"$FFFFFFFF", none, 4294967295LL},
        {"9223372036854775807", none, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", none, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", none, none},
        {"99999999999999999999999", none, none},
        {"$10000000000000000", none, none},
        {"", none, none},
        {"   ", none, none},
        {"-", none, none},
        {"$", none, none},
        {"0x", none, none},
        {"12 ", none, none},
        {"1.5", none, none},
        {"1e3", none, none},
        {"0x1G", none, none},
        {"\t5", none, none},
        {"- 5", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both readers get the same text, so each row pins the 32-bit and 64-bit answers together.
        EXPECT_EQ(TextToInt32(QString::fromLatin1(c.text)), c.int32);
        EXPECT_EQ(TextToInt64(QString::fromLatin1(c.text)), c.int64);
    }
}

TEST(NumberText, FloatsReadSignDigitsLocaleSeparatorAndExponent)
{
    const ScopedLocaleFormats locale(kPointLocale);
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const std::nullopt_t none = std::nullopt;
    // Blanks around the number are allowed, and either side of the separator may be empty, but not
    // both ("." fails). An exponent that underflows (1e-400) reads as 0, while 1e400 overflows to
    // nullopt; "0.000e999" is zero, not an overflow. A dangling exponent, a thousands blank, a
    // double sign and the text "INF" are all rejected.
    const Case cases[] = {
        {"1.5", 1.5},   {" -2.5e3 ", -2500.0}, {"+.5", 0.5},       {"5.", 5.0},     {"1E-5", 1e-5},
        {"42", 42.0},   {"1e-400", 0.0},       {"0.000e999", 0.0}, {"1e400", none}, {"", none},
        {".", none},    {"1,5", none},         {"1e", none},       {"1e+", none},   {"abc", none},
        {"1.5x", none}, {"--1", none},         {"1 000", none},    {"INF", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToFloat(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(NumberText, FloatsReadOnlyTheLocaleSeparator)
{
    const ScopedLocaleFormats locale(kCommaLocale);
    EXPECT_EQ(TextToFloat(u"1,25"), 1.25);
    // Under the comma locale, '.' is no longer a separator, so the text fails.
    EXPECT_EQ(TextToFloat(u"1.25"), std::nullopt);
}

TEST(NumberText, FloatTextReadsBackToTheSameFifteenDigits)
{
    // Round trip under both separators: the text read back must print the same fifteen digits, and
    // the value must lie within a relative 1e-14 of the original.
    for (const LocaleFormats& formats : {kPointLocale, kCommaLocale}) {
        const ScopedLocaleFormats locale(formats);
        for (const double value : {0.1, -123.456, 39704.38155027778, 6.02214076e23, 1.6e-19, 1e15}) {
            SCOPED_TRACE(value);
            const std::optional<double> back = TextToFloat(FloatToText(value));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(FloatToText(*back), FloatToText(value));
            // The tolerance scales with the value, so 1.6e-19 and 6.02214076e23 are each held to
            // about fourteen significant digits.
            EXPECT_NEAR(*back, value, std::fabs(value) * 1e-14);
        }
    }
}
