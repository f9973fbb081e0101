/*
 * Starts and stops the running server's parts in a fixed order. start opens the handler pool and
 * then the listeners, and if either fails it frees both and throws before any thread runs. stop
 * ends accepting, cuts every connection, waits for the handlers, then closes the connections and
 * purges every session.
 */
#include "net/HttpServerEngine.h"

#include "net/HttpAcceptor.h"
#include "net/HttpHandlerPool.h"
#include "util/SystemError.h"

HttpServerEngine::HttpServerEngine(const THttpServerLimits& limits, TIdHTTPServer::CommandHandler handler,
                                   const HttpClock& clock)
    : limits_(limits),
      handler_(std::move(handler)),
      sessions_(limits.SessionTimeoutMs),
      clock_(clock)
{
}

HttpServerEngine::~HttpServerEngine()
{
    stop();
}

void HttpServerEngine::start(quint16 port)
{
    handlerPool_ = std::make_unique<HttpHandlerPool>(*this);
    acceptor_ = std::make_unique<HttpAcceptor>(*this);
    quint16 actualPort = 0;
    QString error = handlerPool_->open();
    if (error.isEmpty()) {
        error = acceptor_->listen(port, actualPort);
    }
    if (!error.isEmpty()) {
        acceptor_.reset();
        handlerPool_.reset();
        throw EIdCouldNotBindSocket(
            QStringLiteral("Could not bind socket on port %1: %2").arg(port).arg(error).toStdString());
    }
    // At least one handler thread, even when the limit is zero or negative.
    handlerPool_->start(qMax(1, limits_.HandlerThreads));
    acceptor_->start();
    port_ = actualPort;
}

void HttpServerEngine::stop()
{
    // A null acceptor means the engine never started or is already stopped, so stop from the
    // destructor after SetActive(false) does nothing.
    if (!acceptor_) {
        return;
    }
    acceptor_->stop();
    // Every client sees its connection end now, also while its handler still runs.
    connections_.cut([](const HttpConnection&) { return true; });
    handlerPool_->stop();
    // Runs after the pool has stopped, so no handler still holds a connection that is being
    // closed.
    connections_.closeAll();
    openConnections = 0;
    acceptor_.reset();
    handlerPool_.reset();
    sessions_.purge(true, nowMs());
    port_ = 0;
}

void HttpServerEngine::connectionClosed()
{
    --openConnections;
    acceptor_->connectionClosed();
}

QString systemError(const char* what, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), SystemErrorText(error));
}
