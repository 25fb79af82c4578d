// Decodes one picture from outside (a friend's profile picture) into 8-bit RGBA rows. The
// decoding library is old and trusts the picture: it allocates whatever size the header claims
// (a 54-byte BMP can ask for gigabytes, or for a byte count that wraps and is then overrun) and
// stops the process on some damaged data. So every picture is screened first: its format is told
// the way the library tells it, its width and height are read from its header, and anything past
// the limits, in a format the screen does not know, or a PNG whose image data does not inflate
// cleanly, is refused before the library sees a byte of it. The picture decoder program calls
// this; the fuzz target calls it in its own process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// What the screen read from a picture's header.
struct PictureHeader {
    bool ok = false;               // decodable within the limits
    const char* format = nullptr;  // "PNG", "BMP", "TGA", "JPEG"; null when not told (a PSD is refused)
    uint32_t width = 0, height = 0;
    std::string why;  // why not, when refused
};

// Reads the header of the picture (its format, width and height) without decoding it; refuses
// sides of 0 or over maxSide, formats other than those above, and damaged PNG image data.
PictureHeader Picture_Screen(const unsigned char* data, size_t size, uint32_t maxSide);

struct DecodedPicture {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes
    std::string why;                  // why not, when not decoded
};

// Screens the picture and decodes it only if the screen lets it through.
DecodedPicture Picture_Decode(const unsigned char* data, size_t size, uint32_t maxSide);

}  // namespace plat
