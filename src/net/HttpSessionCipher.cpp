#include "net/HttpSessionCipher.h"

#include <array>
#include <sys/random.h>

#include <QRandomGenerator>

namespace {

const char Alphabet[] = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
constexpr quint64 Radix = sizeof(Alphabet) - 1;

constexpr quint64 power(quint64 base, int exponent)
{
    return exponent == 0 ? 1 : base * power(base, exponent - 1);
}

// The identifier's two halves: its first 7 characters and its last 8, each a number in base 62.
// The permutation works on the pair, so every one of the 62^15 identifiers can come out.
constexpr int HighDigits = 7;
constexpr int LowDigits = HttpSessionCipher::IdentifierLength - HighDigits;
constexpr quint64 HighModulus = power(Radix, HighDigits);
constexpr quint64 LowModulus = power(Radix, LowDigits);
// Rounds of the Feistel network: three for each half, as many as it takes for a network of
// keyed random functions to give nothing away.
constexpr int Rounds = 6;
// A half is below 2^48, so the round's number fits in the top byte of the same word.
constexpr int RoundIndexShift = 56;

constexpr quint64 mask(int bits)
{
    return (quint64(1) << bits) - 1;
}

static_assert(mask(HttpSessionCipher::StartBits) < HighModulus);
static_assert(mask(HttpSessionCipher::SequenceBits + HttpSessionCipher::PeerCheckBits) < LowModulus);

// The digit of each Latin-1 character, -1 for those outside the alphabet.
const std::array<qint8, 256> DigitOf = [] {
    std::array<qint8, 256> digits{};
    digits.fill(-1);
    for (quint64 i = 0; i < Radix; ++i) {
        digits[uchar(Alphabet[i])] = qint8(i);
    }
    return digits;
}();

SipHashKey randomKey()
{
    SipHashKey key;
    if (::getrandom(&key, sizeof key, 0) != ssize_t(sizeof key)) {
        QRandomGenerator::system()->fillRange(&key.k0, 2);
    }
    return key;
}

void appendDigits(QChar*& out, quint64 value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QLatin1Char(Alphabet[value % Radix]);
        value /= Radix;
    }
    out += count;
}

bool readDigits(QStringView text, quint64& value)
{
    value = 0;
    for (const QChar c : text) {
        const int digit = c.unicode() < DigitOf.size() ? DigitOf[c.unicode()] : -1;
        if (digit < 0) {
            return false;
        }
        value = value * Radix + quint64(digit);
    }
    return true;
}

}  // namespace

HttpSessionCipher::HttpSessionCipher() : roundKey_(randomKey()), peerKey_(randomKey())
{
}

quint64 HttpSessionCipher::round(int index, quint64 half) const
{
    static_assert(HighModulus < (quint64(1) << RoundIndexShift) && LowModulus < (quint64(1) << RoundIndexShift));
    const quint64 message = half | (quint64(index) << RoundIndexShift);
    return SipHash24(roundKey_, &message, sizeof message);
}

QString HttpSessionCipher::encrypt(const Fields& fields) const
{
    quint64 high = fields.startMs & mask(StartBits);
    quint64 low = ((fields.sequence & mask(SequenceBits)) << PeerCheckBits) | (fields.peerCheck & mask(PeerCheckBits));
    for (int i = 0; i < Rounds; ++i) {
        if (i % 2 == 0) {
            high = (high + round(i, low) % HighModulus) % HighModulus;
        } else {
            low = (low + round(i, high) % LowModulus) % LowModulus;
        }
    }
    QString identifier(IdentifierLength, Qt::Uninitialized);
    QChar* out = identifier.data();
    appendDigits(out, high, HighDigits);
    appendDigits(out, low, LowDigits);
    return identifier;
}

bool HttpSessionCipher::decrypt(QStringView identifier, Fields& fields) const
{
    quint64 high = 0;
    quint64 low = 0;
    if (identifier.size() != IdentifierLength || !readDigits(identifier.left(HighDigits), high)
        || !readDigits(identifier.mid(HighDigits), low)) {
        return false;
    }
    for (int i = Rounds - 1; i >= 0; --i) {
        if (i % 2 == 0) {
            high = (high + HighModulus - round(i, low) % HighModulus) % HighModulus;
        } else {
            low = (low + LowModulus - round(i, high) % LowModulus) % LowModulus;
        }
    }
    if (high > mask(StartBits) || low > mask(SequenceBits + PeerCheckBits)) {
        return false;
    }
    fields.startMs = high;
    fields.sequence = low >> PeerCheckBits;
    fields.peerCheck = low & mask(PeerCheckBits);
    return true;
}

quint64 HttpSessionCipher::peerCheck(QStringView peer) const
{
    return SipHash24(peerKey_, peer.utf16(), std::size_t(peer.size()) * sizeof(char16_t)) & mask(PeerCheckBits);
}
