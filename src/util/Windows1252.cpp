/*
 * Converts between UTF-16 text and Windows-1252 bytes one unit at a time. Decoding maps every byte
 * to exactly one character and uses the table only for 0x80..0x9F. Encoding turns any unit without
 * a byte, and each surrogate pair, into '?'.
 */
#include "util/Windows1252.h"

#include <array>

namespace {

constexpr char kUnmappable = '?';

// Characters of the bytes 0x80 .. 0x9F; the undefined bytes map to their own code.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t characterOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHighControlRange[byte - 0x80];
    }
    return byte;
}

}  // namespace

char windows1252ByteOf(char16_t unit)
{
    // Below 0x80 and from 0xA0 to 0xFF the code equals the byte.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    // A linear search over the 32 entries, where the index plus 0x80 is the byte; a unit found
    // nowhere gives '?'.
    for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
        if (kHighControlRange[i] == unit) {
            return static_cast<char>(0x80 + i);
        }
    }
    return kUnmappable;
}

QByteArray toWindows1252(QStringView text)
{
    QByteArray bytes;
    // Each unit gives at most one byte, so this is an upper bound.
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // one character, one "?"
            bytes.append(kUnmappable);
            continue;
        }
        bytes.append(windows1252ByteOf(unit.unicode()));
    }
    return bytes;
}

QString fromWindows1252(QByteArrayView bytes)
{
    // Each byte gives exactly one character, so the size is known before filling.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out[i] = QChar(characterOf(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}
