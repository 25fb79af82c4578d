// The game's own small programs, built with it and installed beside its executable (see
// Child_ProgramPath), and what the game and each of them agree on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Decodes one picture. Standard input: the picture's bytes (at most kPictureMaxInput). Standard
// output: two 32-bit numbers in this machine's order, its width and height (each at most
// kPictureMaxSide), then its pixels as 8-bit RGBA rows; or two zeros and why it could not be
// decoded. It ends itself once it has used kPictureCpuLimitSeconds of processor time (a machine
// busy with other work slows it down without making it spend more), or after
// kPictureTimeLimitSeconds by the clock, far more, and the game does not wait longer.
inline constexpr char kPictureDecoderProgram[] = "skarvo-picture-decoder";
inline constexpr uint32_t kPictureMaxSide = 4096;
inline constexpr size_t kPictureMaxInput = size_t(64) << 20;
inline constexpr int kPictureCpuLimitSeconds = 10;
inline constexpr int kPictureTimeLimitSeconds = 120;

// Shows an error in a message box: `skarvo-alert <the game's process id> [<the game's X window>]`,
// the title, a NUL and the message on standard input. Given the game's window, the box belongs to
// it (it stays above it, kept centred on it as that window moves or is resized). Exits 0 once the box is
// closed; 1, with why on standard output, when no box could be shown. It leads a process group of its own and
// ends the whole group when the game ends.
inline constexpr char kAlertProgram[] = "skarvo-alert";

}  // namespace plat
