#pragma once

#include <atomic>
#include <memory>

#include "net/HttpBufferPool.h"
#include "net/HttpClock.h"
#include "net/HttpConnectionSet.h"
#include "net/HttpLimits.h"
#include "net/HttpServer.h"
#include "net/HttpSessionList.h"

class HttpAcceptor;
class HttpHandlerPool;

// "what: the system's text for error", for the activation error and the log.
QString systemError(const char* what, int error);

// The running server behind TIdHTTPServer: the listeners, the bounded pool of handler threads
// that accept and serve the connections, and the session list. Lives from activation to
// deactivation.
class HttpServerEngine {
public:
    HttpServerEngine(const THttpServerLimits& limits, TIdHTTPServer::CommandHandler handler, const HttpClock& clock);
    ~HttpServerEngine();
    HttpServerEngine(const HttpServerEngine&) = delete;
    HttpServerEngine& operator=(const HttpServerEngine&) = delete;

    // Starts the threads and listens; throws EIdCouldNotBindSocket, having cleaned up.
    void start(quint16 port);
    // Closes listeners and connections, waits for handler calls, ends the threads.
    void stop();

    quint16 port() const { return port_; }
    const THttpServerLimits& limits() const { return limits_; }
    const TIdHTTPServer::CommandHandler& handler() const { return handler_; }
    HttpSessionList& sessions() { return sessions_; }
    HttpBufferPool& buffers() { return buffers_; }
    HttpConnectionSet& connections() { return connections_; }
    HttpHandlerPool& handlerPool() { return *handlerPool_; }
    HttpAcceptor& acceptor() { return *acceptor_; }
    const HttpClock& clock() const { return clock_; }
    qint64 nowMs() const { return clock_.nowMs(); }

    // Connections open, for the limit on open connections.
    std::atomic<int> openConnections{0};
    // After a connection closed, from the thread that closed it.
    void connectionClosed();

private:
    const THttpServerLimits limits_;
    const TIdHTTPServer::CommandHandler handler_;
    HttpSessionList sessions_;
    HttpBufferPool buffers_;
    const HttpClock& clock_;
    HttpConnectionSet connections_;
    std::unique_ptr<HttpHandlerPool> handlerPool_;
    std::unique_ptr<HttpAcceptor> acceptor_;
    quint16 port_ = 0;
};
