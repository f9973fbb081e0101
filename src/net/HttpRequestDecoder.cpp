/*
 * Turns a request as read (byte views of method, target, version, header lines, and the body) into
 * the handler's record. DecodeRequest maps method and version to shared texts and picks the known
 * header values in one pass. It then splits the target at its first "?" and decodes the path with
 * DecodeDocumentPath and the parameters with DecodeParams. A form-urlencoded body is read back
 * whole and its text put before the query; any other body is handed over as a stream. UnitEncoder
 * turns "%uXXXX" runs from PercentDecodeFormPiece into bytes of the request charset.
 */
#include "net/HttpRequestDecoder.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include <QStringDecoder>
#include <QStringEncoder>

#include "net/HttpRequestInfo.h"
#include "net/HttpRequestReader.h"
#include "net/HttpTokens.h"

namespace {

const QString FormUrlEncoded = QStringLiteral("application/x-www-form-urlencoded");

QByteArrayView stripAbsoluteForm(QByteArrayView path)
{
    const qsizetype marker = path.indexOf("://");
    if (marker <= 0) {
        return path;
    }
    for (char c : path.first(marker)) {
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '.';
        if (!schemeChar) {
            return path;
        }
    }
    const QByteArrayView afterHost = path.sliced(marker + 3);
    const qsizetype slash = afterHost.indexOf('/');
    return slash < 0 ? QByteArrayView("/") : afterHost.sliced(slash);
}

// Encodes "%uXXXX" units into bytes of the request's charset.
class UnitEncoder {
public:
    explicit UnitEncoder(const QString& charset)
    {
        // An empty or unknown charset leaves encoder_ invalid, and append then falls back to one
        // byte per unit.
        if (!charset.isEmpty()) {
            encoder_ = QStringEncoder(charset.toLatin1().constData());
        }
    }

    void append(QByteArray& bytes, const QString& units)
    {
        if (!encoder_.isValid()) {
            // Without a valid encoder each unit above 0xFF becomes "?", so "%u00E9%u4E2D" gives
            // the byte 0xE9 and then "?".
            for (QChar unit : units) {
                bytes.append(unit.unicode() > 0xFF ? '?' : char(unit.unicode()));
            }
            return;
        }
        // The state is reset so each run is encoded independently of the run before it.
        encoder_.resetState();
        bytes.append(encoder_.encode(units));
    }

private:
    QStringEncoder encoder_;
};

QString decodePiece(QByteArrayView piece, UnitEncoder& units, QStringDecoder& decoder)
{
    const QByteArray bytes =
        PercentDecodeFormPiece(piece, [&units](QByteArray& bytes, const QString& run) { units.append(bytes, run); });
    // Without a known charset each byte becomes the character of the same code, so the two UTF-8
    // bytes of one letter show as two characters.
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes);
    }
    decoder.resetState();
    return decoder.decode(bytes);
}

// The usual methods and versions as shared texts rather than a conversion each time.
bool isText(QByteArrayView bytes, QByteArrayView text)
{
    return bytes.size() == text.size() && std::memcmp(bytes.data(), text.data(), size_t(text.size())) == 0;
}

QString methodText(QByteArrayView method)
{
    static const QString get = QStringLiteral("GET");
    static const QString post = QStringLiteral("POST");
    static const QString head = QStringLiteral("HEAD");
    if (isText(method, "GET")) {
        return get;
    }
    if (isText(method, "POST")) {
        return post;
    }
    if (isText(method, "HEAD")) {
        return head;
    }
    // Other methods are upper-cased, so "get" and "put" become "GET" and "PUT".
    return QString::fromLatin1(method).toUpper();
}

QString versionText(QByteArrayView version)
{
    static const QString http11 = QStringLiteral("HTTP/1.1");
    static const QString http10 = QStringLiteral("HTTP/1.0");
    if (isText(version, "HTTP/1.1")) {
        return http11;
    }
    if (isText(version, "HTTP/1.0")) {
        return http10;
    }
    return QString::fromLatin1(version);
}

// True when the path decodes to its own bytes: nothing to strip, turn, cut or decode.
bool isPlainPath(QByteArrayView path)
{
    for (const char c : path) {
        // A byte at or above 0x80 must be read as UTF-8 rather than Latin-1, "%" decodes, "\"
        // turns into "/", "#" cuts, and ":" may start an absolute form.
        if (uchar(c) >= 0x80 || c == '%' || c == '\\' || c == '#' || c == ':') {
            return false;
        }
    }
    return true;
}

// The blanks a lookup by name trims from a line of Latin-1 text: ASCII white space, next line
// and no-break space.
bool isLatin1Blank(char c)
{
    const uchar u = uchar(c);
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x85 || u == 0xA0;
}

// The header values the record holds, found in one pass over the lines as received, before
// any of them becomes text. As with a lookup by name, the first line with the name counts, a
// line without ":" gives an empty value, and blanks are trimmed as that lookup trims them.
class KnownHeaders {
public:
    enum Name { MethodOverride, ContentType, ContentLength, Host, Referer, UserAgent, NameCount };

    template <typename Lines>
    explicit KnownHeaders(const Lines& lines)
    {
        static constexpr std::array<QByteArrayView, NameCount> names = {
            "X-HTTP-Method-Override", "Content-Type", "Content-Length", "Host", "Referer", "User-Agent",
        };
        for (const QByteArrayView line : lines) {
            const qsizetype colon = FindByte(line, ':');
            const QByteArrayView name = TrimmedBytes(colon < 0 ? line : line.first(colon), isLatin1Blank);
            for (int i = 0; i < NameCount; ++i) {
                // found_ rather than an empty value marks a name as taken, so a later line cannot
                // replace a first line whose value was empty.
                if (!found_[i] && SameHeaderName(name, names[i])) {
                    found_[i] = true;
                    values_[i] = colon < 0 ? QByteArrayView() : TrimmedBytes(line.sliced(colon + 1), isLatin1Blank);
                    break;
                }
            }
        }
    }

    // Empty when the header is absent; a view into the lines.
    QByteArrayView value(Name name) const { return values_[name]; }

private:
    std::array<QByteArrayView, NameCount> values_{};
    std::array<bool, NameCount> found_{};
};

}  // namespace

QString DecodeDocumentPath(QByteArrayView rawPath)
{
    // A path that needs none of the steps is returned as Latin-1, which for ASCII matches what
    // UTF-8 decoding would give.
    if (isPlainPath(rawPath)) {
        return QString::fromLatin1(rawPath);
    }
    const QByteArrayView stripped = stripAbsoluteForm(rawPath);
    // The asterisk form of the target is returned unchanged.
    if (stripped == "*") {
        return QStringLiteral("*");
    }
    // Links written on Windows separate folders with "\" and work as they always did. Only the
    // last segment loses a "#" and what follows, so a folder whose name holds "#" is still found.
    QByteArray path = stripped.toByteArray();
    path.replace('\\', '/');
    const qsizetype lastSlash = path.lastIndexOf('/');
    // With no slash, lastSlash is -1, so the folder is empty and the whole path is the last
    // segment. For example, "/a%23b/c%23d#x" gives the folder "/a%23b/" and the segment "c%23d",
    // decoded to "/a#b/c#d": the cut at "#" happens before decoding.
    const QByteArrayView folder = QByteArrayView(path).first(lastSlash + 1);
    QByteArrayView lastSegment = QByteArrayView(path).sliced(lastSlash + 1);
    if (const qsizetype hash = lastSegment.indexOf('#'); hash >= 0) {
        lastSegment = lastSegment.first(hash);
    }
    return QString::fromUtf8(PercentDecode(folder)) + QString::fromUtf8(PercentDecode(lastSegment));
}

QStringList DecodeParams(QByteArrayView text, const QString& charset)
{
    QStringList params;
    if (text.isEmpty()) {
        return params;
    }
    UnitEncoder units(charset);
    QStringDecoder decoder;
    if (!charset.isEmpty()) {
        decoder = QStringDecoder(charset.toLatin1().constData());
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype amp = text.indexOf('&', start);
        const QByteArrayView piece = text.sliced(start, amp < 0 ? text.size() - start : amp - start);
        // An empty piece at the start or between two "&" still adds an empty entry: "a=1&&b" gives
        // "a=1", "", "b", while "a=1&" gives only "a=1".
        if (amp < 0 && piece.isEmpty()) {
            break;  // a final "&" adds no entry
        }
        params.append(decodePiece(piece, units, decoder));
        if (amp < 0) {
            break;
        }
        start = amp + 1;
    }
    return params;
}

ContentTypeParts SplitContentType(QStringView headerValue)
{
    ContentTypeParts parts;
    const qsizetype semicolon = headerValue.indexOf(QLatin1Char(';'));
    parts.type = (semicolon < 0 ? headerValue : headerValue.left(semicolon)).trimmed().toString();
    if (semicolon < 0) {
        return parts;
    }
    for (QStringView parameter : headerValue.mid(semicolon + 1).split(QLatin1Char(';'))) {
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        // Parameters without "=" and those with other names are skipped; only the first charset
        // counts. For example, "text/html; Charset="utf-8"" gives the type "text/html" and the
        // charset "utf-8".
        if (equals < 0 || parameter.left(equals).trimmed().compare(u"charset", Qt::CaseInsensitive) != 0) {
            continue;
        }
        QStringView value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        }
        parts.charset = value.toString();
        break;
    }
    return parts;
}

void DecodeRequest(HttpRawRequest&& raw, TIdHTTPRequestInfo& info)
{
    info.Command = methodText(raw.method);
    info.Version = versionText(raw.version);
    info.URI = QString::fromLatin1(raw.target);
    info.RawHeaders.reserve(raw.headerLines.size());
    for (const QByteArrayView line : std::as_const(raw.headerLines)) {
        info.RawHeaders.append(QString::fromLatin1(line));
    }
    const KnownHeaders headers(raw.headerLines);
    // A non-empty override replaces the method from the request line and is upper-cased like any
    // other method.
    if (const QByteArrayView override = headers.value(KnownHeaders::MethodOverride); !override.isEmpty()) {
        info.Command = QString::fromLatin1(override).toUpper();
    }

    const QByteArrayView target = raw.target;
    const qsizetype question = FindByte(target, '?');
    const QByteArrayView path = question < 0 ? target : target.first(question);
    const QByteArrayView query = question < 0 ? QByteArrayView() : target.sliced(question + 1);
    // A plain path decodes to itself; without a query it is the target already converted.
    info.Document = question < 0 && isPlainPath(path) ? info.URI : DecodeDocumentPath(path);
    info.QueryParams = QString::fromLatin1(query);

    if (const QByteArrayView type = headers.value(KnownHeaders::ContentType); !type.isEmpty()) {
        const ContentTypeParts contentType = SplitContentType(QString::fromLatin1(type));
        info.ContentType = contentType.type;
        info.CharSet = contentType.charset;
    }
    // Most requests send no length: nothing to convert then.
    info.ContentLength = -1;
    if (const QByteArrayView length = headers.value(KnownHeaders::ContentLength); !length.isEmpty()) {
        bool lengthOk = false;
        const qint64 value = QString::fromLatin1(length).toLongLong(&lengthOk);
        // A length that does not convert stays -1, as if none had been sent.
        info.ContentLength = lengthOk ? value : -1;
    }
    info.Host = QString::fromLatin1(headers.value(KnownHeaders::Host));
    info.Referer = QString::fromLatin1(headers.value(KnownHeaders::Referer));
    info.UserAgent = QString::fromLatin1(headers.value(KnownHeaders::UserAgent));

    // Only the bare type is compared, because parameters were split off before, and the comparison
    // ignores case.
    if (raw.hasBody && info.ContentType.compare(FormUrlEncoded, Qt::CaseInsensitive) == 0) {
        QByteArray form = raw.body.toByteArray();
        // An empty body in memory also comes back as a null array, so a null array is an error
        // only when bytes were expected.
        if (form.isNull() && raw.body.size() > 0) {
            throw std::runtime_error("the request body could not be read back");
        }
        info.FormParams = QString::fromLatin1(form);
        if (query.isEmpty()) {
            info.UnparsedParams = info.FormParams;
            info.Params = DecodeParams(form, info.CharSet);
        } else {
            // Form text comes first and the query follows after "&", so Param finds a form value
            // before a query value of the same name: body "a=1" with query "a=2" gives "a=1",
            // "a=2".
            QByteArray paramText = std::move(form);
            paramText.append('&').append(query);
            info.UnparsedParams = QString::fromLatin1(paramText);
            info.Params = DecodeParams(paramText, info.CharSet);
        }
        return;
    }
    if (raw.hasBody) {
        // takeDevice leaves raw.body empty, so the stream is the only holder of the bytes from
        // here on.
        info.PostStream = raw.body.takeDevice();
    }
    info.UnparsedParams = info.QueryParams;
    // Query parameters are decoded in the Content-Type charset even when the request has no body.
    info.Params = DecodeParams(query, info.CharSet);
}
