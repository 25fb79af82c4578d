// Tests of SHA-1 against the published vectors.
#include "Tessam/SHA1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
// Two lowercase hex digits per byte, buf holding the two digits and the terminator; e.g. byte 0x0a
// becomes "0a".
std::string Hex(const u8* bytes, size_t n) {
    std::string out;
    char buf[3];
    for (size_t k = 0; k < n; ++k) {
        snprintf(buf, sizeof(buf), "%02x", bytes[k]);
        out += buf;
    }
    return out;
}

// Hashes the whole message in one Update; Hex reads the five words' 20 bytes in memory order, so
// the expected strings match only where GetDigest stores them in the digest's byte order.
std::string DigestOf(const std::string& message) {
    SHA1 sha;
    sha.Reset();
    sha.Update((const u8*)message.data(), (u32)message.size());
    sha.Final();
    u32 words[5];
    // GetDigest returns how many words it wrote.
    EXPECT_EQ(sha.GetDigest(words), 5);
    return Hex((const u8*)words, 20);
}
}  // namespace

TEST(SHA1, Fips180Vectors) {
    // An empty message is hashed from its padding alone.
    EXPECT_EQ(DigestOf(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(DigestOf("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes: the length no longer fits, padding takes a second block.
    EXPECT_EQ(DigestOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(DigestOf(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(SHA1, PaddingBoundaries) {
    struct Case {
        size_t length;
        const char* digest;
    };
    // Padding adds a 0x80 byte and an 8-byte length, so 55 bytes still fit one 64-byte block
    // (55+1+8=64) and 56 need two; 63/64 and 119/120 test the same edges at a full block and in
    // the second block (119+1+8=128).
    const Case cases[] = {
        {55, "c1c8bbdc22796e28c0e15163d20899b65621d65a"},  {56, "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {63, "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},  {64, "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {119, "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"}, {120, "f34c1488385346a55709ba056ddd08280dd4c6d6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigestOf(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(SHA1, PiecewiseUpdateMatchesWholeAndResetStartsOver) {
    std::string message;
    for (int n = 0; n < 1000; ++n)
        message += (char)(n * 7);
    SHA1 sha;
    sha.Reset();
    sha.Update((const u8*)"junk", 4);
    // Reset must drop the "junk" bytes, or the digest below would differ from DigestOf.
    sha.Reset();
    // Pieces grow as 1, 3, 7, 15, 31, 63, 127, ... starting at 0, 1, 4, 11, 26, 57, ..., so some
    // are shorter than a block and some cross block edges; min cuts the last one to what remains.
    for (size_t at = 0, step = 1; at < message.size(); at += step, step = step * 2 + 1)
        sha.Update((const u8*)message.data() + at, (u32)std::min(step, message.size() - at));
    sha.Final();
    u8 bytes[20];
    sha.GetDigestBytes(bytes);
    EXPECT_EQ(Hex(bytes, 20), DigestOf(message));
    EXPECT_EQ(sha.GetDigestSize(), 20);
    EXPECT_EQ(sha.GetBlockSize(), 64);
}

TEST(SHA1, MaskedUpdateHashesMaskedBytes) {
    std::string plain = "The quick brown fox jumps over the lazy dog, twice over, to fill a block or two.";
    std::string masked = plain;
    for (char& c : masked)
        c = (char)(c ^ 0x5A);
    SHA1 sha;
    // Hashes data only to show that Reset below throws it away.
    sha.Update((const u8*)masked.data(), (u32)masked.size());
    sha.Reset();
    // Given the masked bytes and the key 0x5A, each byte is XORed back (c^0x5A^0x5A = c), so the
    // digest must equal the plain text's.
    sha.UpdateMasked((const u8*)masked.data(), (u32)masked.size(), 0x5A);
    sha.Final();
    u8 bytes[20];
    sha.GetDigestBytes(bytes);
    EXPECT_EQ(Hex(bytes, 20), DigestOf(plain));
}

// 2^29 bytes: a 32-bit bit count would wrap to 0 here.
TEST(SHA1, MessageOf512MiBUsesFullBitCount) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "single-threaded, and slow under the thread sanitizer";
#endif
    // 512 updates of 2^20 bytes each make 2^29 bytes, while each single length still fits a u32.
    std::vector<u8> zeros(1 << 20, 0);
    SHA1 sha;
    for (int n = 0; n < 512; ++n)
        sha.Update(zeros.data(), (u32)zeros.size());
    sha.Final();
    u8 bytes[20];
    sha.GetDigestBytes(bytes);
    EXPECT_EQ(Hex(bytes, 20), "5b088492c9f4778f409b7ae61477dec124c99033");
}
