// The game's own small programs, built with it and installed beside its executable (see
// Child_ProgramPath), and what the game and each of them agree on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Decodes one picture. Standard input: the picture's bytes (at most kPictureMaxInput). Standard
// output: two 32-bit numbers in this machine's order, its width and height (each at most
// kPictureMaxSide), then its pixels as 8-bit RGBA rows; or two zeros and why it could not be
// decoded. It ends itself after kPictureTimeLimitSeconds, and the game does not wait longer.
inline constexpr char kPictureDecoderProgram[] = "skarvo-picture-decoder";
inline constexpr uint32_t kPictureMaxSide = 4096;
inline constexpr size_t kPictureMaxInput = size_t(64) << 20;
inline constexpr int kPictureTimeLimitSeconds = 10;

}  // namespace plat
