// Picture files for the friends-page tests: the bytes of a small uncompressed TGA, a format the
// social provider's picture decoder reads.
#pragma once

#include <string>

// A 2 x 2 uncompressed 32-bit TGA of one opaque colour.
inline std::string Tga(unsigned char r, unsigned char g, unsigned char b) {
    std::string t(18, '\0');
    t[2] = 2;    // uncompressed true colour
    t[12] = 2;   // width
    t[14] = 2;   // height
    t[16] = 32;  // bits a pixel
    t[17] = 0x28;
    for (int i = 0; i < 4; i++)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r),
                         static_cast<char>(255)};
    return t;
}
