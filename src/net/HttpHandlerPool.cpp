#include "net/HttpHandlerPool.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "net/HttpAcceptor.h"
#include "net/HttpConnection.h"
#include "net/HttpExchange.h"
#include "net/HttpResponseWriter.h"
#include "net/HttpServerEngine.h"
#include "net/HttpSocketAddress.h"
#include "net/HttpStandIns.h"

namespace {

constexpr qint64 FilePieceBytes = 64 * 1024;
// A request body or an answer this large keeps a thread busy long enough that the others should
// wait for events too.
constexpr qint64 LargeExchangeBytes = 64 * 1024;

int answerStatus(HttpReadStatus status)
{
    switch (status) {
    case HttpReadStatus::LengthRequired: return 411;
    case HttpReadStatus::PayloadTooLarge: return 413;
    case HttpReadStatus::ExpectationFailed: return 417;
    case HttpReadStatus::ServerError: return 500;
    default: return 400;
    }
}

// Which of the pool's threads this is, for the stand-in watch.
thread_local int poolThreadIndex = 0;

bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// Marks a pool thread as inside a handler call for the stand-in watch, also when the call
// ends in an exception.
class HandlerCall {
public:
    HandlerCall(HttpStandIns& standIns, int index) : standIns_(standIns), index_(index)
    {
        standIns_.handlerStarted(index_);
    }
    ~HandlerCall() { standIns_.handlerFinished(index_); }
    HandlerCall(const HandlerCall&) = delete;
    HandlerCall& operator=(const HandlerCall&) = delete;

private:
    HttpStandIns& standIns_;
    const int index_;
};

}  // namespace

HttpHandlerPool::HttpHandlerPool(HttpServerEngine& engine) : engine_(engine)
{
}

HttpHandlerPool::~HttpHandlerPool()
{
    stop();
    if (stopEvent_ >= 0) {
        ::close(stopEvent_);
    }
    if (epoll_ >= 0) {
        ::close(epoll_);
    }
}

QString HttpHandlerPool::open()
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        return systemError("epoll_create1", errno);
    }
    stopEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopEvent_ < 0) {
        return systemError("eventfd", errno);
    }
    // Level-triggered and never read: once set, every thread sees it. Without it stopping
    // could not wake the threads.
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, stopEvent_, &event) != 0) {
        return systemError("epoll_ctl", errno);
    }
    return QString();
}

void HttpHandlerPool::start(int threads)
{
    const int cores = int(std::thread::hardware_concurrency());
    standIns_ = std::make_unique<HttpStandIns>(threads, qMax(1, cores), engine_.clock());
    standIns_->start();
    for (int i = 0; i < threads; ++i) {
        threads_.emplace_back([this, i] { run(i); });
    }
}

void HttpHandlerPool::stop()
{
    if (threads_.empty()) {
        return;
    }
    const quint64 one = 1;
    while (::write(stopEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    standIns_->stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

bool HttpHandlerPool::arm(HttpWatched& watched, int descriptor, unsigned events)
{
    epoll_event event = {};
    event.events = events | EPOLLONESHOT;
    event.data.ptr = &watched;
    // Marked before the call: once armed, another thread may take the event and even delete
    // the connection.
    int operation = EPOLL_CTL_MOD;
    if (!watched.inEventSet) {
        operation = EPOLL_CTL_ADD;
        watched.inEventSet = true;
    }
    return ::epoll_ctl(epoll_, operation, descriptor, &event) == 0;
}

void HttpHandlerPool::run(int index)
{
    poolThreadIndex = index;
    // One event at a time: a thread busy in a handler must not sit on other connections' events.
    epoll_event event;
    while (standIns_->mayPoll()) {
        const int count = ::epoll_wait(epoll_, &event, 1, -1);
        if (count < 0 && errno != EINTR) {
            return;
        }
        if (count <= 0) {
            continue;
        }
        auto* watched = static_cast<HttpWatched*>(event.data.ptr);
        if (watched == nullptr) {
            return;
        }
        if (watched->kind == HttpWatched::Kind::Listener) {
            acceptAndServe(*static_cast<HttpListener*>(watched));
        } else {
            serveEvent(*static_cast<HttpConnection*>(watched), event.events);
        }
    }
}

// The request of a client that connected usually waits already; reading it on this thread
// saves handing the connection to another.
void HttpHandlerPool::acceptAndServe(HttpListener& listener)
{
    if (HttpConnection* connection = engine_.acceptor().accept(listener)) {
        serveEvent(*connection, EPOLLIN);
    }
}

// Every path below ends by handing the connection on (re-armed or closed) as its last step,
// so an exception thrown on the way leaves it with this thread.
void HttpHandlerPool::serveEvent(HttpConnection& connection, unsigned events)
{
    try {
        switch (connection.stage.load(std::memory_order_relaxed)) {
        case HttpConnection::Stage::Reading: readRequest(connection); return;
        case HttpConnection::Stage::Writing:
            if (events & EPOLLERR) {
                close(connection);
            } else {
                writeAnswer(connection);
            }
            return;
        case HttpConnection::Stage::Lingering: drain(connection); return;
        case HttpConnection::Stage::Handling: return;  // not armed while handling
        }
    } catch (...) {
        failConnection(connection);
    }
}

// A failure on this thread (out of memory, a file that cannot be read) ends only this
// connection: with a 500 answer while nothing of an answer has gone out, else closed.
void HttpHandlerPool::failConnection(HttpConnection& connection)
{
    const HttpConnection::Stage stage = connection.stage.load(std::memory_order_relaxed);
    const bool nothingSent = connection.interimSent == 0 && connection.headSent == 0 && connection.bodySent == 0;
    if (stage != HttpConnection::Stage::Lingering && !connection.lingerAfterWrite && nothingSent) {
        try {
            connection.response = HttpResponseBytes();
            connection.filePiece = QByteArray();
            connection.filePieceSent = 0;
            answerAndLinger(connection, 500);
            return;
        } catch (...) {
            // Even the answer failed: the connection is closed below.
        }
    }
    close(connection);
}

void HttpHandlerPool::readRequest(HttpConnection& connection)
{
    // An interim answer the socket did not take whole goes on where it stopped.
    HttpReadStatus status = connection.interim.isEmpty() ? HttpReadStatus::NeedMore : HttpReadStatus::SendContinue;
    char chunk[ReadChunkBytes];
    for (;;) {
        if (status == HttpReadStatus::NeedMore) {
            const qsizetype received = receive(connection, chunk);
            if (received == 0) {
                return;
            }
            touch(connection);
            status = connection.reader.read(QByteArrayView(chunk, received));
        }
        if (status == HttpReadStatus::SendContinue) {
            switch (sendInterim(connection)) {
            case WriteResult::Done: break;
            case WriteResult::Blocked: waitFor(connection, EPOLLOUT); return;
            case WriteResult::Failed: close(connection); return;
            }
            status = connection.reader.resume();
        }
        switch (status) {
        case HttpReadStatus::NeedMore: continue;
        case HttpReadStatus::Complete:
            // Bytes the client sends after its request are not read: it has nothing more to say.
            respond(connection);
            return;
        case HttpReadStatus::Drop: close(connection); return;
        default: answerAndLinger(connection, answerStatus(status)); return;
        }
    }
}

// The interim answer, whole, before anything else is read or written; the connection keeps
// how far it came when the socket takes only part.
HttpHandlerPool::WriteResult HttpHandlerPool::sendInterim(HttpConnection& connection)
{
    if (connection.interim.isEmpty()) {
        connection.interim = ContinueAnswer();
        connection.interimSent = 0;
    }
    const WriteResult result = writeBytes(connection, connection.interim, connection.interimSent);
    if (result == WriteResult::Done) {
        connection.interim = QByteArray();
        connection.interimSent = 0;
    }
    return result;
}

void HttpHandlerPool::respond(HttpConnection& connection)
{
    connection.stage.store(HttpConnection::Stage::Handling, std::memory_order_relaxed);
    connection.binding.PeerIP = SocketAddressText(connection.peer, connection.binding.PeerPort);
    HttpRawRequest request = connection.reader.takeRequest();
    // Working through a large body (a photo) takes long: the others wait for events meanwhile.
    if (request.body.size() >= LargeExchangeBytes) {
        standIns_->largeExchange();
    }
    {
        const HandlerCall call(*standIns_, poolThreadIndex);
        ServeRequest(std::move(request), connection.binding, engine_.handler(), engine_.sessions(), engine_.buffers(),
                     engine_.nowMs(), connection.response);
    }
    if (connection.response.drop) {
        close(connection);
        return;
    }
    if (connection.response.body.size() + connection.response.fileRemaining >= LargeExchangeBytes) {
        standIns_->largeExchange();
    }
    connection.stage.store(HttpConnection::Stage::Writing, std::memory_order_relaxed);
    touch(connection);
    writeAnswer(connection);
}

void HttpHandlerPool::answerAndLinger(HttpConnection& connection, int status)
{
    connection.response.head = BuildBodilessAnswer(status);
    connection.lingerAfterWrite = true;
    connection.stage.store(HttpConnection::Stage::Writing, std::memory_order_relaxed);
    writeAnswer(connection);
}

void HttpHandlerPool::writeAnswer(HttpConnection& connection)
{
    HttpResponseBytes& response = connection.response;
    WriteResult result = writeHeadAndBody(connection);
    while (result == WriteResult::Done && response.file) {
        result = writeBytes(connection, connection.filePiece, connection.filePieceSent);
        if (result != WriteResult::Done) {
            break;
        }
        if (response.fileRemaining == 0) {
            response.file.reset();
            break;
        }
        connection.filePiece = response.file->read(qMin(FilePieceBytes, response.fileRemaining));
        connection.filePieceSent = 0;
        if (connection.filePiece.isEmpty()) {
            // The file shrank while being sent: the promised length cannot be kept.
            result = WriteResult::Failed;
            break;
        }
        response.fileRemaining -= connection.filePiece.size();
    }
    switch (result) {
    case WriteResult::Done: afterWriting(connection); return;
    case WriteResult::Blocked: waitFor(connection, EPOLLOUT); return;
    case WriteResult::Failed: close(connection); return;
    }
}

// Head and body in one call while both are pending.
HttpHandlerPool::WriteResult HttpHandlerPool::writeHeadAndBody(HttpConnection& connection)
{
    const QByteArray& head = connection.response.head;
    const QByteArray& body = connection.response.body;
    while (connection.headSent < head.size() && !body.isEmpty()) {
        iovec parts[2] = {
            {const_cast<char*>(head.constData()) + connection.headSent, size_t(head.size() - connection.headSent)},
            {const_cast<char*>(body.constData()), size_t(body.size())},
        };
        msghdr message = {};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        const ssize_t written = ::sendmsg(connection.descriptor, &message, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return wouldBlock() ? WriteResult::Blocked : WriteResult::Failed;
        }
        const qsizetype toHead = qMin<qsizetype>(written, head.size() - connection.headSent);
        connection.headSent += toHead;
        connection.bodySent += written - toHead;
        touch(connection);
    }
    const WriteResult headResult = writeBytes(connection, head, connection.headSent);
    return headResult == WriteResult::Done ? writeBytes(connection, body, connection.bodySent) : headResult;
}

HttpHandlerPool::WriteResult HttpHandlerPool::writeBytes(HttpConnection& connection, const QByteArray& bytes,
                                                         qsizetype& sent)
{
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(connection.descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return wouldBlock() ? WriteResult::Blocked : WriteResult::Failed;
        }
        sent += written;
        touch(connection);
    }
    return WriteResult::Done;
}

void HttpHandlerPool::afterWriting(HttpConnection& connection)
{
    if (!connection.lingerAfterWrite) {
        close(connection);
        return;
    }
    // Send our end's close, then drain what the client still sends until it closes, so that
    // closing does not reset the connection before the client has read the answer.
    connection.stage.store(HttpConnection::Stage::Lingering, std::memory_order_relaxed);
    touch(connection);
    ::shutdown(connection.descriptor, SHUT_WR);
    drain(connection);
}

void HttpHandlerPool::drain(HttpConnection& connection)
{
    char chunk[ReadChunkBytes];
    while (receive(connection, chunk) > 0) {
    }
}

qsizetype HttpHandlerPool::receive(HttpConnection& connection, char (&chunk)[ReadChunkBytes])
{
    for (;;) {
        const ssize_t received = ::recv(connection.descriptor, chunk, sizeof chunk, 0);
        if (received > 0) {
            return received;
        }
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && wouldBlock()) {
            waitFor(connection, EPOLLIN);
        } else {
            // The client closed, reset or went away: the connection ends quietly.
            close(connection);
        }
        return 0;
    }
}

void HttpHandlerPool::waitFor(HttpConnection& connection, unsigned events)
{
    if (!arm(connection, connection.descriptor, events)) {
        close(connection);
    }
}

void HttpHandlerPool::touch(HttpConnection& connection)
{
    connection.lastActivityMs.store(engine_.nowMs(), std::memory_order_relaxed);
}

void HttpHandlerPool::close(HttpConnection& connection)
{
    engine_.buffers().give(std::move(connection.response.body));
    engine_.connections().close(&connection);
    engine_.connectionClosed();
}
