/*
 * Escapes text for ISO-8859-1 pages and for URL parts inside attributes. Both AppendHtmlEscaped
 * forms copy runs of ordinary characters whole and replace only what isSpecial picks out.
 * HtmlEscaped wraps the QString form, and the two URL forms percent-encode their own ASCII set
 * first and then escape the result.
 */
#include "web/HtmlEscape.h"

namespace {

constexpr char32_t kLastLatin1 = 0xFF;

bool isSpecial(char16_t c)
{
    // Anything above 0xFF, surrogates included, has no ISO-8859-1 byte and becomes a numeric
    // reference; é (0xE9) passes unchanged.
    return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c > kLastLatin1;
}

void appendNumericReference(QString& out, char32_t codePoint)
{
    out += QLatin1String("&#");
    out += QString::number(static_cast<quint32>(codePoint));
    out += QLatin1Char(';');
}

// Percent-encoding runs first in one pass, so no '%' it writes is encoded again, and the HTML
// escaping after it turns any remaining & into &amp;; "a/b" as a path part becomes "a%2Fb".
QString percentEncoded(QStringView value, QLatin1String specials)
{
    QString plain;
    plain.reserve(value.size());
    for (QChar c : value) {
        if (c.unicode() < 0x80 && specials.contains(QLatin1Char(char(c.unicode())))) {
            plain += QLatin1Char('%');
            plain += QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            plain += c;
        }
    }
    return HtmlEscaped(plain);
}

}  // namespace

void AppendHtmlEscaped(QString& out, QStringView value)
{
    const qsizetype size = value.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = value[i].unicode();
        if (!isSpecial(c)) {
            continue;
        }
        out.append(value.mid(runStart, i - runStart));
        switch (c) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default:
            // A valid pair is joined into one code point and both halves consumed: D83D DE00 gives
            // "&#128512;". A lone surrogate is written by its own value.
            if (QChar::isHighSurrogate(c) && i + 1 < size && value[i + 1].isLowSurrogate()) {
                appendNumericReference(out, QChar::surrogateToUcs4(c, value[i + 1].unicode()));
                ++i;
            } else {
                appendNumericReference(out, c);
            }
        }
        runStart = i + 1;
    }
    out.append(value.mid(runStart));
}

// Runs of characters that need nothing are narrowed straight into the page with one resize;
// only the few others are written one by one.
void AppendHtmlEscaped(QByteArray& out, QStringView value)
{
    const char16_t* in = value.utf16();
    const qsizetype size = value.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype runEnd = i;
        while (runEnd < size && !isSpecial(in[runEnd])) {
            ++runEnd;
        }
        if (runEnd > i) {
            const qsizetype at = out.size();
            out.resize(at + (runEnd - i));
            char* plain = out.data() + at;
            // Every character in a run is at most 0xFF, so narrowing to char keeps its ISO-8859-1
            // byte.
            for (; i < runEnd; ++i) {
                *plain++ = char(in[i]);
            }
            // A run reaching the end leaves no special character to handle.
            if (i == size) {
                break;
            }
        }
        const char16_t c = in[i];
        switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        case u'"': out += "&quot;"; break;
        default: {
            char32_t codePoint = c;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
                codePoint = QChar::surrogateToUcs4(c, in[i + 1]);
                ++i;
            }
            out += "&#";
            out += QByteArray::number(static_cast<quint32>(codePoint));
            out += ';';
        }
        }
        ++i;
    }
}

QString HtmlEscaped(QStringView value)
{
    QString out;
    out.reserve(value.size());
    AppendHtmlEscaped(out, value);
    return out;
}

QString HtmlEscapedPathPart(QStringView value)
{
    return percentEncoded(value, QLatin1String("%#?:/"));
}

QString HtmlEscapedQueryValue(QStringView value)
{
    return percentEncoded(value, QLatin1String("%#&+"));
}
