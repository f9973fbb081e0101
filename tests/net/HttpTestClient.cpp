/*
 * Gives the tests a plain TCP client for the loopback HTTP server. HttpTestConnection owns one
 * QTcpSocket, connects in its constructor and offers blocking send and read helpers.
 * ParseHttpTestResponse splits the bytes read into the status line, header lines and body.
 * RawExchange chains these for one request: connect, send, read until the server closes, then
 * parse.
 */
#include "HttpTestClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int ConnectTimeoutMs = 10000;
}

QByteArray HttpTestResponse::header(const QByteArray& name) const
{
    // A header matches when the text before the first colon, trimmed, equals name
    // case-insensitively. The first match wins, so with two Cookie lines only the first value
    // comes back. A line with no colon, or one starting with a colon, never matches.
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return QByteArray();
}

int HttpTestResponse::headerCount(const QByteArray& name) const
{
    // Uses the same match rule as header, so two Content-Length lines count 2.
    int count = 0;
    for (const QByteArray& line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            ++count;
        }
    }
    return count;
}

HttpTestResponse ParseHttpTestResponse(const QByteArray& bytes)
{
    HttpTestResponse response;
    QByteArray rest = bytes;
    // Interim answers come before the final one.
    while (rest.startsWith("HTTP/1.1 100")) {
        const qsizetype end = rest.indexOf("\r\n\r\n");
        if (end < 0) {
            break;
        }
        rest = rest.mid(end + 4);
    }
    const qsizetype headEnd = rest.indexOf("\r\n\r\n");
    if (rest.isEmpty() || headEnd < 0) {
        return response;
    }
    response.answered = true;
    // Splitting on '\n' and trimming each piece drops the '\r' of every CRLF.
    const QList<QByteArray> lines = rest.left(headEnd).split('\n');
    response.statusLine = lines.front().trimmed();
    // The second space-separated word is the code, so "HTTP/1.1 404 Not Found" gives 404; a
    // missing or non-numeric word gives 0.
    response.status = response.statusLine.split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        response.headerLines.append(lines[i].trimmed());
    }
    // Everything after the blank line is body, including any bytes of a further response.
    response.body = rest.mid(headEnd + 4);
    return response;
}

HttpTestResponse RawExchange(quint16 port, const QByteArray& request, const QString& host)
{
    HttpTestConnection connection(port, host);
    connection.send(request);
    return ParseHttpTestResponse(connection.readUntilClosed());
}

HttpTestConnection::HttpTestConnection(quint16 port, const QString& host) : socket_(std::make_unique<QTcpSocket>())
{
    socket_->connectToHost(QHostAddress(host), port);
    // A failed connect is not reported here; callers ask connected().
    socket_->waitForConnected(ConnectTimeoutMs);
}

HttpTestConnection::~HttpTestConnection()
{
    // abort closes at once and discards anything still waiting to be written.
    socket_->abort();
}

bool HttpTestConnection::connected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void HttpTestConnection::send(const QByteArray& bytes)
{
    socket_->write(bytes);
    socket_->waitForBytesWritten(ConnectTimeoutMs);
}

QByteArray HttpTestConnection::readUntilClosed(int timeoutMs)
{
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    // Each wait is capped at the time left, and is at least 1 ms, so the loop ends soon after
    // timeoutMs even when the server stays open.
    while (timer.elapsed() < timeoutMs) {
        received += socket_->readAll();
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            break;
        }
        socket_->waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
    }
    // Picks up bytes that arrived during the last wait or together with the disconnect.
    received += socket_->readAll();
    return received;
}

QByteArray HttpTestConnection::readSome(int timeoutMs)
{
    // Buffered bytes are returned at once without waiting.
    if (socket_->bytesAvailable() == 0) {
        socket_->waitForReadyRead(timeoutMs);
    }
    return socket_->readAll();
}

bool HttpTestConnection::closedByServer(int timeoutMs)
{
    // The bytes read are discarded; only whether the socket left ConnectedState within timeoutMs
    // counts.
    readUntilClosed(timeoutMs);
    return socket_->state() != QAbstractSocket::ConnectedState;
}
