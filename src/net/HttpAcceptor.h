#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/HttpWatched.h"

struct HttpConnection;
class HttpServerEngine;

// A listening socket in the handler pool's event set. Armed once per event: the thread that
// takes the event accepts one client and arms it again, unless accepting has to wait.
struct HttpListener : HttpWatched {
    explicit HttpListener(int descriptor) : HttpWatched(Kind::Listener), descriptor(descriptor) {}

    const int descriptor;
    // Not armed: the open connections are at their limit, or the system ran out of descriptors.
    std::atomic<bool> parked{false};
};

// The listening side of the server. The handler pool's threads accept the clients themselves,
// each serving the connection it accepted right away, so that a request that has arrived is
// answered without passing between threads. Beyond the limit of open connections the listeners
// rest, so further clients wait in the listen queue until a connection closes. One thread runs
// the timed chores (idle connections, stale sessions, listeners resting after an error).
class HttpAcceptor {
public:
    explicit HttpAcceptor(HttpServerEngine& engine);
    ~HttpAcceptor();
    HttpAcceptor(const HttpAcceptor&) = delete;
    HttpAcceptor& operator=(const HttpAcceptor&) = delete;

    // Before start, on the caller's thread, once the handler pool's event set is open: binds
    // every IPv4 and, where there is IPv6, every IPv6 address, and arms the listeners. Returns
    // an error text, empty on success.
    QString listen(quint16 port, quint16& actualPort);
    // Starts the chores.
    void start();
    // No client is accepted any more and the chores end. The listeners are closed when this
    // goes, once no handler thread runs.
    void stop();

    // On a handler thread, after the listener's event: the connection of one client, listed
    // and counted, or null when there was none to take.
    HttpConnection* accept(HttpListener& listener);
    // From any thread, after a connection closed: accepting goes on if it waited for that.
    void connectionClosed();

private:
    // Arms the listener when there is room for another connection, else leaves it parked for
    // the next connection that closes.
    void armIfRoom(HttpListener& listener);
    void armParkedListeners();
    void parkAfterError(HttpListener& listener);
    void runChores();
    void sweepIdleConnections(qint64 nowMs);

    HttpServerEngine& engine_;
    std::vector<std::unique_ptr<HttpListener>> listeners_;
    std::thread chores_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> parkedAfterError_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};
