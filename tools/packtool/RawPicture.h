// Pictures stored raw: the pack tool turns each PNG of the game into the engine's raw texture
// container (version 3, one level, rows top first), so that loading it is an inflate and an
// upload with no picture decode. The entry keeps its name: the engine tells the two forms apart
// by their first bytes. Pixels are 8-bit RGBA, or 16 bits (each a little-endian word, red in the
// highest bits): RGBA4444 for the pictures that show no banding at 16 levels a channel (the font
// atlases, white and black letters whose only soft part is the edge's alpha, and the sprite sheets
// of flat cartoon colours: skaters, crowd, icons), rounded to the nearest level so that a flat
// colour stays flat; RGBA4444 with an ordered 4 x 4 dither for the skin cards, whose small
// gradients would band; RGB565, dithered the same way, for the pictures with no transparency at
// all (the backdrops), so that their smooth dark gradients do not break into bands. The user
// interface atlas and the halfpipe fronts keep 8 bits: their large smooth gradients show the
// 16-level dither as grain.
#pragma once

#include "Tessam/Types.h"

#include <string>
#include <vector>

namespace RawPicture {
constexpr u32 kHeaderSize = 52;

// RGBA4444Dithered is stored as RGBA4444; only the rounding of the colour differs.
enum class Pixels { RGBA8888, RGBA4444, RGBA4444Dithered, RGB565 };

// True for an entry the pack keeps raw: a ".png" file that holds a PNG signature (any other
// file is stored as it is).
bool IsPicture(const std::string& storedName, const std::vector<u8>& data);

// The pixels a picture of that stored name and those w x h RGBA pixels is kept in.
Pixels PixelsFor(const std::string& storedName, const u8* rgba, u32 width, u32 height);

// The raw container of w x h RGBA pixels (4 bytes each, rows top first), stored as `pixels`.
std::vector<u8> Container(const u8* rgba, u32 width, u32 height, Pixels pixels);

// The PNG of that stored name decoded (as the game decodes it) into a raw container, in the
// pixels PixelsFor chooses; false with a reason.
bool FromPng(const std::string& storedName, const std::vector<u8>& png, std::vector<u8>& raw,
             std::string& error);

// A raw container this tool writes back to 8-bit RGBA (16-bit channels widened to the nearest:
// 15 -> 255, 31 -> 255, 63 -> 255; RGB565 gives alpha 255);
// false when the bytes are not one.
bool Read(const std::vector<u8>& raw, u32* width, u32* height, std::vector<u8>* rgba);
}  // namespace RawPicture
