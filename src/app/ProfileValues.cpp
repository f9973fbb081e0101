/*
 * Converts profile value text to integers, booleans and floats and back. Integers go through
 * parseInteger, which takes an optional sign and decimal, "0x" or "$" hexadecimal digits; any text
 * it refuses gives the caller's default. Booleans are integers, where any nonzero value is true,
 * and floats are passed to the shared number text helpers.
 */
#include "app/ProfileValues.h"

#include <limits>
#include <optional>

#include "util/NumberText.h"

namespace ProfileValues {

namespace {

// Digits in the given base, after an optional sign, within the 32-bit range; hexadecimal may
// also give the full unsigned range, read as two's complement ("$FFFFFFFF" is -1).
std::optional<qint32> parseInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    int base = 10;
    // Only with at least one character after it, so a bare "0x" stays decimal and then fails on
    // the 'x'.
    if (text.size() >= 3 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(2);
    } else if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text = text.mid(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    quint64 magnitude = 0;
    for (const QChar c : text) {
        // Only ASCII digits count; other Unicode digits give -1 and refuse the text.
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
            : base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')
            ? c.toLower().unicode() - 'a' + 10
            : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the magnitude stays within 32 bits and the next multiply
        // cannot overflow 64 bits.
        if (magnitude > std::numeric_limits<quint32>::max()) {
            return std::nullopt;
        }
    }
    if (base == 16) {
        // Example: "$FFFFFFFF" gives 4294967295, which becomes -1 as a 32-bit signed value.
        const qint32 value = static_cast<qint32>(static_cast<quint32>(magnitude));
        return negative ? -value : value;
    }
    // Decimal keeps the signed range: "-2147483648" is read, while "2147483648" is refused.
    const qint64 value = negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(value);
}

}  // namespace

qint32 integerFromText(const QString& text, qint32 defaultValue)
{
    return parseInteger(text.trimmed()).value_or(defaultValue);
}

bool booleanFromText(const QString& text, bool defaultValue)
{
    // Example: "2" is true, and "yes" falls back to the default.
    return integerFromText(text, defaultValue ? 1 : 0) != 0;
}

QString textOfBoolean(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

double floatFromText(const QString& text, double defaultValue)
{
    return TextToFloat(text).value_or(defaultValue);
}

QString textOfFloat(double value)
{
    return FloatToText(value);
}

}  // namespace ProfileValues
