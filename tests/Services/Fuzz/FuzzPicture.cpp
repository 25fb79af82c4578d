// Fuzzes the decoding of downloaded profile pictures into RGBA.
#include "../../FuzzSupport.h"
#include "Platform/Services/SocialProvider.h"

#include <cstddef>
#include <cstdint>

// The decoder is a program of the game's own, built beside the game (this target depends on it).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::DecodePicture_SetProgram(PICTURE_DECODER_PATH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> rgba;
    std::string error;
    if (plat::DecodePictureRGBA(data, size, 16, 16, &rgba, &error))
        FuzzCheck(rgba.size() == 16 * 16 * 4);
    return 0;
}
