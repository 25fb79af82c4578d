// Fuzzes the screening and decoding of downloaded profile pictures into RGBA, in this process:
// the same function the picture decoder program calls, so a fault in it stops the run here.
#include "../../FuzzSupport.h"
#include "Platform/Picture/PictureDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Smaller than the game's limit, so that a header the screen misreads is past it at once
    // and each decoded picture stays quick.
    constexpr uint32_t kMaxSide = 256;
    const plat::PictureHeader header = plat::Picture_Screen(data, size, kMaxSide);
    const plat::DecodedPicture picture = plat::Picture_Decode(data, size, kMaxSide);
    if (!header.ok) {
        // Refused by the screen, so never handed to the decoding library: the refusal is the
        // screen's own.
        FuzzCheck(!header.why.empty());
        FuzzCheck(!picture.ok && picture.rgba.empty() && picture.why == header.why);
        return 0;
    }
    FuzzCheck(header.width >= 1 && header.height >= 1 && header.width <= kMaxSide &&
              header.height <= kMaxSide);
    if (picture.ok) {
        // What the library decoded is the size the screen read from the header.
        FuzzCheck(picture.width == header.width && picture.height == header.height);
        FuzzCheck(picture.rgba.size() == size_t(picture.width) * picture.height * 4);
    } else {
        FuzzCheck(!picture.why.empty() && picture.rgba.empty());
    }
    return 0;
}
