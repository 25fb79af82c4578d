// The save records' key: the built-in default and its override from the environment.
#include "Game/State/SaveKey.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr char kDefaultKey[SaveKey::kDefaultLength + 1] =
    "'uBf{up]i(F1AAf}aYhc0%QT1QPce0x)Zxo(AG_753ELHv:p)^S);,x.JIKSCiG!#s+1Qf7ad3.1IC9IEUFW^]BHK-rdHp";
static_assert(sizeof(kDefaultKey) == SaveKey::kDefaultLength + 1, "the key is 94 characters");

// Null for a usable override, else why it is not.
const char* Refusal(const char* text) {
    size_t n = std::strlen(text);
    // The rules are checked in order: empty, too long, then each character from the first. The
    // first rule that fails gives the reason, so "ab\tc" is refused for its tab.
    if (n == 0)
        return "it is empty";
    if (n > static_cast<size_t>(SaveKey::kMaxLength))
        return "it is longer than 256 characters";
    for (size_t k = 0; k < n; ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        // 127 (DEL) counts with 0..31 as a control character. Every byte of a non-ASCII UTF-8
        // character is above 127.
        if (c < 32 || c == 127)
            return "it holds a control character such as a tab or a line break";
        if (c > 127)
            return "it holds a character outside printable ASCII";
    }
    return nullptr;
}
}  // namespace

namespace SaveKey {
i32 Build(u8* out, i32 capacity, bool* overrideRefused) {
    if (overrideRefused)
        *overrideRefused = false;
    const char* text = std::getenv(kEnvironmentName);
    // A refused override is dropped here: the default is used and the flag is set, rather than the
    // bad text being used.
    if (text != nullptr && Refusal(text) != nullptr) {
        if (overrideRefused)
            *overrideRefused = true;
        text = nullptr;
    }
    if (text == nullptr)
        text = kDefaultKey;
    i32 n = static_cast<i32>(std::strlen(text));
    // When out is null or too small for the key in effect, nothing is written and 0 is returned.
    // The default key needs a capacity of at least 94.
    if (out == nullptr || capacity < n)
        return 0;
    std::memcpy(out, text, static_cast<size_t>(n));
    return n;
}

bool OverrideInUse() {
    // The environment is read again on each call, so both functions report on the variable as it
    // is now.
    const char* text = std::getenv(kEnvironmentName);
    return text != nullptr && Refusal(text) == nullptr;
}

const char* OverrideRefusal() {
    const char* text = std::getenv(kEnvironmentName);
    return text != nullptr ? Refusal(text) : nullptr;
}
}  // namespace SaveKey
