/*
 * Converts integers and doubles to and from the program's text form. scanIntegerPrefix reads
 * leading blanks, a sign, a hex marker ("$", "x", "X" or "0x") and digits, and reports how far it
 * got; the whole-text integer parsers, the float parser's exponent step and DecodeHtmlEntities
 * build on it. Floats are written with 15 significant digits, an exponent without "+" or leading
 * zeros, and the locale's decimal separator. TextToFloat reads that form back by rewriting it into
 * the plain text std::from_chars expects.
 */
#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "util/LocaleFormats.h"

namespace {

// With 15 digits 0.1 prints as "0.1", where 17 would give "0.10000000000000001".
constexpr int kFloatSignificantDigits = 15;
// Only the space counts as a blank, so a tab or another whitespace character makes a parse fail.
constexpr char16_t kBlank = u' ';

// E.g. "A" gives 10 in base 16 but -1 in base 10, because the range check comes after the lookup.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
        value = u - u'a' + 10;
    } else if (u >= u'A' && u <= u'F') {
        value = u - u'A' + 10;
    }
    return value < base ? value : -1;
}

bool isHexMarker(QChar c)
{
    return c == u'$' || c == u'x' || c == u'X';
}

// The range is checked after the 64-bit scan: for qint32 a negative magnitude may reach
// 2147483648, while a positive one may only reach 2147483647.
template <typename Integer>
std::optional<Integer> wholeTextToInteger(QStringView text)
{
    const IntegerPrefix prefix = scanIntegerPrefix(text);
    if (!prefix.hasDigits || prefix.overflow || prefix.consumed != text.size()) {
        return std::nullopt;
    }
    const quint64 limit = prefix.negative ? quint64(std::numeric_limits<Integer>::max()) + 1
                                          : quint64(std::numeric_limits<Integer>::max());
    if (prefix.magnitude > limit) {
        return std::nullopt;
    }
    // 0 - magnitude wraps in unsigned arithmetic, so a negative magnitude of 2147483648 becomes
    // -2147483648 after the cast.
    return prefix.negative ? Integer(0 - prefix.magnitude) : Integer(prefix.magnitude);
}

// "1e+15" -> "1E15", "1.5e-06" -> "1.5E-6".
std::string withPlainExponent(const std::string& text)
{
    // to_chars in general format writes a sign and at least one digit after "e", so text[i] stays
    // in range.
    const auto e = text.find('e');
    if (e == std::string::npos) {
        return text;
    }
    std::string result = text.substr(0, e) + "E";
    std::size_t i = e + 1;
    if (text[i] == '-') {
        result += '-';
    }
    if (text[i] == '-' || text[i] == '+') {
        ++i;
    }
    while (i + 1 < text.size() && text[i] == '0') {
        ++i;
    }
    return result + text.substr(i);
}

}  // namespace

// Stops at the first character that is not a digit of the base; consumed lets callers demand the
// whole text. E.g. "  -0x1Fz" gives negative, magnitude 31 and consumed 7.
IntegerPrefix scanIntegerPrefix(QStringView text)
{
    IntegerPrefix result;
    qsizetype i = 0;
    while (i < text.size() && text[i] == kBlank) {
        ++i;
    }
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        result.negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && isHexMarker(text[i])) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            break;
        }
        const quint64 next = result.magnitude * quint64(base) + quint64(digit);
        // Testing the old magnitude against (max - digit) / base is true exactly when magnitude *
        // base + digit passes the 64-bit limit. Once set, the flag stays set, while digits are
        // still consumed.
        if (result.magnitude > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base)) {
            result.overflow = true;
        }
        result.magnitude = next;
        result.hasDigits = true;
    }
    result.consumed = i;
    return result;
}

QString IntegerToText(qint64 value)
{
    return QString::number(value);
}

// Non-finite values get fixed words, and zero of either sign gives "0". Other values use general
// format, which switches to scientific notation from exponent 15 on. E.g. 1e15 becomes "1E15", and
// 1.5 becomes "1,5" where the separator is a comma.
QString FloatToText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    }
    if (value == 0) {
        return QStringLiteral("0");  // also for -0
    }
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kFloatSignificantDigits);
    if (error != std::errc()) {
        return QString();
    }
    QString text = QString::fromLatin1(withPlainExponent(std::string(buffer, end)));
    text.replace(u'.', DecimalSeparator());
    return text;
}

std::optional<qint32> TextToInt32(QStringView text)
{
    return wholeTextToInteger<qint32>(text);
}

std::optional<qint64> TextToInt64(QStringView text)
{
    return wholeTextToInteger<qint64>(text);
}

// Trims blanks at both ends, then accepts only an optional sign, digits with at most one locale
// separator, and an optional exponent. E.g. with "," as the separator, " -1,5e3 " becomes plain
// "1.5e3" and gives -1500, while "1.5" fails.
std::optional<double> TextToFloat(QStringView text)
{
    const QChar separator = DecimalSeparator();
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i] == kBlank) {
        ++i;
    }
    while (end > i && text[end - 1] == kBlank) {
        --end;
    }
    // Rewritten into the locale-free form that from_chars reads.
    std::string plain;
    bool negative = false;
    if (i < end && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    auto readDigits = [&](std::string& into) {
        qsizetype count = 0;
        while (i < end && text[i] >= u'0' && text[i] <= u'9') {
            into += char(text[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    std::string integerDigits;
    std::string fractionDigits;
    const qsizetype integerCount = readDigits(integerDigits);
    qsizetype fractionCount = 0;
    if (i < end && text[i] == separator) {
        ++i;
        fractionCount = readDigits(fractionDigits);
    }
    // At least one digit is needed on either side of the separator: "5," and ",5" pass, but a lone
    // "," fails.
    if (integerCount + fractionCount == 0) {
        return std::nullopt;
    }
    plain = integerDigits + "." + fractionDigits;
    long long exponent = 0;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        std::string exponentText;
        if (i < end && (text[i] == u'-' || text[i] == u'+')) {
            exponentText += char(text[i].unicode());
            ++i;
        }
        std::string exponentDigits;
        if (readDigits(exponentDigits) == 0) {
            return std::nullopt;
        }
        exponentText += exponentDigits;
        plain += "e" + exponentText;
        const IntegerPrefix scanned = scanIntegerPrefix(QString::fromLatin1(exponentText));
        // The exponent is capped at one million, far beyond any double's range, so an overflowing
        // exponent still counts as huge in the size estimate below.
        exponent = scanned.overflow || scanned.magnitude > 1000000 ? 1000000 : qint64(scanned.magnitude);
        if (scanned.negative) {
            exponent = -exponent;
        }
    }
    if (i != end) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero; too large is not a number.
        const auto firstNonZero = integerDigits.find_first_not_of('0');
        // magnitude estimates the decimal exponent of the first non-zero digit. E.g. "123e400"
        // gives 400 + 3 = 403, so it is no number; "0,001e-400" gives -400 - 2 = -402, so it reads
        // as zero.
        long long magnitude = exponent;
        if (firstNonZero != std::string::npos) {
            magnitude += (long long)(integerDigits.size() - firstNonZero);
        } else {
            const auto fractionNonZero = fractionDigits.find_first_not_of('0');
            magnitude -= fractionNonZero == std::string::npos ? 0 : (long long)fractionNonZero;
        }
        if (magnitude > 0) {
            return std::nullopt;
        }
        value = 0;
    } else if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
