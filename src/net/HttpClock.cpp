/*
 * Serves the system's steady clock as an HttpClock in milliseconds. System() returns one
 * function-local static instance that every caller shares.
 */
#include "net/HttpClock.h"

#include <chrono>

namespace {

class SystemHttpClock final : public HttpClock {
public:
    qint64 nowMs() const override
    {
        const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    }
};

}  // namespace

const HttpClock& HttpClock::System()
{
    static const SystemHttpClock clock;
    return clock;
}
