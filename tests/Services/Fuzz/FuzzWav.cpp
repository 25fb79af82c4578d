// Fuzzes the WAV reader of the sound kit's media, and reads every sample it promises.
#include "Platform/Sound/SoundWav.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundWav::Info info;
    std::string error;
    if (SoundWav::Parse(data, size, info, error)) {
        // What Parse accepted must lie inside the data: touch every sample byte.
        const size_t bytes = size_t(info.frames) * info.channels * 2;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            sum += data[info.dataOffset + i];
        (void)sum;
    }
    return 0;
}
