// Any bytes through the GIF codec.
#include "FuzzImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Huge logical screens are legal and only cost time (they are filled row by row); the
    // unit tests cover them. Keep the fuzzer on the parsing.
    if (size >= 10 && static_cast<u64>(data[6] | (data[7] << 8)) * (data[8] | (data[9] << 8)) > 2048 * 2048)
        return 0;
    return FuzzImageCodec("gif", data, size);
}
