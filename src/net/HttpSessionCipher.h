#pragma once

#include <QString>

#include "net/SipHash.h"

// Session identifiers that carry their session: a keyed permutation of (start, sequence number,
// peer check) onto the 62^15 identifiers of 15 letters and digits. Without the key the
// identifiers cannot be told from ones drawn at random; with it, an identifier gives back when
// its session started and whose it is, so a session that is never used again takes no memory.
// Distinct fields give distinct identifiers.
class HttpSessionCipher {
public:
    static constexpr int IdentifierLength = 15;
    static constexpr int StartBits = 41;      // milliseconds: 69 years
    static constexpr int SequenceBits = 18;   // sessions started in one millisecond
    static constexpr int PeerCheckBits = 29;  // another peer's identifier passes 1 in 2^29 times

    struct Fields {
        quint64 startMs = 0;
        quint64 sequence = 0;
        quint64 peerCheck = 0;
    };

    // A fresh key from the system's secure generator.
    HttpSessionCipher();

    // Fields beyond their bits are cut to them.
    QString encrypt(const Fields& fields) const;
    // False when `identifier` is not one this key made.
    bool decrypt(QStringView identifier, Fields& fields) const;
    // The peer's check: the same text gives the same value.
    quint64 peerCheck(QStringView peer) const;

private:
    quint64 round(int index, quint64 half) const;

    SipHashKey roundKey_;
    SipHashKey peerKey_;
};
