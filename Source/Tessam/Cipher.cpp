// The engine's stream cipher (implementation).
#include "Tessam/Cipher.h"
#include "Tessam/PackKey.h"

#include <cstring>

static void CipherReset(CipherState* state) {
    state->i = 0;
    state->j = 0;
    for (u32 k = 0; k < 256; ++k)
        state->S[k] = k;
}

bool CipherKeyScheduleWithPasses(CipherState* state, const u8* key, i32 keyLength, u32 discard, i32 passes) {
    CipherReset(state);
    // An empty key would read outside the key; refuse it rather than make a weak stream.
    if (key == nullptr || keyLength < 1 || passes < 1)
        return false;

    u32* S = state->S;
    u32 j = 0;
    i32 p = 0;
    for (i32 pass = 0; pass < passes; ++pass) {
        for (u32 k = 0; k < 256; ++k) {
            j = (j + S[k] + key[p]) & 0xFF;
            u32 t = S[k];
            S[k] = S[j];
            S[j] = t;
            if (++p == keyLength)
                p = 0;
        }
    }

    u32 si = 0, sj = 0;
    for (u32 n = 0; n < discard; ++n) {
        si = (si + 1) & 0xFF;
        sj = (sj + S[si]) & 0xFF;
        u32 t = S[si];
        S[si] = S[sj];
        S[sj] = t;
    }
    state->i = si;
    state->j = sj;
    return true;
}

bool CipherKeySchedule(CipherState* state, const u8* key, i32 keyLength, u32 discard) {
    return CipherKeyScheduleWithPasses(state, key, keyLength, discard, PackKey::kCipherPasses);
}

// One keystream byte into byte b of keystream: SLOT is S[i] for the already advanced i; S[i]
// and S[j] swap. Written out in place: the compiler schedules the eight copies best this way.
#define TESSAM_KEYSTREAM_BYTE(SLOT, b)                      \
    do {                                                    \
        const u32 si = SLOT;                                \
        j = (j + si) & 0xFF;                                \
        const u32 sj = S[j];                                \
        SLOT = sj;                                          \
        S[j] = si;                                          \
        keystream |= (u64)S[(si + sj) & 0xFF] << (8 * (b)); \
    } while (0)
#define TESSAM_KEYSTREAM_FIXED(b) TESSAM_KEYSTREAM_BYTE(Si[(b) + 1], b)
#define TESSAM_KEYSTREAM_WRAP(b)        \
    do {                                \
        i = (i + 1) & 0xFF;             \
        TESSAM_KEYSTREAM_BYTE(S[i], b); \
    } while (0)

// The generator is sequential by nature, so the speed is in what surrounds it: the table is a
// local copy (the data pointers cannot alias it, so nothing is reloaded after a byte is stored),
// eight keystream bytes are gathered into one word and XORed with one load and one store, and
// while i does not wrap inside the eight its slots are fixed offsets from one pointer.
void CipherXorKeystreamCopy(CipherState* state, const u8* in, u8* out, u32 length) {
    u32 S[256];
    std::memcpy(S, state->S, sizeof S);
    u32 i = state->i & 0xFF;
    u32 j = state->j & 0xFF;
    u32 n = 0;
    for (; n + 8 <= length; n += 8) {
        u64 keystream = 0;
        if (i < 248) {
            u32* Si = S + i;
            TESSAM_KEYSTREAM_FIXED(0);
            TESSAM_KEYSTREAM_FIXED(1);
            TESSAM_KEYSTREAM_FIXED(2);
            TESSAM_KEYSTREAM_FIXED(3);
            TESSAM_KEYSTREAM_FIXED(4);
            TESSAM_KEYSTREAM_FIXED(5);
            TESSAM_KEYSTREAM_FIXED(6);
            TESSAM_KEYSTREAM_FIXED(7);
            i += 8;
        } else {
            TESSAM_KEYSTREAM_WRAP(0);
            TESSAM_KEYSTREAM_WRAP(1);
            TESSAM_KEYSTREAM_WRAP(2);
            TESSAM_KEYSTREAM_WRAP(3);
            TESSAM_KEYSTREAM_WRAP(4);
            TESSAM_KEYSTREAM_WRAP(5);
            TESSAM_KEYSTREAM_WRAP(6);
            TESSAM_KEYSTREAM_WRAP(7);
        }
        u64 word;
        std::memcpy(&word, in + n, 8);
        word ^= keystream;
        std::memcpy(out + n, &word, 8);
    }
    for (; n < length; ++n) {
        u64 keystream = 0;
        TESSAM_KEYSTREAM_WRAP(0);
        out[n] = (u8)(in[n] ^ keystream);
    }
    std::memcpy(state->S, S, sizeof S);
    state->i = i;
    state->j = j;
}

#undef TESSAM_KEYSTREAM_WRAP
#undef TESSAM_KEYSTREAM_FIXED
#undef TESSAM_KEYSTREAM_BYTE

void CipherXorKeystream(CipherState* state, u8* data, u32 length) {
    CipherXorKeystreamCopy(state, data, data, length);
}
