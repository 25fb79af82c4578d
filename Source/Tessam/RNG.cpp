// MT19937 (reference init_genrand / init_by_array / tempering) and the table generator.
#include "Tessam/RNG.h"

#include <cstring>

// Example: word 0x80000000 times 2^-32 gives exactly 0.5, while 0xFFFFFFFF would round up and is
// replaced by the largest float below 1.
f32 RngWordToFloat(u32 word) {
    f32 f = static_cast<f32>(word) * (1.0f / 4294967296.0f);
    // The top 128 words round to exactly 1.0 in single precision.
    return f < 1.0f ? f : 0x1.fffffep-1f;
}

// Dividing by 2^32 - 1 rather than 2^32 maps word 0 to 0.0 and 0xFFFFFFFF to exactly 1.0.
f64 RngWordToDouble(u32 word) {
    return static_cast<f64>(word) / 4294967295.0;
}

// Example: lo 5, hi 7 gives span 2, so the result is 5 + Next32() % 3, one of 5, 6 or 7.
static u32 RangeFrom(IRNG& rng, u32 lo, u32 hi) {
    if (hi == lo)
        return lo;
    u32 span = hi - lo;
    // The full 0..0xFFFFFFFF range needs its own case because span + 1 would wrap to 0 and the
    // modulo would divide by zero.
    if (span == 0xFFFFFFFFu)
        return rng.Next32();
    return lo + rng.Next32() % (span + 1);
}

// index starts at N so the first Next32 calls Regenerate; mag01 holds 0 and the twist constant,
// picked by y's low bit.
RNGTwister::RNGTwister() : count(0), seed(0), keyLength(1), index(N), mag01{0u, 0x9908B0DFu} {
    std::memset(mt, 0, sizeof(mt));
}

void RNGTwister::Seed(u32 s) {
    // Clearing the key makes Init take the InitGenrand path and makes GetKey return this seed.
    seed = s;
    key.Clear();
    keyLength = 1;
    Init();
}

void RNGTwister::SeedArray(const u32* initKey, u32 n) {
    seed = 0;
    key.Clear();
    // A null key or n of 0 leaves the key empty, so keyLength reads 0 and Init seeds with
    // InitGenrand(0).
    if (initKey)
        for (u32 i = 0; i < n; ++i)
            key.Add(initKey[i]);
    keyLength = static_cast<u32>(key.GetCount());
    Init();
}

// out must hold GetKeyLength() words, and at least one word after single-value seeding.
void RNGTwister::GetKey(u32* out) {
    if (!out)
        return;
    if (key.GetCount() == 0) {
        out[0] = seed;
        return;
    }
    for (i32 i = 0; i < key.GetCount(); ++i)
        out[i] = key[i];
}

// init_by_array needs at least one key word: an empty key seeds like Seed(0).
void RNGTwister::Init() {
    // GetCount counts draws since the last seeding, and Reseed replays the same sequence from its
    // start.
    count = 0;
    if (key.GetCount() == 0)
        InitGenrand(seed);
    else
        InitByArray(key.GetData(), static_cast<u32>(key.GetCount()));
    index = N;
}

void RNGTwister::InitGenrand(u32 s) {
    mt[0] = s;
    for (u32 i = 1; i < N; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
}

void RNGTwister::InitByArray(const u32* initKey, u32 keyLen) {
    InitGenrand(19650218u);
    u32 i = 1, j = 0;
    // Looping max(N, keyLen) times mixes in every key word even when the key is longer than 624
    // words.
    for (u32 k = (N > keyLen ? N : keyLen); k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + initKey[j] + j;
        ++i;
        ++j;
        if (i >= N) {
            // At the wrap, mt[0] takes the last word so the next step's mt[i - 1] continues the
            // chain.
            mt[0] = mt[N - 1];
            i = 1;
        }
        if (j >= keyLen)
            j = 0;
    }
    for (u32 k = N - 1; k; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
        ++i;
        if (i >= N) {
            mt[0] = mt[N - 1];
            i = 1;
        }
    }
    // Setting the top bit keeps the state nonzero, whatever the key was.
    mt[0] = 0x80000000u;
}

void RNGTwister::Regenerate() {
    constexpr u32 M = 397;
    constexpr u32 upper = 0x80000000u, lower = 0x7FFFFFFFu;
    u32 kk = 0;
    u32 y;
    // The loops split where kk + 397 runs past the end: the first 227 words read ahead, the next
    // read already regenerated words, and the last pairs mt[623] with mt[0].
    for (; kk < N - M; ++kk) {
        y = (mt[kk] & upper) | (mt[kk + 1] & lower);
        mt[kk] = mt[kk + M] ^ (y >> 1) ^ mag01[y & 1u];
    }
    for (; kk < N - 1; ++kk) {
        y = (mt[kk] & upper) | (mt[kk + 1] & lower);
        mt[kk] = mt[kk + M - N] ^ (y >> 1) ^ mag01[y & 1u];
    }
    y = (mt[N - 1] & upper) | (mt[0] & lower);
    mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ mag01[y & 1u];
    index = 0;
}

u32 RNGTwister::Next32() {
    if (index >= N)
        Regenerate();
    u32 y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    ++count;
    return y;
}

void RNGTwister::Skip(u32 n) {
    // Each skipped word is drawn, so count also advances by n.
    while (n--)
        Next32();
}

u32 RNGTwister::Range(u32 lo, u32 hi) {
    return RangeFrom(*this, lo, hi);
}

FastRNG::FastRNG() : index(0) {
    table.SetCount(kTableSize);
}

void FastRNG::Seed(u32 s) {
    twister.Seed(s);
    Refill();
}

void FastRNG::SeedArray(const u32* key, u32 keyLength) {
    twister.SeedArray(key, keyLength);
    Refill();
}

void FastRNG::Reseed() {
    twister.Reseed();
    Refill();
}

// The read position carries on into the new table.
void FastRNG::Refill() {
    // Refilling draws 16384 words, which advances the twister's count by 16384.
    u32* words = table.GetData();
    for (i32 i = 0; i < kTableSize; ++i)
        words[i] = twister.Next32();
}

u32 FastRNG::Range(u32 lo, u32 hi) {
    return RangeFrom(*this, lo, hi);
}
