// The platform's string (implementation).
#include "Platform/Services/PlatformString.h"

namespace plat {

namespace {
// Unicode scalar values are at most U+10FFFF and lie outside the surrogate range U+D800 to U+DFFF,
// which UTF-8 may not carry.
bool IsScalar(uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes one sequence at text[i]; returns its length, or 0 when malformed.
size_t DecodeOne(const unsigned char* s, size_t n, uint32_t* cp) {
    unsigned char c = s[0];
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t len;
    uint32_t v, min;
    // The lead byte's high bits give the sequence length and its low bits the first payload bits.
    // min is the smallest code point that needs this length, so an overlong C0 80 (value 0, below
    // 0x80) is refused. A stray continuation byte, or a lead from F8 up, falls to the else.
    if ((c & 0xE0) == 0xC0) {
        len = 2, v = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, v = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, v = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed. Callers pass n of at least 1, since
    // s[0] is read first.
    if (len > n)
        return 0;
    for (size_t k = 1; k < len; k++) {
        if ((s[k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (s[k] & 0x3F);
    }
    if (v < min || !IsScalar(v))
        return 0;
    *cp = v;
    return len;
}
}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
    // A surrogate or an out-of-range value read from UTF-32 is written as U+FFFD.
    if (!IsScalar(cp))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

std::string Utf8FromUtf32LE(const void* bytes, size_t byteCount) {
    const unsigned char* b = (const unsigned char*)bytes;
    std::string out;
    if (!b)
        return out;
    for (size_t i = 0; i + 4 <= byteCount; i += 4) {
        uint32_t cp = (uint32_t)b[i] | ((uint32_t)b[i + 1] << 8) | ((uint32_t)b[i + 2] << 16) |
                      ((uint32_t)b[i + 3] << 24);
        AppendUtf8(out, cp);
    }
    return out;
}

std::vector<uint32_t> CodePointsFromUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    const unsigned char* s = (const unsigned char*)text.data();
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        size_t len = DecodeOne(s + i, n - i, &cp);
        // Each refused byte gives one U+FFFD, and decoding resumes at the next byte. A cut-off E2
        // 82 therefore gives two U+FFFD, because the 82 is then a stray continuation byte.
        if (len == 0) {
            out.push_back(0xFFFD);
            i++;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

bool IsValidUtf8(const char* text, size_t length) {
    const unsigned char* s = (const unsigned char*)text;
    for (size_t i = 0; i < length;) {
        uint32_t cp;
        size_t len = DecodeOne(s + i, length - i, &cp);
        // Empty text is valid.
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

}  // namespace plat
