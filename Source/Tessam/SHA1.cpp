// The hash interface and its one implementation, SHA-1 (FIPS 180) (implementation).
#include "Tessam/SHA1.h"

#include <cstring>

// Rotate left; every caller passes n of 1, 5 or 30, so both shifts stay below 32.
static inline u32 Rol(u32 v, u32 n) {
    return (v << n) | (v >> (32 - n));
}

SHA1::SHA1() {
    Reset();
}

// Besides the initial hash words, empties the partial block and byte count, so one object can hash
// message after message.
void SHA1::Reset() {
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
    m_blockUsed = 0;
    m_byteCount = 0;
    memset(m_block, 0, sizeof(m_block));
}

void SHA1::Compress() {
    u32* w = m_w;
    // Reads the block as 16 big-endian words, then expands them to the 80-word schedule.
    for (u32 t = 0; t < 16; ++t) {
        const u8* b = m_block + t * 4;
        w[t] = ((u32)b[0] << 24) | ((u32)b[1] << 16) | ((u32)b[2] << 8) | (u32)b[3];
    }
    for (u32 t = 16; t < 80; ++t)
        w[t] = Rol(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    u32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (u32 t = 0; t < 80; ++t) {
        u32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        u32 temp = Rol(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = temp;
    }
    // The round results are added to the previous state, not stored in its place.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

// Fills the partial block and compresses each time it reaches 64 bytes. With 40 bytes waiting and
// 100 given, 24 complete the block, the next 64 make another, and 12 stay in m_block.
void SHA1::Update(const u8* data, u32 length) {
    m_byteCount += length;
    while (length > 0) {
        u32 take = 64 - m_blockUsed;
        if (take > length)
            take = length;
        memcpy(m_block + m_blockUsed, data, take);
        m_blockUsed += take;
        data += take;
        length -= take;
        if (m_blockUsed == 64) {
            Compress();
            m_blockUsed = 0;
        }
    }
}

// Hashes each byte XORed with mask, one byte at a time; data itself is not changed.
void SHA1::UpdateMasked(const u8* data, u32 length, u8 mask) {
    m_byteCount += length;
    for (u32 n = 0; n < length; ++n) {
        m_block[m_blockUsed++] = (u8)(data[n] ^ mask);
        if (m_blockUsed == 64) {
            Compress();
            m_blockUsed = 0;
        }
    }
}

void SHA1::Final() {
    // Full 64-bit bit count: messages of 512 MiB and more still hash correctly.
    u64 bits = m_byteCount * 8;
    // Appends the 0x80 marker; the bit count then fills the last 8 bytes of a block, big-endian.
    m_block[m_blockUsed++] = 0x80;
    // More than 56 bytes leaves no room for the count. With 60 bytes waiting, the marker makes 61,
    // so the block is zero-filled and compressed, and the count goes in a fresh zero block. With
    // 55 bytes, the marker ends at 56 and the count fits.
    if (m_blockUsed > 56) {
        memset(m_block + m_blockUsed, 0, 64 - m_blockUsed);
        Compress();
        m_blockUsed = 0;
    }
    memset(m_block + m_blockUsed, 0, 56 - m_blockUsed);
    for (u32 n = 0; n < 8; ++n)
        m_block[56 + n] = (u8)(bits >> (56 - 8 * n));
    Compress();
    // The state now holds the digest; Reset is needed before hashing another message.
    m_blockUsed = 0;
}

void SHA1::GetDigestBytes(u8* out) const {
    for (u32 n = 0; n < 5; ++n) {
        out[n * 4 + 0] = (u8)(m_state[n] >> 24);
        out[n * 4 + 1] = (u8)(m_state[n] >> 16);
        out[n * 4 + 2] = (u8)(m_state[n] >> 8);
        out[n * 4 + 3] = (u8)(m_state[n]);
    }
}

// Writes the 20 digest bytes through out, so out must hold 5 words; the byte order is standard,
// not the host's word order.
i32 SHA1::GetDigest(u32* out) {
    GetDigestBytes((u8*)out);
    return 5;
}
