#pragma once

#include <QtGlobal>

// Milliseconds of a monotonic clock since an arbitrary start. The server reads the time for
// idle connections, sessions and blocked handler calls through one of these, so tests set the
// time instead of waiting for it.
class HttpClock {
public:
    virtual ~HttpClock() = default;
    virtual qint64 nowMs() const = 0;

    // The steady clock of the system.
    static const HttpClock& System();
};
