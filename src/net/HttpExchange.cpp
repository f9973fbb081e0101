/*
 * Turns one raw request into the bytes of its answer. It decodes the request, finds or starts the
 * session from its cookies and calls the handler only for GET, POST and HEAD. The body, file
 * stream and head then go into HttpResponseBytes. A handler exception becomes a 500 page, except a
 * socket error, which marks the answer to be dropped.
 */
#include "net/HttpExchange.h"

#include "net/HttpBufferPool.h"
#include "net/HttpContext.h"
#include "net/HttpRequestDecoder.h"
#include "net/HttpRequestReader.h"
#include "net/HttpResponseBytes.h"
#include "net/HttpResponseWriter.h"
#include "net/HttpSessionList.h"
#include "net/HttpTokens.h"

namespace {

const QString UnknownErrorText = QStringLiteral("Unknown error");

bool isHandledMethod(const QString& method)
{
    return method == u"GET" || method == u"POST" || method == u"HEAD";
}

// Drops any file the handler set up and clears ContentBytes, so the error text in ContentText is
// what gets encoded later.
void answerHandlerError(TIdHTTPResponseInfo& response, const QString& message)
{
    response.DiscardFile();
    response.ResponseNo = 500;
    response.ResponseText = QStringLiteral("Internal Server Error");
    response.ContentType = QStringLiteral("text/html");
    response.CharSet = QStringLiteral("ISO-8859-1");
    response.ContentText = message;
    response.ContentBytes = QByteArray();
}

}  // namespace

QStringList SessionCookieValues(const TIdHTTPRequestInfo& request)
{
    QStringList values;
    for (const QString& line : request.RawHeaders) {
        const HttpHeaderField<QStringView> field = SplitHeaderLine(QStringView(line));
        if (!SameHeaderName(field.name, u"Cookie")) {
            continue;
        }
        // One Cookie header may hold several pairs separated by semicolons. Every pair whose
        // trimmed name matches counts, so two such pairs yield two values in order.
        for (QStringView cookie : field.value.split(QLatin1Char(';'))) {
            const qsizetype equals = cookie.indexOf(QLatin1Char('='));
            if (equals >= 0 && cookie.left(equals).trimmed() == HttpSessionList::CookieName) {
                values.append(cookie.mid(equals + 1).trimmed().toString());
            }
        }
    }
    return values;
}

void ServeRequest(HttpRawRequest&& raw, const TIdSocketHandle& binding, const TIdHTTPServer::CommandHandler& handler,
                  HttpSessionList& sessions, HttpBufferPool& buffers, qint64 nowMs, HttpResponseBytes& bytes)
{
    TIdHTTPRequestInfo request;
    DecodeRequest(std::move(raw), request);
    request.RemoteIP = binding.PeerIP;

    TIdHTTPResponseInfo response;
    response.SetBufferPool(&buffers);
    // When a new session was started, the reply sets its cookie with path "/".
    const HttpSessionList::Lookup session = sessions.touchOrStart(SessionCookieValues(request), binding.PeerIP, nowMs);
    request.SessionID = session.identifier;
    if (session.started) {
        response.Cookies.append({HttpSessionList::CookieName, session.identifier, QStringLiteral("/")});
    }

    if (isHandledMethod(request.Command) && handler) {
        TIdContext context;
        context.Binding = binding;
        try {
            handler(context, request, response);
        } catch (const EIdSocketError&) {
            bytes.drop = true;
            return;
        } catch (const std::exception& error) {
            answerHandlerError(response, QString::fromUtf8(error.what()));
        } catch (...) {
            answerHandlerError(response, UnknownErrorText);
        }
    }

    qint64 bodyLength = 0;
    // The body comes from a file first, then from ContentBytes when it is not null, else from
    // ContentText. The text is encoded into a pooled buffer sized by its length.
    if (response.ServesFile()) {
        bodyLength = response.FileSize();
        bytes.body = std::move(response.FileBody());
        bytes.file = std::move(response.FileStream());
        bytes.fileRemaining = bytes.file ? bodyLength : 0;
    } else if (!response.ContentBytes.isNull()) {
        bytes.body = std::move(response.ContentBytes);
        bodyLength = bytes.body.size();
    } else {
        bytes.body = EncodeLatin1WithReferences(response.ContentText, buffers.take(response.ContentText.size()));
        bodyLength = bytes.body.size();
    }
    // The head is built from the full body length before HEAD strips the body, so a HEAD answer
    // announces the same length a GET would.
    bytes.head = BuildResponseHead(response, bodyLength);
    if (request.Command == u"HEAD") {
        bytes.body.clear();
        bytes.file.reset();
        bytes.fileRemaining = 0;
    }
}
