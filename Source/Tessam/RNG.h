// Random numbers. IRNG is the interface; RNGTwister is MT19937 with the reference seeding
// routines; FastRNG reads a table of 16384 words that its own twister refills at every seeding
// (one table read per draw, period 16384 until the next seeding).
//
// NextFloat is (f32)word * 2^-32 but never 1.0: the few words that would round up to 1 give the
// largest float below 1, so (i32)(NextFloat() * n) is always a valid index below n.
// NextDouble is word / 4294967295.0 and reaches both 0 and 1.
#pragma once

#include "Tessam/Array.h"

class IRNG {
public:
    virtual ~IRNG() = default;
    virtual void Seed(u32 seed) = 0;
    virtual void SeedArray(const u32* key, u32 keyLength) = 0;
    virtual u32 GetKeyLength() = 0;
    virtual u32 GetSeed() = 0;
    virtual void GetKey(u32* out) = 0;
    virtual u32 GetCount() = 0;
    virtual void Skip(u32 n) = 0;
    virtual u32 Next32() = 0;
    virtual f32 NextFloat() = 0;
    virtual f64 NextDouble() = 0;
    // lo .. hi inclusive (lo <= hi).
    virtual u32 Range(u32 lo, u32 hi) = 0;
    virtual f32 RangeFloat(f32 lo, f32 hi) = 0;
    virtual f64 RangeDouble(f64 lo, f64 hi) = 0;
    virtual void Reseed() = 0;
};

// Shared formulas over any word source.
f32 RngWordToFloat(u32 word);
f64 RngWordToDouble(u32 word);

class RNGTwister : public IRNG {
public:
    static constexpr u32 N = 624;

    RNGTwister();
    RNGTwister(const RNGTwister& other) = default;
    RNGTwister& operator=(const RNGTwister& other) = default;

    void Seed(u32 seed) override;
    // The key is copied: the caller's array may go away.
    void SeedArray(const u32* key, u32 keyLength) override;
    u32 GetKeyLength() override { return keyLength; }
    u32 GetSeed() override { return seed; }
    void GetKey(u32* out) override;
    u32 GetCount() override { return count; }
    void Skip(u32 n) override;
    u32 Next32() override;
    f32 NextFloat() override { return RngWordToFloat(Next32()); }
    f64 NextDouble() override { return RngWordToDouble(Next32()); }
    u32 Range(u32 lo, u32 hi) override;
    f32 RangeFloat(f32 lo, f32 hi) override { return lo + (hi - lo) * NextFloat(); }
    f64 RangeDouble(f64 lo, f64 hi) override { return lo + (hi - lo) * NextDouble(); }
    void Reseed() override { Init(); }

private:
    void Init();
    void InitGenrand(u32 s);
    void InitByArray(const u32* initKey, u32 keyLen);
    void Regenerate();

    u32 count;
    u32 seed;
    Array<u32> key;  // empty when seeded by a single value
    u32 keyLength;
    u32 mt[N];
    u32 index;
    u32 mag01[2];
};

class FastRNG : public IRNG {
public:
    static constexpr i32 kTableSize = 16384;

    FastRNG();

    void Seed(u32 seed) override;
    void SeedArray(const u32* key, u32 keyLength) override;
    u32 GetKeyLength() override { return twister.GetKeyLength(); }
    u32 GetSeed() override { return twister.GetSeed(); }
    void GetKey(u32* out) override { twister.GetKey(out); }
    u32 GetCount() override { return twister.GetCount(); }
    // Draws n words from the twister; the table is unchanged.
    void Skip(u32 n) override { twister.Skip(n); }
    u32 Next32() override {
        u32 v = table[static_cast<i32>(index)];
        index = (index + 1) & 0x3FFF;
        return v;
    }
    f32 NextFloat() override { return RngWordToFloat(Next32()); }
    f64 NextDouble() override { return RngWordToDouble(Next32()); }
    u32 Range(u32 lo, u32 hi) override;
    f32 RangeFloat(f32 lo, f32 hi) override { return lo + (hi - lo) * NextFloat(); }
    f64 RangeDouble(f64 lo, f64 hi) override { return lo + (hi - lo) * NextDouble(); }
    void Reseed() override;

    u32 GetIndex() const { return index; }

private:
    void Refill();

    RNGTwister twister;
    Array<u32> table;
    u32 index;
};
