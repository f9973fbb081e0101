/*
 * SipHash with two compression rounds and four finalization rounds over a 128-bit key. The state
 * starts from the key mixed with four fixed constants and takes the input eight bytes at a time as
 * little-endian words. A last word then holds the leftover bytes and, in its top byte, the low
 * byte of the length; after finalization the four lanes fold into one 64-bit value.
 */
#include "net/SipHash.h"


namespace {

constexpr int CompressionRounds = 2;
constexpr int FinalizationRounds = 4;

constexpr quint64 rotateLeft(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

struct SipState {
    quint64 v0, v1, v2, v3;

    void rounds(int count)
    {
        for (int i = 0; i < count; ++i) {
            v0 += v1;
            v1 = rotateLeft(v1, 13);
            v1 ^= v0;
            v0 = rotateLeft(v0, 32);
            v2 += v3;
            v3 = rotateLeft(v3, 16);
            v3 ^= v2;
            v0 += v3;
            v3 = rotateLeft(v3, 21);
            v3 ^= v0;
            v2 += v1;
            v1 = rotateLeft(v1, 17);
            v1 ^= v2;
            v2 = rotateLeft(v2, 32);
        }
    }

    void absorb(quint64 word)
    {
        v3 ^= word;
        rounds(CompressionRounds);
        v0 ^= word;
    }
};

quint64 littleEndianWord(const uchar* bytes, std::size_t count)
{
    quint64 word = 0;
    for (std::size_t i = 0; i < count; ++i) {
        word |= quint64(bytes[i]) << (8 * i);
    }
    return word;
}

}  // namespace

quint64 SipHash24(const SipHashKey& key, const void* data, std::size_t size)
{
    SipState state = {key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                      key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    const auto* bytes = static_cast<const uchar*>(data);
    // The size rounded down to a multiple of 8: 13 bytes give one full word with 5 left over.
    const std::size_t whole = size - size % 8;
    for (std::size_t offset = 0; offset < whole; offset += 8) {
        state.absorb(littleEndianWord(bytes + offset, 8));
    }
    // Even an empty input absorbs this word, so the length always enters the hash.
    state.absorb((quint64(size) << 56) | littleEndianWord(bytes + whole, size % 8));
    // Finalization begins by flipping the low byte of v2.
    state.v2 ^= 0xff;
    state.rounds(FinalizationRounds);
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}
