// The platform's string: UTF-8 text. Made from and turned back into UTF-32 little-endian
// bytes, which is how the engine's wide strings reach the platform. Code points that are
// not Unicode scalar values become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// From length * 4 bytes of UTF-32 LE (a trailing partial character is dropped).
std::string Utf8FromUtf32LE(const void* bytes, size_t byteCount);

// UTF-8 to code points; malformed sequences become U+FFFD.
std::vector<uint32_t> CodePointsFromUtf8(const std::string& text);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(const char* text, size_t length);

void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace plat
