// The engine's stream cipher: the RC4 output generator behind a key schedule run
// several passes, with a caller-chosen number of keystream bytes dropped after keying.
// Enciphering and deciphering are the same XOR. Depends on nothing; allocates nothing.
#pragma once

#include "Tessam/Types.h"

struct CipherState {
    u32 i;
    u32 j;
    u32 S[256];
};

// Keys the state with the engine's pass count (PackKey.h). An empty or missing key is
// refused: the state is left as the identity permutation and false is returned.
bool CipherKeySchedule(CipherState* state, const u8* key, i32 keyLength, u32 discard);

// The same schedule with an explicit pass count (1 = plain RC4); passes < 1 is refused.
bool CipherKeyScheduleWithPasses(CipherState* state, const u8* key, i32 keyLength, u32 discard, i32 passes);

void CipherXorKeystream(CipherState* state, u8* data, u32 length);
void CipherXorKeystreamCopy(CipherState* state, const u8* in, u8* out, u32 length);
