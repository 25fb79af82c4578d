// Any bytes through the TGA codec.
#include "FuzzImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageCodec("tga", data, size);
}
