// Tests of the stream cipher against published vectors and the multi-pass schedule.
#include "Tessam/Cipher.h"
#include "Tessam/PackKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
std::vector<u8> FromHex(const char* hex) {
    std::vector<u8> out;
    for (size_t n = 0; hex[n] && hex[n + 1]; n += 2)
        out.push_back((u8)std::stoul(std::string(hex + n, 2), nullptr, 16));
    return out;
}

std::vector<u8> Keystream(const std::vector<u8>& key, u32 discard, u32 length, i32 passes) {
    CipherState state;
    EXPECT_TRUE(CipherKeyScheduleWithPasses(&state, key.data(), (i32)key.size(), discard, passes));
    std::vector<u8> out(length, 0);
    CipherXorKeystream(&state, out.data(), length);
    return out;
}

// The schedule written out plainly, to hold the engine's against. restartKey starts the key
// position over at each pass, which the engine must not do.
std::vector<u8> ReferenceKeystream(const std::vector<u8>& key, u32 discard, u32 length, i32 passes,
                                   bool restartKey) {
    u8 S[256];
    for (int k = 0; k < 256; ++k)
        S[k] = (u8)k;
    u8 j = 0;
    size_t p = 0;
    for (i32 pass = 0; pass < passes; ++pass) {
        if (restartKey)
            p = 0;
        for (int k = 0; k < 256; ++k) {
            j = (u8)(j + S[k] + key[p]);
            std::swap(S[k], S[j]);
            p = (p + 1) % key.size();
        }
    }
    u8 i = 0;
    j = 0;
    std::vector<u8> out;
    for (u32 n = 0; n < discard + length; ++n) {
        i = (u8)(i + 1);
        j = (u8)(j + S[i]);
        std::swap(S[i], S[j]);
        if (n >= discard)
            out.push_back(S[(u8)(S[i] + S[j])]);
    }
    return out;
}
}  // namespace

// RFC 6229: one pass is plain RC4.
TEST(Cipher, MatchesRc4TestVectorsWithOnePass) {
    struct Case {
        const char* key;
        u32 offset;
        const char* expected;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 1536, "d8729db41882259bee4f825325f5a130"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 256, "d39d566bc6bce3010768151549f3873f"},
        {"0102030405060708090a0b0c0d0e0f10", 4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
        {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
        {"833222772a", 3072, "dbc1a7b49d57358cc9fa6d61d73b7cf0"},
    };
    for (const Case& c : cases) {
        std::vector<u8> stream = Keystream(FromHex(c.key), 0, c.offset + 16, 1);
        std::vector<u8> got(stream.begin() + c.offset, stream.end());
        EXPECT_EQ(got, FromHex(c.expected)) << c.key << " at " << c.offset;
        // The same bytes again through the drop count.
        EXPECT_EQ(Keystream(FromHex(c.key), c.offset, 16, 1), FromHex(c.expected))
            << c.key << " dropped " << c.offset;
    }
}

TEST(Cipher, ClassicPlaintextVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* expected;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Case& c : cases) {
        CipherState state;
        ASSERT_TRUE(CipherKeyScheduleWithPasses(&state, (const u8*)c.key, (i32)strlen(c.key), 0, 1));
        std::vector<u8> data(c.plain, c.plain + strlen(c.plain));
        CipherXorKeystream(&state, data.data(), (u32)data.size());
        EXPECT_EQ(data, FromHex(c.expected)) << c.key;
    }
}

// Known answers for the multi-pass schedule; the key position runs on across passes
// (a schedule that restarted it each pass gives other bytes). Packs depend on these.
TEST(Cipher, MultiPassScheduleKnownAnswers) {
    const std::vector<u8> abc = {'a', 'b', 'c'};
    EXPECT_EQ(Keystream(abc, 0, 16, 3), FromHex("56d187eab209a40cc8a94099f4346684"));
    EXPECT_EQ(Keystream(abc, 0, 16, 2), FromHex("210172f768bceb370692d592437453ed"));
    EXPECT_EQ(Keystream(abc, 1536, 16, 3), FromHex("962ff1813c84bc0c052137a435c6c9c9"));

    // Keys whose length divides 256 cannot tell a restarting key position apart; 3, 5 and 37 can.
    const std::vector<u8> five = {1, 2, 3, 4, 5};
    std::vector<u8> long37(37);
    for (size_t n = 0; n < long37.size(); ++n)
        long37[n] = (u8)(n * 97 + 13);
    const std::vector<u8>* keys[] = {&abc, &five, &long37};
    for (const std::vector<u8>* key : keys) {
        for (i32 passes : {1, 2, 3, PackKey::kCipherPasses}) {
            EXPECT_EQ(Keystream(*key, 300, 64, passes), ReferenceKeystream(*key, 300, 64, passes, false))
                << key->size() << " bytes, " << passes << " passes";
            if (passes > 1) {
                EXPECT_NE(Keystream(*key, 300, 64, passes), ReferenceKeystream(*key, 300, 64, passes, true))
                    << key->size() << " bytes, " << passes << " passes";
            }
        }
    }
}

TEST(Cipher, DiscardEqualsDroppingKeystream) {
    const std::vector<u8> key = {7, 1, 200, 33, 9, 250};
    for (u32 discard : {0u, 1u, 255u, 256u, 1000u, PackKey::EntryDiscard(12345)}) {
        std::vector<u8> full = Keystream(key, 0, discard + 64, PackKey::kCipherPasses);
        std::vector<u8> dropped = Keystream(key, discard, 64, PackKey::kCipherPasses);
        EXPECT_TRUE(std::equal(dropped.begin(), dropped.end(), full.begin() + discard)) << discard;
    }
}

TEST(Cipher, XorTwiceRestoresAndCopyMatchesInPlace) {
    const u8 key[] = "a key of some length";
    std::vector<u8> original(5000);
    for (size_t n = 0; n < original.size(); ++n)
        original[n] = (u8)(n * 31 + 7);

    CipherState a, b, c;
    ASSERT_TRUE(CipherKeySchedule(&a, key, sizeof(key) - 1, 77));
    b = a;
    c = a;

    std::vector<u8> inPlace = original;
    CipherXorKeystream(&a, inPlace.data(), (u32)inPlace.size());
    EXPECT_NE(inPlace, original);

    std::vector<u8> copied(original.size(), 0);
    const std::vector<u8> input = original;
    // In pieces, to show the state carries across calls.
    CipherXorKeystreamCopy(&b, input.data(), copied.data(), 1234);
    CipherXorKeystreamCopy(&b, input.data() + 1234, copied.data() + 1234, (u32)input.size() - 1234);
    EXPECT_EQ(copied, inPlace);
    EXPECT_EQ(input, original);

    CipherXorKeystream(&c, inPlace.data(), (u32)inPlace.size());
    EXPECT_EQ(inPlace, original);
}

TEST(Cipher, EveryPieceSizeAndEveryWrapMatchTheReference) {
    // The generator works eight bytes at a time with a separate path where i wraps inside the
    // eight: pieces of every length from 1 to 40 move both the block start and the wrap point
    // through every position, and the bytes must still be the plain generator's.
    const std::vector<u8> key = {'p', 'i', 'e', 'c', 'e', 's', 0, 255};
    const u32 total = 40 * 41 / 2 * 3;
    const std::vector<u8> expected = ReferenceKeystream(key, 1536, total, PackKey::kCipherPasses, false);
    CipherState state;
    ASSERT_TRUE(CipherKeySchedule(&state, key.data(), (i32)key.size(), 1536));
    std::vector<u8> input(total), out(total, 0xEE);
    for (u32 n = 0; n < total; ++n)
        input[n] = (u8)(n * 131 + 5);
    u32 at = 0;
    for (int round = 0; round < 3; ++round)
        for (u32 piece = 1; piece <= 40; ++piece) {
            CipherXorKeystreamCopy(&state, input.data() + at, out.data() + at, piece);
            at += piece;
        }
    ASSERT_EQ(at, total);
    for (u32 n = 0; n < total; ++n)
        ASSERT_EQ(out[n], (u8)(input[n] ^ expected[n])) << "byte " << n;
    // The state is left where the plain generator leaves it: the next bytes agree too.
    std::vector<u8> more(100, 0);
    CipherXorKeystream(&state, more.data(), 100);
    const std::vector<u8> after = ReferenceKeystream(key, 1536 + total, 100, PackKey::kCipherPasses, false);
    EXPECT_EQ(more, after);
}

TEST(Cipher, EmptyKeyIsRefused) {
    CipherState state;
    const u8 key[1] = {5};
    EXPECT_FALSE(CipherKeySchedule(&state, key, 0, 10));
    EXPECT_FALSE(CipherKeySchedule(&state, nullptr, 4, 10));
    EXPECT_FALSE(CipherKeyScheduleWithPasses(&state, key, 1, 10, 0));
    EXPECT_TRUE(CipherKeySchedule(&state, key, 1, 10));
}

TEST(PackKeySetting, DefaultAndOverride) {
    unsetenv(PackKey::kEnvironmentName);
    u8 key[PackKey::kMaxKeyLength];
    ASSERT_EQ(PackKey::Build(key, sizeof(key)), PackKey::kKeyLength);
    // The stored bytes are deciphered, never used as they stand.
    EXPECT_NE(0, memcmp(key, PackKey::kStoredBytes, PackKey::kKeyLength));
    EXPECT_EQ(PackKey::Build(key, 10), 0);

    setenv(PackKey::kEnvironmentName, "00ff7A", 1);
    ASSERT_EQ(PackKey::Build(key, sizeof(key)), 3);
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[1], 0xFF);
    EXPECT_EQ(key[2], 0x7A);

    for (const char* bad : {"abc", "zz", "0g"}) {
        setenv(PackKey::kEnvironmentName, bad, 1);
        EXPECT_EQ(PackKey::Build(key, sizeof(key)), 0) << bad;
    }
    unsetenv(PackKey::kEnvironmentName);
}
