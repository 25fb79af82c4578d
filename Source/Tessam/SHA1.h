// The hash interface and its one implementation, SHA-1 (FIPS 180). The packed file
// proves its deciphered directory with it. Built on the caller's stack; allocates nothing.
#pragma once

#include "Tessam/Types.h"

class IHash {
public:
    virtual ~IHash() {}
    virtual void Reset() = 0;
    virtual void Update(const u8* data, u32 length) = 0;
    virtual void UpdateMasked(const u8* data, u32 length, u8 mask) = 0;
    virtual void Final() = 0;
    // Writes the digest so that the bytes at out are in the standard order; returns the word count.
    virtual i32 GetDigest(u32* out) = 0;
    virtual i32 GetDigestSize() = 0;
    virtual i32 GetBlockSize() = 0;
};

class SHA1 : public IHash {
public:
    enum { DigestSize = 20, BlockSize = 64 };

    SHA1();
    void Reset() override;
    void Update(const u8* data, u32 length) override;
    void UpdateMasked(const u8* data, u32 length, u8 mask) override;
    void Final() override;
    i32 GetDigest(u32* out) override;
    i32 GetDigestSize() override { return DigestSize; }
    i32 GetBlockSize() override { return BlockSize; }

    // The 20 digest bytes in standard order.
    void GetDigestBytes(u8* out) const;

private:
    void Compress();

    u32 m_state[5];
    u32 m_w[80];
    u8 m_block[64];
    u32 m_blockUsed;
    u64 m_byteCount;
};
