// The cipher's fixed values and the packed file's key material, shared by the game
// and the pack tool so that both always agree. The key is a setting: the environment
// variable SKARVO_PACK_KEY (hex digits) overrides the built-in default for both.
// Nothing here may be printed or logged.
#pragma once

#include "Tessam/Cipher.h"
#include "Tessam/Types.h"

#include <cstdlib>

namespace PackKey {
// Passes of the key schedule over the permutation.
constexpr i32 kCipherPasses = 3;
// Keystream bytes dropped before the directory is deciphered.
constexpr u32 kDirectoryDiscard = 1536;
// An entry drops kDirectoryDiscard + storedSize % kEntryDiscardModulus bytes (a power of two).
constexpr u32 kEntryDiscardModulus = 1024;
static_assert((kEntryDiscardModulus & (kEntryDiscardModulus - 1)) == 0, "modulus is a power of two");

// The pack key is not kept as such: it is these 37 bytes passed through the keystream
// of kStoredKey with kStoredDiscard bytes dropped.
constexpr i32 kKeyLength = 37;
constexpr i32 kMaxKeyLength = 256;
constexpr u8 kStoredKey[20] = {0x9D, 0xF5, 0x8F, 0x1A, 0xB2, 0xCD, 0x7F, 0x46, 0x5B, 0xCF,
                               0x10, 0x69, 0xAE, 0xE3, 0xB9, 0x1E, 0x23, 0x4B, 0x07, 0x96};
constexpr u8 kStoredDiscard = 102;
constexpr u8 kStoredBytes[kKeyLength] = {0x31, 0xEA, 0x23, 0x99, 0xC8, 0xC6, 0x71, 0xB0, 0x33, 0x64,
                                         0xEB, 0x21, 0x89, 0x67, 0xEE, 0x6A, 0xF3, 0x95, 0x41, 0x8F,
                                         0xE3, 0x2D, 0x48, 0x7F, 0x84, 0xFD, 0x80, 0x12, 0x34, 0x84,
                                         0x75, 0xA2, 0x31, 0xDF, 0x66, 0x2E, 0x3F};
constexpr const char* kEnvironmentName = "SKARVO_PACK_KEY";

inline u32 EntryDiscard(u32 storedSize) {
    return kDirectoryDiscard + (storedSize & (kEntryDiscardModulus - 1));
}

inline i32 HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The built-in key: stored bytes through the stored key's keystream.
inline i32 BuildDefault(u8* out, i32 capacity) {
    if (out == nullptr || capacity < kKeyLength)
        return 0;
    CipherState state;
    CipherKeySchedule(&state, kStoredKey, (i32)sizeof(kStoredKey), kStoredDiscard);
    CipherXorKeystreamCopy(&state, kStoredBytes, out, (u32)kKeyLength);
    return kKeyLength;
}

// Writes the pack key into out and returns its length. The override, when set, must
// be 1 to kMaxKeyLength bytes of hex; a malformed one gives 0 (no key) rather than a
// silent fall-back to the default.
inline i32 Build(u8* out, i32 capacity) {
    const char* text = getenv(kEnvironmentName);
    if (text == nullptr || text[0] == 0)
        return BuildDefault(out, capacity);
    i32 length = 0;
    for (const char* p = text; *p; p += 2) {
        i32 hi = HexDigit(p[0]);
        i32 lo = p[1] ? HexDigit(p[1]) : -1;
        if (hi < 0 || lo < 0 || length >= capacity || length >= kMaxKeyLength)
            return 0;
        out[length++] = (u8)(hi * 16 + lo);
    }
    return length;
}
}  // namespace PackKey
