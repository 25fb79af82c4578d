// Fuzzes the WAV reader of the sound kit's media and the conversion to the kit's output rate
// that the kit runs on every file it accepts. The last byte of the input picks the output rate
// (the media's own, the rates of real outputs, the ends of the range, one off the media's).
#include "../../FuzzSupport.h"
#include "Platform/Sound/SoundWav.h"
#include "Tessam/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SoundWav::Info info;
    std::string error;
    if (!SoundWav::Parse(data, size, info, error)) {
        FuzzCheck(!error.empty());
        return 0;
    }
    // What Parse accepted lies inside the data and is a whole number of frames.
    FuzzCheck(info.channels == 1 || info.channels == 2);
    FuzzCheck(info.frames > 0 && info.dataOffset + size_t(info.frames) * info.channels * 2 <= size);

    const u32 rates[] = {info.rate,          8000,          11025,        22050, 44100, 48000, 96000,
                         SoundWav::kMaxRate, info.rate + 1, info.rate - 1};
    const u32 outRate = rates[data[size - 1] % (sizeof rates / sizeof rates[0])];
    const u64 frames = SoundWav::ConvertedFrames(info, outRate);
    FuzzCheck(frames >= 1);
    if (frames > SoundWav::kMaxFrames)
        return 0;  // the kit refuses it
    // Exactly the promised room: writing one sample more is a heap overflow.
    std::vector<i16> out(size_t(frames) * info.channels);
    SoundWav::Convert(data, info, outRate, out.data());
    // The converted media starts with the media's first frame; at the media's own rate it is
    // the media's samples unchanged.
    const u8* samples = data + info.dataOffset;
    const size_t checked = outRate == info.rate ? out.size() : info.channels;
    for (size_t i = 0; i < checked; ++i)
        FuzzCheck(out[i] == i16(ReadLE16(samples + i * 2)));
    return 0;
}
