#pragma once

// What an event of the handler pool's event set is about: a listening socket (a client waits
// to be accepted) or an accepted connection.
struct HttpWatched {
    enum class Kind { Listener, Connection };

    explicit HttpWatched(Kind kind) : kind(kind) {}

    const Kind kind;
    // In the event set already: arming it again modifies instead of adding.
    bool inEventSet = false;
};
