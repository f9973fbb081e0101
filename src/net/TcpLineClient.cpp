/*
 * Gives a blocking, line-based TCP client over a QTcpSocket. WriteLn sends 7-bit text ending in CR
 * LF, ReadLn returns the next line, and ReadStream copies a counted block of bytes into a TStream.
 * Lines and blocks share one receive buffer, freceived, which ReadLn may fill past its line feed;
 * ReadStream drains those bytes before it reads the socket. Every wait for data goes through
 * WaitForSocketData, which measures the read time-out on the injected clock. Connect and
 * Disconnect both empty the buffer.
 */
#include "net/TcpLineClient.h"

#include <algorithm>

#include <QTcpSocket>

#include "util/Stream.h"
#include "util/TickClock.h"

namespace {

constexpr char32_t HighestSevenBit = 127;

const char* const ConnectTimedOut = "Connect timed out.";
const char* const ReadTimedOut = "Read timed out.";
const char* const ClosedGracefully = "Connection Closed Gracefully.";
const char* const NotConnected = "Not Connected.";
const char* const AlreadyConnected = "Already connected.";
const char* const HostNotFound = "Host not found.";
const char* const ConnectionRefused = "Connection refused.";
const char* const LineTooLong = "Max line length exceeded.";
const char* const StreamWriteFailed = "Stream write error.";

// Works per code point, so a character outside the Basic Multilingual Plane becomes one '?', not
// two. The two reserved bytes leave room for the CR LF that WriteLn appends.
QByteArray ToSevenBit(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    for (const char32_t codePoint : text.toUcs4()) {
        bytes.append(codePoint <= HighestSevenBit ? static_cast<char>(codePoint) : '?');
    }
    return bytes;
}

QString FromSevenBit(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte <= HighestSevenBit ? QChar(byte) : QChar('?');
    }
    return text;
}

std::string ConnectErrorText(const QTcpSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::SocketTimeoutError: return ConnectTimedOut;
    case QAbstractSocket::HostNotFoundError: return HostNotFound;
    case QAbstractSocket::ConnectionRefusedError: return ConnectionRefused;
    default: return socket.errorString().toStdString();
    }
}

}  // namespace

TIdTCPClient::TIdTCPClient() : fsocket(std::make_unique<QTcpSocket>()), fclock(&TickClock::System())
{
}

TIdTCPClient::~TIdTCPClient() = default;

bool TIdTCPClient::Connected()
{
    if (fsocket->state() == QAbstractSocket::ConnectedState) {
        // A zero wait takes in waiting bytes and notices a peer that has closed.
        fsocket->waitForReadyRead(0);
    }
    if (fsocket->bytesAvailable() > 0) {
        freceived += fsocket->readAll();
    }
    // Buffered bytes count as connected, so a reply that arrived just before the peer closed can
    // still be read.
    return !freceived.isEmpty() || fsocket->state() == QAbstractSocket::ConnectedState;
}

void TIdTCPClient::Connect()
{
    if (fsocket->state() == QAbstractSocket::ConnectedState) {
        throw TcpClientError(AlreadyConnected);
    }
    // Clearing any earlier socket state and leftover bytes keeps data from a previous connection
    // from being read as this one's reply.
    fsocket->abort();
    freceived.clear();
    fsocket->connectToHost(fhost, fport, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    if (!fsocket->waitForConnected(fconnecttimeout)) {
        const std::string message = ConnectErrorText(*fsocket);
        fsocket->abort();
        throw TcpClientError(message);
    }
}

void TIdTCPClient::WriteLn(const QString& text)
{
    RequireConnected();
    fsocket->write(ToSevenBit(text) + "\r\n");
    // Each wait is bounded by the read time-out, and the loop ends only when the socket has no
    // bytes left to write.
    while (fsocket->bytesToWrite() > 0) {
        if (!fsocket->waitForBytesWritten(freadtimeout)) {
            throw TcpClientError(fsocket->errorString().toStdString());
        }
    }
}

QString TIdTCPClient::ReadLn()
{
    qsizetype searchFrom = 0;
    for (;;) {
        const qsizetype lineFeed = freceived.indexOf('\n', searchFrom);
        if (lineFeed >= 0) {
            qsizetype lineEnd = lineFeed;
            if (lineEnd > 0 && freceived[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            const QString line = FromSevenBit(QByteArrayView(freceived).first(lineEnd));
            freceived.remove(0, lineFeed + 1);
            return line;
        }
        // A line feed already in the buffer is returned whatever the line's length; the limit only
        // stops an unbounded wait for one.
        if (freceived.size() > MaxLineLength) {
            throw TcpClientError(LineTooLong);
        }
        // Only the new bytes need searching next time.
        searchFrom = freceived.size();
        // Example: with "abc" buffered, the search resumes at 3. When "de\n" arrives, the line
        // feed is found at 5 and "abcde" is returned.
        WaitForSocketData();
        freceived += fsocket->readAll();
    }
}

void TIdTCPClient::ReadStream(TStream& stream, qint64 ByteCount)
{
    const qint64 total = qMax<qint64>(ByteCount, 0);
    try {
        // The stream is grown to hold the whole block up front; the catch below cuts it back to
        // the position the writes reached.
        if (!stream.SetSize(stream.Position() + total)) {
            throw TcpClientError(StreamWriteFailed);
        }
        qint64 missing = total;
        // What came in with the last line goes first, in the same bounded pieces.
        qsizetype consumed = 0;
        while (missing > 0 && consumed < freceived.size()) {
            // Example: 70000 buffered bytes and a count of 100000 go in as 32768, 32768 and 4464,
            // which leaves 30000 to read from the socket.
            const qint64 piece = std::min<qint64>({missing, freceived.size() - consumed, StreamPieceSize});
            CopyIntoStream(stream, freceived.constData() + consumed, piece);
            consumed += piece;
            missing -= piece;
        }
        // Consumed bytes are removed once, after the loop, rather than shifting the buffer for
        // every piece.
        freceived.remove(0, consumed);
        while (missing > 0) {
            WaitForSocketData();
            const QByteArray piece = fsocket->read(qMin<qint64>(missing, StreamPieceSize));
            CopyIntoStream(stream, piece.constData(), piece.size());
            missing -= piece.size();
        }
    } catch (...) {
        // The stream keeps exactly the bytes that arrived.
        if (stream.Size() > stream.Position()) {
            stream.SetSize(stream.Position());
        }
        throw;
    }
    if (stream.Size() > stream.Position()) {
        stream.SetSize(stream.Position());
    }
}

void TIdTCPClient::Disconnect()
{
    fsocket->abort();
    freceived.clear();
}

void TIdTCPClient::RequireConnected() const
{
    if (fsocket->state() != QAbstractSocket::ConnectedState) {
        throw TcpClientError(NotConnected);
    }
}

// Returns once the socket holds unread bytes; raises on time-out or when the peer has gone.
void TIdTCPClient::WaitForSocketData()
{
    if (fsocket->bytesAvailable() > 0) {
        return;
    }
    // A socket that is no longer connected and has nothing left to read cannot get more data, so
    // it fails at once instead of waiting.
    if (fsocket->state() != QAbstractSocket::ConnectedState) {
        throw TcpClientError(fsocket->state() == QAbstractSocket::UnconnectedState
                                     && fsocket->error() == QAbstractSocket::RemoteHostClosedError
                                 ? ClosedGracefully
                                 : NotConnected);
    }
    // The wait goes in slices, so the time-out is measured by the clock rather than the socket.
    // A negative time-out waits for ever; 0 takes only what has arrived.
    const bool endless = freadtimeout < 0;
    const quint32 start = fclock->TickCount();
    for (;;) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps past its
        // maximum.
        const quint32 waited = fclock->TickCount() - start;
        const quint32 left = endless || waited >= quint32(freadtimeout) ? 0 : quint32(freadtimeout) - waited;
        // Example: a time-out of 250 ms waits in slices of 100, 100 and 50 ms as read from the
        // clock; a negative time-out waits 100 ms per slice for ever.
        const int slice = endless ? ReadWaitSliceMs : int(qMin<quint32>(left, ReadWaitSliceMs));
        if (fsocket->waitForReadyRead(slice) || fsocket->bytesAvailable() > 0) {
            return;
        }
        // SocketTimeoutError means only that the slice ran out. Any other error, or a dropped
        // connection, leaves the loop to be reported below.
        if (fsocket->error() != QAbstractSocket::SocketTimeoutError
            || fsocket->state() != QAbstractSocket::ConnectedState) {
            break;
        }
        if (!endless && fclock->TickCount() - start >= quint32(freadtimeout)) {
            throw TcpClientError(ReadTimedOut);
        }
    }
    switch (fsocket->error()) {
    case QAbstractSocket::RemoteHostClosedError: throw TcpClientError(ClosedGracefully);
    default: break;
    }
    if (fsocket->state() != QAbstractSocket::ConnectedState) {
        throw TcpClientError(ClosedGracefully);
    }
    throw TcpClientError(fsocket->errorString().toStdString());
}

void TIdTCPClient::CopyIntoStream(TStream& stream, const char* bytes, qint64 count)
{
    // The cast holds because each piece is at most StreamPieceSize; a short write fails the read.
    if (stream.Write(bytes, static_cast<qint32>(count)) != count) {
        throw TcpClientError(StreamWriteFailed);
    }
}
