// Tests of the random-number generators against reference sequences.
#include "Tessam/RNG.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// For each seed, 2000 draws cross the 624-word state regeneration several times, and every draw
// must equal std::mt19937's. GetCount counts the draws made.
TEST(RNGTwister, MatchesStdMt19937AcrossRegenerations) {
    for (u32 seed : {5489u, 0u, 1u, 0xDEADBEEFu}) {
        RNGTwister rng;
        rng.Seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(rng.Next32(), reference()) << "seed " << seed << " draw " << i;
        EXPECT_EQ(rng.GetCount(), 2000u);
    }
    RNGTwister first;
    first.Seed(5489);
    // 5489 is std::mt19937's default seed.
    EXPECT_EQ(first.Next32(), 3499211612u);  // the published first output
}

// The expected words are the output for this four-word key. Zeroing the key afterwards shows the
// twister keeps its own copy.
TEST(RNGTwister, InitByArrayMatchesTheReferenceVector) {
    const u32 expected[] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                            3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
    RNGTwister rng;
    {
        u32 key[] = {0x123, 0x234, 0x345, 0x456};
        rng.SeedArray(key, 4);
        key[0] = key[1] = key[2] = key[3] = 0;  // the twister keeps its own copy
    }
    for (u32 e : expected)
        EXPECT_EQ(rng.Next32(), e);

    // Reseed restarts from the stored key and repeats the same words. After array seeding, GetSeed
    // reads 0.
    rng.Reseed();
    for (u32 e : expected)
        EXPECT_EQ(rng.Next32(), e);
    EXPECT_EQ(rng.GetKeyLength(), 4u);
    u32 out[4] = {};
    rng.GetKey(out);
    EXPECT_EQ(out[3], 0x456u);
    EXPECT_EQ(rng.GetSeed(), 0u);

    RNGTwister copy(rng);  // copies keep their own key too
    copy.Reseed();
    EXPECT_EQ(copy.Next32(), expected[0]);
}

// Seed(99) is stored as a key of length 1. One draw plus Skip(10) makes the count 11. Reseed
// resets the count and repeats the first word.
TEST(RNGTwister, SeedAccessorsAndReseed) {
    RNGTwister rng;
    rng.Seed(99);
    EXPECT_EQ(rng.GetKeyLength(), 1u);
    u32 out = 0;
    rng.GetKey(&out);
    EXPECT_EQ(out, 99u);
    u32 a = rng.Next32();
    rng.Skip(10);
    EXPECT_EQ(rng.GetCount(), 11u);
    rng.Reseed();
    EXPECT_EQ(rng.GetCount(), 0u);
    EXPECT_EQ(rng.Next32(), a);
}

// Bounds are inclusive. Equal bounds return lo without a draw. The full range returns the raw
// word. Any other range is lo + word % (hi - lo + 1), so 10..15 uses % 6. RangeFloat stays in [-2,
// 2).
TEST(RNGTwister, RangeRules) {
    RNGTwister rng, twin;
    rng.Seed(7);
    twin.Seed(7);
    EXPECT_EQ(rng.Range(7, 7), 7u);
    EXPECT_EQ(rng.GetCount(), 0u);  // no draw
    EXPECT_EQ(rng.Range(0, 0xFFFFFFFFu), twin.Next32());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(rng.Range(10, 15), 10u + twin.Next32() % 6u);
    for (int i = 0; i < 100; ++i) {
        f32 f = rng.RangeFloat(-2.0f, 2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LT(f, 2.0f);
    }
}

// Each word is scaled by 2^-32. The largest words must still map below 1.0f, so f * n truncated
// stays below n. The double conversion reaches exactly 1.0 for the largest word.
TEST(RandomFloats, NeverReachOne) {
    // The 128 largest words would round to exactly 1.0 in single precision.
    for (u32 word : {0xFFFFFFFFu, 0xFFFFFF80u, 0xFFFFFF7Fu}) {
        f32 f = RngWordToFloat(word);
        EXPECT_LT(f, 1.0f) << std::hex << word;
        for (i32 n : {1, 2, 3, 6, 7, 25, 100, 16384, 1000000})
            EXPECT_LT(static_cast<i32>(f * static_cast<f32>(n)), n);
    }
    EXPECT_EQ(RngWordToFloat(0u), 0.0f);
    EXPECT_EQ(RngWordToFloat(0x80000000u), 0.5f);
    EXPECT_EQ(RngWordToFloat(0xFFFFFF00u), static_cast<f32>(0xFFFFFF00u) * 0x1p-32f);  // others untouched
    EXPECT_EQ(RngWordToDouble(0xFFFFFFFFu), 1.0);
    EXPECT_EQ(RngWordToDouble(0u), 0.0);
}

// An unseeded generator yields 0 for all 20000 draws.
TEST(FastRNG, UnseededReturnsZeroForever) {
    FastRNG rng;
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(rng.Next32(), 0u);
}

// Seeding fills a 16384-word table with the twister sequence, and reads cycle through it. GetCount
// counts twister draws, not table reads, so it stays 16384 after 32768 reads. Skip(5) adds to that
// count without moving the read position. Reseed refills the same table, and reading carries on at
// position 1.
TEST(FastRNG, TableIsTheTwisterSequenceAndRepeats) {
    FastRNG rng;
    rng.Seed(1234);
    std::mt19937 reference(1234);
    std::vector<u32> firstPass;
    for (int i = 0; i < 16384; ++i) {
        firstPass.push_back(rng.Next32());
        ASSERT_EQ(firstPass.back(), reference());
    }
    for (int i = 0; i < 16384; ++i)
        ASSERT_EQ(rng.Next32(), firstPass[i]);
    EXPECT_EQ(rng.GetCount(), 16384u);

    rng.Skip(5);  // draws from the twister, the table stays
    EXPECT_EQ(rng.GetCount(), 16389u);
    EXPECT_EQ(rng.Next32(), firstPass[0]);

    rng.Reseed();  // same table again; the position carries on
    EXPECT_EQ(rng.GetCount(), 16384u);
    EXPECT_EQ(rng.Next32(), firstPass[1]);
}

// Seeding does not reset the read index. b had already read 10 words, so its next words are a's
// words from index 10, and its index reaches 30. Seeding by array gives the same first word as the
// twister with the same key.
TEST(FastRNG, SeedingKeepsTheReadPosition) {
    FastRNG a, b;
    for (int i = 0; i < 10; ++i)
        b.Next32();
    a.Seed(42);
    b.Seed(42);
    u32 aWords[30];
    for (u32& w : aWords)
        w = a.Next32();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b.Next32(), aWords[i + 10]);
    EXPECT_EQ(b.GetIndex(), 30u);

    FastRNG keyed;
    u32 key[] = {0x123, 0x234, 0x345, 0x456};
    keyed.SeedArray(key, 4);
    EXPECT_EQ(keyed.Next32(), 1067595299u);
}

// Equal bounds draw nothing, so the index stays 0. Range, NextFloat and NextDouble consume table
// words in order, using the same conversions as the free functions.
TEST(FastRNG, FloatsAndRangesDrawFromTheTable) {
    FastRNG rng, twin;
    rng.Seed(3);
    twin.Seed(3);
    EXPECT_EQ(rng.Range(4, 4), 4u);
    EXPECT_EQ(rng.GetIndex(), 0u);
    EXPECT_EQ(rng.Range(1, 6), 1u + twin.Next32() % 6u);
    EXPECT_EQ(rng.NextFloat(), RngWordToFloat(twin.Next32()));
    EXPECT_EQ(rng.NextDouble(), RngWordToDouble(twin.Next32()));
}

}  // namespace
