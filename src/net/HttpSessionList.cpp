/*
 * Keeps only the sessions whose cookie comes back. touchOrStart takes a snapshot under the lock:
 * the cipher, the generation, the base time and a sequence number of its own. It then decodes each
 * cookie value outside the lock and reaches the table only through touchIfLive, which locks again.
 * A value passes when it decrypts, carries this peer's check, makes a key and its session has not
 * timed out; when none passes, a new identifier is encrypted from the snapshot and nothing is
 * stored. Each use is kept twice: the last use per key in used_, and a stamp in uses_ that purge
 * walks from the front.
 */
#include "net/HttpSessionList.h"

#include <cstring>

#include <QMutexLocker>

const QString HttpSessionList::CookieName = QStringLiteral("IDHTTPSESSIONID");

HttpSessionList::HttpSessionList(qint64 timeoutMs) : timeoutMs_(timeoutMs)
{
}

// The 15 characters go into a zeroed 16-byte buffer, so the spare last byte is always zero and
// equal texts give equal keys; a character above 0xFF has no key.
bool HttpSessionList::Key::from(QStringView text, Key& key)
{
    static_assert(IdentifierLength <= int(sizeof key.words));
    if (text.size() != IdentifierLength) {
        return false;
    }
    char bytes[sizeof key.words] = {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0xFF) {
            return false;
        }
        bytes[i] = char(text[i].unicode());
    }
    std::memcpy(key.words, bytes, sizeof bytes);
    return true;
}

HttpSessionList::Lookup HttpSessionList::touchOrStart(const QStringList& cookieValues, const QString& peer,
                                                      qint64 nowMs)
{
    const Snapshot taken = snapshot(nowMs);
    const quint64 peerCheck = taken.cipher.peerCheck(peer);
    for (const QString& value : cookieValues) {
        HttpSessionCipher::Fields fields;
        Key key;
        // The start is rebuilt from the snapshot's base; a start later than nowMs, or a snapshot
        // from before the last purge of all, fails in touchIfLive.
        if (taken.cipher.decrypt(value, fields) && fields.peerCheck == peerCheck && Key::from(value, key)
            && touchIfLive(key, taken.baseMs + qint64(fields.startMs), taken.generation, nowMs)) {
            return {value, false};
        }
    }
    // The sequence number tells apart the sessions started in one millisecond, so identifiers
    // never repeat.
    const qint64 sinceBaseMs = qMax<qint64>(0, nowMs - taken.baseMs);
    // Nothing is inserted here: a new session enters used_ only when its cookie first comes back.
    return {taken.cipher.encrypt({quint64(sinceBaseMs), taken.sequence, peerCheck}), true};
}

HttpSessionList::Snapshot HttpSessionList::snapshot(qint64 nowMs)
{
    QMutexLocker lock(&mutex_);
    if (!baseSet_) {
        baseMs_ = nowMs;
        baseSet_ = true;
    }
    // The first call fixes the base; every call takes a sequence number, even one whose cookie
    // then matches.
    return {cipher_, generation_, baseMs_, nextSequence_++};
}

bool HttpSessionList::touchIfLive(const Key& key, qint64 startMs, quint64 generation, qint64 nowMs)
{
    QMutexLocker lock(&mutex_);
    if (generation != generation_ || startMs > nowMs) {
        return false;
    }
    const auto found = used_.find(key);
    // A session's first return counts from its start: with a start at 1000 and a time-out of 600,
    // a return at 1500 is live and one at 1700 is not.
    const qint64 lastUseMs = found != used_.end() ? *found : startMs;
    // A session past its time-out is dead even before the next cleaning pass removes it.
    if (nowMs - lastUseMs > timeoutMs_) {
        return false;
    }
    used_.insert(key, nowMs);
    uses_.push_back({key, nowMs});
    return true;
}

void HttpSessionList::purge(bool all, qint64 nowMs)
{
    QMutexLocker lock(&mutex_);
    if (all) {
        // Identifiers made with the old key no longer decrypt to live sessions, and the new
        // generation fails lookups whose snapshot came before this.
        cipher_ = HttpSessionCipher();
        ++generation_;
        used_.clear();
        uses_.clear();
        return;
    }
    // Stops at the first stamp within the time-out, which holds only while stamps are pushed in
    // time order.
    while (!uses_.empty() && nowMs - uses_.front().useMs > timeoutMs_) {
        const auto found = used_.find(uses_.front().key);
        // A later use of the session has its own stamp further back.
        if (found != used_.end() && *found == uses_.front().useMs) {
            used_.erase(found);
        }
        uses_.pop_front();
    }
}

int HttpSessionList::count() const
{
    QMutexLocker lock(&mutex_);
    return int(used_.size());
}
