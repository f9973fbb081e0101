/*
 * Runs a fake update server on a loopback port on its own thread, for tests of the update client.
 * Each connection sends three lines that become a ReceivedRequest. The server logs it, then
 * answers with the reply set for its command and argument. Otherwise it answers "HDR" when the
 * header is not the expected one, or "FNF" when no reply is set. A reply either closes the
 * connection or leaves it open and silent until the client leaves; meanwhile SilenceClock jumps
 * far ahead on every look. A mutex guards the reply table, the request log and the silent
 * descriptor, which the test and the serving thread share.
 */
#include "ScriptedUpdateServer.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <chrono>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int PollMs = 20;
constexpr int RequestWaitMs = 10000;  // generous: the client sends its lines at once

QByteArray Line(const QByteArray& text)
{
    return text + "\r\n";
}

// Reads the three request lines; fewer when the client leaves or the wait runs out.
QStringList ReadRequestLines(QTcpSocket& socket, const std::atomic<bool>& stopping)
{
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    // Stops at three '\n', on stopping_, after RequestWaitMs, or when the client disconnects.
    // Waiting in PollMs steps lets a stop be seen quickly.
    while (received.count('\n') < 3 && !stopping && waited.elapsed() < RequestWaitMs
           && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(PollMs)) {
            received += socket.readAll();
        }
    }
    QStringList lines;
    // Only the first three pieces count, and a trailing '\r' is removed. Missing lines are padded
    // with empty strings below, so indexes 0 to 2 always exist.
    for (QByteArray line : received.split('\n').mid(0, 3)) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines << QString::fromLatin1(line);
    }
    while (lines.size() < 3) {
        lines << QString();
    }
    return lines;
}

// Until the client's end has acknowledged every byte sent, so they wait in its buffer.
void WaitUntilDelivered(QTcpSocket& socket)
{
    QElapsedTimer waited;
    waited.start();
    int unacknowledged = 0;
    // SIOCOUTQ reports bytes sent but not yet acknowledged; polls each millisecond until 0, ioctl
    // failure or RequestWaitMs.
    while (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0
           && waited.elapsed() < RequestWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WaitForClientToLeave(QTcpSocket& socket, const std::atomic<bool>& stopping)
{
    // Reads and discards, so the client's own close is what ends the wait.
    while (!stopping && socket.state() == QAbstractSocket::ConnectedState) {
        if (socket.waitForReadyRead(PollMs)) {
            socket.readAll();
        }
    }
}

}  // namespace

ScriptedReply ScriptedReply::Word(const QByteArray& word)
{
    return {Line(word)};
}

ScriptedReply ScriptedReply::NumberLine(const QByteArray& line)
{
    return {Line("YES") + Line(line)};
}

ScriptedReply ScriptedReply::File(const QByteArray& contents)
{
    // "YES", the byte count, then the contents. ShortFile below may announce a size that differs
    // from what follows.
    return {Line("YES") + Line(QByteArray::number(contents.size())) + contents};
}

ScriptedReply ScriptedReply::ShortFile(qint64 announcedSize, const QByteArray& contents)
{
    return {Line("YES") + Line(QByteArray::number(announcedSize)) + contents};
}

ScriptedReply ScriptedReply::Silence()
{
    // No bytes and no close: the connection stays open and silent.
    return {QByteArray(), false};
}

ScriptedReply ScriptedReply::Raw(const QByteArray& bytes)
{
    return {bytes};
}

ScriptedUpdateServer::ScriptedUpdateServer(QString expectedHeader) : expectedHeader_(std::move(expectedHeader))
{
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    // Serve sets the port, or 0 when listen fails, before accepting, so port_ is known when the
    // constructor returns.
    thread_ = std::thread([this, &listening] { Serve(listening); });
    port_ = port.get();
}

ScriptedUpdateServer::~ScriptedUpdateServer()
{
    // Serve's loops check stopping_ every PollMs, so the join below does not wait for a client.
    stopping_ = true;
    thread_.join();
    KeepSilentOn(-1);
}

quint32 ScriptedUpdateServer::SilenceClock::TickCount()
{
    constexpr quint32 LongerThanAnyTimeOutMs = 1000000;
    // Only while a client is held silent, each look adds 1000000 ms, so any read timeout the
    // client measures has expired.
    return server_.SilentWithClient() ? (now_ += LongerThanAnyTimeOutMs) : now_.load();
}

void ScriptedUpdateServer::SilenceClock::Sleep(quint32 milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// -1: the server is no longer silent on any connection.
void ScriptedUpdateServer::KeepSilentOn(qintptr descriptor)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (silentDescriptor_ >= 0) {
        ::close(silentDescriptor_);
    }
    // The descriptor is duplicated so the peek has its own handle, and the previous duplicate is
    // closed first so none is left open.
    silentDescriptor_ = descriptor >= 0 ? ::dup(int(descriptor)) : -1;
}

// The client has left once its end is closed; a connection it has just closed never counts,
// as its next one may start reading before the server's thread has noticed.
bool ScriptedUpdateServer::SilentWithClient() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (silentDescriptor_ < 0) {
        return false;
    }
    char byte = 0;
    // A non-blocking peek. Pending data, or EAGAIN because nothing has come, means the client is
    // still there. 0 (closed) or another error means it has gone.
    const ssize_t peeked = ::recv(silentDescriptor_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

void ScriptedUpdateServer::SetReply(const QString& command, const QString& argument, const ScriptedReply& reply)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Setting the same pair again replaces the earlier reply.
    replies_[{command, argument}] = reply;
}

QList<ReceivedRequest> ScriptedUpdateServer::Requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy taken under the lock, so the caller never reads the list while Serve appends.
    return requests_;
}

QStringList ScriptedUpdateServer::CommandLines() const
{
    QStringList lines;
    for (const ReceivedRequest& request : Requests()) {
        lines << request.command + " " + request.argument;
    }
    return lines;
}

ScriptedReply ScriptedUpdateServer::ReplyFor(const ReceivedRequest& request) const
{
    // expectedHeader_ is set only in the constructor, so it is read without the lock.
    if (request.header != expectedHeader_) {
        return ScriptedReply::Word("HDR");
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = replies_.find({request.command, request.argument});
    return found != replies_.end() ? found->second : ScriptedReply::Word("FNF");
}

void ScriptedUpdateServer::Serve(std::promise<quint16>& listening)
{
    QTcpServer server;
    listening.set_value(server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0);
    while (!stopping_) {
        if (!server.waitForNewConnection(PollMs)) {
            continue;
        }
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        const QStringList lines = ReadRequestLines(*socket, stopping_);
        const ReceivedRequest request{lines[0], lines[1], lines[2]};
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requests_ << request;
        }
        const ScriptedReply reply = ReplyFor(request);
        socket->write(reply.bytes);
        // Flushes until nothing is left to write or a wait fails.
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(RequestWaitMs)) {
        }
        if (reply.closeAfter) {
            socket->disconnectFromHost();
            // disconnectFromHost can finish at once, so the wait runs only when the socket is not
            // yet unconnected.
            if (socket->state() != QAbstractSocket::UnconnectedState) {
                socket->waitForDisconnected(RequestWaitMs);
            }
        } else {
            // Silence starts only after the client's end holds every reply byte, so its read times
            // out only after taking them. It ends when the client leaves or the server stops.
            WaitUntilDelivered(*socket);
            KeepSilentOn(socket->socketDescriptor());
            WaitForClientToLeave(*socket, stopping_);
            KeepSilentOn(-1);
        }
    }
}
