#include "net/HttpAcceptor.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/HttpConnection.h"
#include "net/HttpHandlerPool.h"
#include "net/HttpServerEngine.h"
#include "net/HttpSocketAddress.h"

namespace {

// Out of descriptors, accepting tries again after a connection closes or this long.
constexpr int AcceptRetryMs = 100;
constexpr unsigned ListenerEvents = EPOLLIN;
// After an answer to a request that was not read to its end, unread bytes are drained this
// long, so that closing does not reset the connection before the client has the answer.
constexpr qint64 LingerMs = 2000;
constexpr int IdleSweepMaxIntervalMs = 1000;
constexpr int IdleSweepMinIntervalMs = 10;
// With port 0 the IPv6 listener takes the IPv4 listener's port; if that is taken on IPv6,
// another port is tried.
constexpr int FreePortAttempts = 8;

int listenOn(int family, quint16 port, int backlog, int& error)
{
    // Non-blocking: every handler thread may try to accept, and all but one find nobody.
    const int descriptor = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    const int on = 1;
    if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        error = errno;
        ::close(descriptor);
        return -1;
    }
    sockaddr_storage address = {};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = htonl(INADDR_ANY);
        ipv4.sin_port = htons(port);
        length = sizeof ipv4;
    } else {
        // IPv4 clients come through the IPv4 listener; this one takes IPv6 only. Without the
        // option it would also claim the IPv4 port, so a failure is a failure to listen.
        if (::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
            error = errno;
            ::close(descriptor);
            return -1;
        }
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(address);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = in6addr_any;
        ipv6.sin6_port = htons(port);
        length = sizeof ipv6;
    }
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(descriptor, backlog) != 0) {
        error = errno;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// 0 when the system cannot say.
quint16 boundPort(int descriptor)
{
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    quint16 port = 0;
    SocketAddressText(address, port);
    return port;
}

}  // namespace

HttpAcceptor::HttpAcceptor(HttpServerEngine& engine) : engine_(engine)
{
}

HttpAcceptor::~HttpAcceptor()
{
    stop();
    for (const auto& listener : listeners_) {
        ::close(listener->descriptor);
    }
}

QString HttpAcceptor::listen(quint16 port, quint16& actualPort)
{
    const int backlog = engine_.limits().ListenBacklog;
    for (int attempt = 0; attempt < FreePortAttempts; ++attempt) {
        int error = 0;
        const int ipv4 = listenOn(AF_INET, port, backlog, error);
        if (ipv4 < 0) {
            return systemError("IPv4", error);
        }
        actualPort = boundPort(ipv4);
        if (actualPort == 0) {
            const int lookupError = errno;
            ::close(ipv4);
            return systemError("getsockname", lookupError);
        }
        const int ipv6 = listenOn(AF_INET6, actualPort, backlog, error);
        if (ipv6 < 0 && error == EADDRINUSE && port == 0) {
            ::close(ipv4);
            continue;
        }
        if (ipv6 < 0 && error != EAFNOSUPPORT && error != EADDRNOTAVAIL && error != EPROTONOSUPPORT) {
            ::close(ipv4);
            return systemError("IPv6", error);
        }
        listeners_.push_back(std::make_unique<HttpListener>(ipv4));
        if (ipv6 >= 0) {
            listeners_.push_back(std::make_unique<HttpListener>(ipv6));
        }
        // Clients that come before the handler threads start wait in the listen queue.
        for (const auto& listener : listeners_) {
            if (!engine_.handlerPool().arm(*listener, listener->descriptor, ListenerEvents)) {
                return systemError("epoll_ctl", errno);
            }
        }
        return QString();
    }
    return QStringLiteral("no free port found");
}

void HttpAcceptor::start()
{
    chores_ = std::thread([this] { runChores(); });
}

void HttpAcceptor::stop()
{
    if (!chores_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    chores_.join();
    // Clients still in the listen queue learn at once that nobody will take them. A thread
    // that takes a listener's last event finds nobody and, stopping, leaves it unarmed.
    for (const auto& listener : listeners_) {
        ::shutdown(listener->descriptor, SHUT_RDWR);
    }
}

HttpConnection* HttpAcceptor::accept(HttpListener& listener)
{
    // Armed while there was room, which others may have taken since.
    if (engine_.openConnections.load() >= engine_.limits().MaxOpenConnections) {
        armIfRoom(listener);
        return nullptr;
    }
    sockaddr_storage peer = {};
    socklen_t length = sizeof peer;
    const int descriptor =
        ::accept4(listener.descriptor, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            parkAfterError(listener);
        } else {
            armIfRoom(listener);  // another thread took the client, or it left already
        }
        return nullptr;
    }
    if (stopping_) {
        ::close(descriptor);
        return nullptr;
    }
    ++engine_.openConnections;
    // Armed before serving, so that another thread accepts the next client meanwhile.
    armIfRoom(listener);
    HttpConnection* connection = nullptr;
    try {
        connection = new HttpConnection(descriptor, peer, engine_.limits(), engine_.nowMs());
    } catch (...) {
        // Out of memory: this client is turned away, the server goes on.
        ::close(descriptor);
        engine_.connectionClosed();
        return nullptr;
    }
    engine_.connections().add(connection);
    return connection;
}

void HttpAcceptor::connectionClosed()
{
    armParkedListeners();
}

void HttpAcceptor::armParkedListeners()
{
    for (const auto& listener : listeners_) {
        if (listener->parked.load()) {
            armIfRoom(*listener);
        }
    }
}

void HttpAcceptor::armIfRoom(HttpListener& listener)
{
    // Parked first, counted second; a closing connection lowers the count first and looks
    // for parked listeners second, so one of the two always arms it.
    listener.parked = true;
    if (stopping_ || engine_.openConnections.load() >= engine_.limits().MaxOpenConnections) {
        return;
    }
    bool parked = true;
    if (listener.parked.compare_exchange_strong(parked, false)) {
        engine_.handlerPool().arm(listener, listener.descriptor, ListenerEvents);
    }
}

void HttpAcceptor::parkAfterError(HttpListener& listener)
{
    listener.parked = true;
    {
        std::lock_guard lock(mutex_);
        parkedAfterError_ = true;
    }
    changed_.notify_all();
}

void HttpAcceptor::runChores()
{
    const THttpServerLimits& limits = engine_.limits();
    const int sweepMs = qBound(IdleSweepMinIntervalMs, limits.IdleTimeoutMs / 4, IdleSweepMaxIntervalMs);
    const int waitMs = qMin(sweepMs, limits.SessionCleanIntervalMs);
    qint64 lastIdleSweepMs = engine_.nowMs();
    qint64 lastSessionSweepMs = lastIdleSweepMs;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Only this thread clears the flag, so a wait that began with it set runs its time.
        const bool retryPending = parkedAfterError_;
        const int nextMs = retryPending ? qMin(waitMs, AcceptRetryMs) : waitMs;
        changed_.wait_for(lock, std::chrono::milliseconds(nextMs),
                          [&] { return stopping_ || parkedAfterError_ != retryPending; });
        if (stopping_) {
            return;
        }
        if (parkedAfterError_ != retryPending) {
            continue;  // a listener has just parked: it rests the retry time first
        }
        const bool retryAccepting = retryPending && parkedAfterError_.exchange(false);
        lock.unlock();
        if (retryAccepting) {
            armParkedListeners();
        }
        const qint64 now = engine_.nowMs();
        try {
            if (now - lastIdleSweepMs >= sweepMs) {
                lastIdleSweepMs = now;
                sweepIdleConnections(now);
            }
            if (now - lastSessionSweepMs >= limits.SessionCleanIntervalMs) {
                lastSessionSweepMs = now;
                engine_.sessions().purge(false, now);
            }
        } catch (...) {
            // A chore that failed (out of memory) is tried again at its next turn.
        }
        lock.lock();
    }
}

void HttpAcceptor::sweepIdleConnections(qint64 nowMs)
{
    const qint64 idleMs = engine_.limits().IdleTimeoutMs;
    const qint64 lingerMs = qMin(LingerMs, idleMs);
    engine_.connections().cut([=](const HttpConnection& connection) {
        const qint64 quiet = nowMs - connection.lastActivityMs.load(std::memory_order_relaxed);
        switch (connection.stage.load(std::memory_order_relaxed)) {
        case HttpConnection::Stage::Reading:
        case HttpConnection::Stage::Writing: return quiet > idleMs;
        case HttpConnection::Stage::Lingering: return quiet > lingerMs;
        case HttpConnection::Stage::Handling: return false;
        }
        return false;
    });
}
