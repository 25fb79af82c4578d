// Picture files for the friends-page tests: the bytes of small uncompressed TGAs, a format the
// social provider's picture decoder reads.
#pragma once

#include <array>
#include <string>

using TgaColour = std::array<unsigned char, 3>;

// An uncompressed 32-bit TGA of width x height, opaque, in three bands of equal size across its
// longer side: left, middle and right when it is wider than tall, else top, middle and bottom.
inline std::string TgaBands(int width, int height, const TgaColour& first, const TgaColour& middle,
                            const TgaColour& last) {
    std::string t(18, '\0');
    t[2] = 2;  // uncompressed true colour
    t[12] = static_cast<char>(width & 0xFF);
    t[13] = static_cast<char>(width >> 8);
    t[14] = static_cast<char>(height & 0xFF);
    t[15] = static_cast<char>(height >> 8);
    t[16] = 32;    // bits a pixel
    t[17] = 0x28;  // top-down, 8 bits of alpha
    const bool wide = width > height;
    const int side = wide ? width : height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int along = (wide ? x : y) * 3 / side;
            const TgaColour& c = along == 0 ? first : (along == 1 ? middle : last);
            t += std::string{static_cast<char>(c[2]), static_cast<char>(c[1]), static_cast<char>(c[0]),
                             static_cast<char>(255)};
        }
    return t;
}

// A 2 x 2 TGA of one opaque colour.
inline std::string Tga(unsigned char r, unsigned char g, unsigned char b) {
    const TgaColour c = {r, g, b};
    return TgaBands(2, 2, c, c, c);
}
