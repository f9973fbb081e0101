#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>

#include "net/HttpSessionCipher.h"

// The server's sessions: (identifier, peer address, last use). A session's identifier carries
// its start and its peer (HttpSessionCipher), so only sessions used again after they started
// are kept: a client that never sends its cookie back costs no memory. Times are milliseconds
// of a monotonic clock, passed in so that tests choose them.
class HttpSessionList {
public:
    static constexpr int IdentifierLength = HttpSessionCipher::IdentifierLength;
    static const QString CookieName;

    explicit HttpSessionList(qint64 timeoutMs);

    struct Lookup {
        QString identifier;
        bool started = false;  // a new session: the response carries its cookie
    };

    // The first of `cookieValues` naming a live session of `peer` is stamped with `nowMs`;
    // when none does, a new session with a fresh identifier starts.
    Lookup touchOrStart(const QStringList& cookieValues, const QString& peer, qint64 nowMs);

    // Ends the sessions unused for longer than the time-out, or all with `all`.
    void purge(bool all, qint64 nowMs);
    // Sessions kept: those used again after they started and not yet ended by a purge.
    int count() const;

private:
    // An identifier's characters as bytes, so the table hashes and keeps two words rather than
    // a string. Only texts of the identifiers' length and of one byte a character have a key.
    struct Key {
        quint64 words[2] = {};

        static bool from(QStringView text, Key& key);
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.words[0], key.words[1]); }
    };
    struct Stamp {
        Key key;
        qint64 useMs = 0;
    };
    // What a lookup needs of the list, taken under the lock in one go.
    struct Snapshot {
        HttpSessionCipher cipher;
        quint64 generation = 0;
        qint64 baseMs = 0;
        quint64 sequence = 0;
    };

    Snapshot snapshot(qint64 nowMs);
    // Under the lock: stamps the session of `key`, started at `startMs`, when it is live.
    bool touchIfLive(const Key& key, qint64 startMs, quint64 generation, qint64 nowMs);

    const qint64 timeoutMs_;
    mutable QMutex mutex_;
    HttpSessionCipher cipher_;
    // Ending all sessions takes a new key; lookups that began with the old one find nothing.
    quint64 generation_ = 0;
    // Starts are kept as milliseconds since the first lookup.
    qint64 baseMs_ = 0;
    bool baseSet_ = false;
    quint64 nextSequence_ = 0;
    // Last use of every session used again after its start.
    QHash<Key, qint64> used_;
    // Every such use in time order; the cleaning pass pops from the front instead of scanning.
    std::deque<Stamp> uses_;
};
