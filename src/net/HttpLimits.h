#pragma once

#include <QtGlobal>

// Every limit and size of the HTTP server in one place. The defaults never make a well-formed
// ordinary request fail; tests shrink them to reach each limit with small inputs.
struct THttpServerLimits {
    static constexpr qint64 DefaultMaxBodyBytes = 32LL * 1024 * 1024;
    static constexpr int DefaultMaxLineBytes = 16 * 1024;
    static constexpr int DefaultMaxHeadBytes = 32 * 1024;
    static constexpr qint64 DefaultSpoolBodyAfterBytes = 1024 * 1024;
    // 1025, not 1024: the configured count of 1024 was always checked one line late, so
    // clients may send 1025 header lines; the 1026th ends the connection.
    static constexpr int DefaultMaxHeaderLines = 1025;
    static constexpr int DefaultIdleTimeoutMs = 30 * 1000;
    static constexpr int DefaultHandlerThreads = 4;
    static constexpr int DefaultMaxOpenConnections = 4096;
    // A short queue drops the connections of a burst and each then waits a second for its
    // client's retry; the system caps this at its own maximum.
    static constexpr int DefaultListenBacklog = 511;
    static constexpr int DefaultSessionTimeoutMs = 60 * 1000;
    static constexpr int DefaultSessionCleanIntervalMs = 1000;

    qint64 MaxBodyBytes = DefaultMaxBodyBytes;                // larger bodies: 413, connection closed
    int MaxLineBytes = DefaultMaxLineBytes;                   // longer request/header lines: 400
    int MaxHeadBytes = DefaultMaxHeadBytes;                   // longer request line and headers together: 400
    qint64 SpoolBodyAfterBytes = DefaultSpoolBodyAfterBytes;  // larger bodies wait in a temporary file
    int MaxHeaderLines = DefaultMaxHeaderLines;               // more header lines: closed, no answer
    int IdleTimeoutMs = DefaultIdleTimeoutMs;                 // no data for this long: closed
    int HandlerThreads = DefaultHandlerThreads;               // threads serving connections; handler calls at once
    int MaxOpenConnections = DefaultMaxOpenConnections;       // beyond it new connections wait
    int ListenBacklog = DefaultListenBacklog;
    int SessionTimeoutMs = DefaultSessionTimeoutMs;
    int SessionCleanIntervalMs = DefaultSessionCleanIntervalMs;
};
