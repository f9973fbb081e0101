/*
 * Checks SipHash24 against fixed reference values, then checks that HttpSessionCipher turns its
 * fields into an identifier of fixed length and back without loss. It also checks that decrypt
 * refuses texts the cipher did not make. Each HttpSessionCipher is default-constructed, and
 * peerCheck supplies the third field from a peer text.
 */
#include "net/HttpSessionCipher.h"

#include <gtest/gtest.h>

#include "net/SipHash.h"

namespace {

// The reference vectors: key 00..0f, messages 00, 00 01, ... of growing length.
TEST(SipHash, GivesTheReferenceValues)
{
    // On a little-endian reading, each word holds eight consecutive key bytes, so
    // 0x0706050403020100 is bytes 00 to 07.
    const SipHashKey key = {0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    unsigned char message[15];
    for (int i = 0; i < 15; ++i) {
        message[i] = static_cast<unsigned char>(i);
    }
    const struct {
        std::size_t length;
        quint64 value;
    } cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {7, 0xab0200f58b01d137ULL},
        {8, 0x93f5f5799a932462ULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const auto& row : cases) {
        // Streaming the length names the failing row.
        EXPECT_EQ(SipHash24(key, message, row.length), row.value) << row.length;
    }
}

TEST(HttpSessionCipher, GivesBackTheFieldsItWasGiven)
{
    const HttpSessionCipher cipher;
    using Fields = HttpSessionCipher::Fields;
    // (1 << n) - 1 sets all n bits (for n = 3 it gives 7), so this row tests that no field loses
    // its top bit.
    const quint64 start = (quint64(1) << HttpSessionCipher::StartBits) - 1;
    const quint64 sequence = (quint64(1) << HttpSessionCipher::SequenceBits) - 1;
    const quint64 check = (quint64(1) << HttpSessionCipher::PeerCheckBits) - 1;
    const Fields cases[] = {{0, 0, 0}, {start, sequence, check}, {123456789, 42, cipher.peerCheck(u"10.0.0.1")}};
    for (const Fields& fields : cases) {
        const QString identifier = cipher.encrypt(fields);
        // Even the all-zero fields give an identifier of full length.
        ASSERT_EQ(identifier.size(), HttpSessionCipher::IdentifierLength);
        Fields back;
        ASSERT_TRUE(cipher.decrypt(identifier, back)) << identifier.toStdString();
        EXPECT_EQ(back.startMs, fields.startMs);
        EXPECT_EQ(back.sequence, fields.sequence);
        EXPECT_EQ(back.peerCheck, fields.peerCheck);
    }
}

TEST(HttpSessionCipher, RefusesTextsItDidNotMake)
{
    const HttpSessionCipher cipher;
    HttpSessionCipher::Fields fields;
    const QString made = cipher.encrypt({1000, 1, cipher.peerCheck(u"p")});
    // The empty text, a 14-character prefix, one character added, and a 14-character prefix ending
    // in '-' or in a character wider than one byte must all fail.
    const QString texts[] = {"", made.left(14), made + "q", made.left(14) + "-", made.left(14) + QChar(0x100)};
    for (const QString& text : texts) {
        EXPECT_FALSE(cipher.decrypt(text, fields)) << text.toStdString();
    }
    // Peers differing in one character must give different checks.
    EXPECT_NE(cipher.peerCheck(u"10.0.0.1"), cipher.peerCheck(u"10.0.0.2"));
}

}  // namespace
