/*
 * Ties the server's lifetime to an engine: activating builds and starts one, deactivating or
 * destroying stops and frees it, and Active only tests whether one exists.
 */
#include "net/HttpServer.h"

#include "net/HttpClock.h"
#include "net/HttpServerEngine.h"

TIdHTTPServer::TIdHTTPServer() = default;

TIdHTTPServer::~TIdHTTPServer()
{
    SetActive(false);
}

bool TIdHTTPServer::Active() const
{
    return engine_ != nullptr;
}

void TIdHTTPServer::SetActive(bool active)
{
    if (active == Active()) {
        return;
    }
    if (!active) {
        engine_->stop();
        engine_.reset();
        return;
    }
    auto engine = std::make_unique<HttpServerEngine>(limits_, OnCommandGet, clock_ ? *clock_ : HttpClock::System());
    engine->buffers().beforeTake = OnTakeBuffer;
    // Example: port 65617 becomes 81.
    engine->start(quint16(defaultPort_ & 0xFFFF));
    // Stored only after start returns, so a throwing start leaves the server inactive.
    engine_ = std::move(engine);
}

quint16 TIdHTTPServer::ListeningPort() const
{
    return engine_ ? engine_->port() : 0;
}

void TIdHTTPServer::PurgeStaleSessions(bool purgeAll)
{
    if (engine_) {
        engine_->sessions().purge(purgeAll, engine_->nowMs());
    }
}
