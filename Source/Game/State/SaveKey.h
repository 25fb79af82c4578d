// The key of the save records: 94 printable ASCII characters, used without a terminating zero,
// and the keystream bytes dropped after keying. The key is a setting: the environment variable
// SKARVO_SAVE_KEY (1 to 256 printable ASCII characters) overrides the built-in default. A file
// written under one key reads only under the same key. Kept here only; never printed or logged.
#pragma once

#include "Tessam/Types.h"

namespace SaveKey {
constexpr i32 kDefaultLength = 94;
constexpr i32 kMaxLength = 256;
// Keystream bytes dropped after keying, the same for every record type.
constexpr u32 kDiscard = 768;
constexpr const char* kEnvironmentName = "SKARVO_SAVE_KEY";

// Writes the key in effect into out (capacity at least kMaxLength) and returns its length. A
// malformed override (empty, too long, or with characters outside 32..126) is not used: the
// default is, and *overrideRefused (when given) says so.
i32 Build(u8* out, i32 capacity, bool* overrideRefused = nullptr);

// Why the override in the environment is not used ("it is longer than 256 characters", ...);
// null when there is none or it is used.
const char* OverrideRefusal();

// Whether the key in effect is the one SKARVO_SAVE_KEY sets (it is set, and not refused): only then
// do the player's messages name the variable.
bool OverrideInUse();

// The key in effect, built on construction.
struct Material {
    Material() { length = Build(bytes, kMaxLength); }
    u8 bytes[kMaxLength];
    i32 length;
};
}  // namespace SaveKey
