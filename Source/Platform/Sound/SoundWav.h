// WAV PCM16 reader for the kit's media, with conversion to the kit's output rate.
#pragma once

#include "Tessam/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace SoundWav {
constexpr u32 kMinRate = 8000;
constexpr u32 kMaxRate = 192000;
// Ten minutes at the highest output rate: longer media are refused rather than allocated.
constexpr u64 kMaxFrames = u64(600) * kMaxRate;

struct Info {
    u32 channels = 0;
    u32 rate = 0;
    u32 frames = 0;
    size_t dataOffset = 0;  // first sample byte in the file
};

// Walks the RIFF chunks and checks the format and every size against the bytes.
bool Parse(const u8* data, size_t size, Info& out, std::string& error);

// Frames the media has once converted from info.rate to outRate.
u64 ConvertedFrames(const Info& info, u32 outRate);

// Writes ConvertedFrames() frames of info.channels interleaved samples, linearly resampled.
void Convert(const u8* data, const Info& info, u32 outRate, i16* out);
}  // namespace SoundWav
