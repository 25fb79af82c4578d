// The engine's stream cipher (implementation).
#include "Tessam/Cipher.h"
#include "Tessam/PackKey.h"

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

void CipherXorKeystreamCopy(CipherState* state, const u8* in, u8* out, u32 length) {
    u32* S = state->S;
    u32 i = state->i & 0xFF;
    u32 j = state->j & 0xFF;
    for (u32 n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        u32 si = S[i];
        j = (j + si) & 0xFF;
        u32 sj = S[j];
        S[i] = sj;
        S[j] = si;
        out[n] = (u8)(in[n] ^ S[(si + sj) & 0xFF]);
    }
    state->i = i;
    state->j = j;
}

void CipherXorKeystream(CipherState* state, u8* data, u32 length) {
    CipherXorKeystreamCopy(state, data, data, length);
}
