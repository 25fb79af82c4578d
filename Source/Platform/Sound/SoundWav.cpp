// WAV PCM16 reader for the kit's media, with conversion to the kit's output rate (implementation).
#include "Platform/Sound/SoundWav.h"
#include "Tessam/ByteOrder.h"

#include <cstring>

namespace SoundWav {
namespace {
// Reads one little-endian 16-bit sample as signed.
i16 S16(const u8* p) {
    return i16(ReadLE16(p));
}

bool Reject(std::string& error, const char* reason) {
    error = reason;
    return false;
}
}  // namespace

// Checks run in order: RIFF header, RIFF size against the buffer, each chunk against the RIFF end,
// then format, data and frame count. out is reset first, so a rejected file leaves default fields.
// Only the first data chunk is used, while each fmt chunk overwrites the fields read from an
// earlier one.
bool Parse(const u8* data, size_t size, Info& out, std::string& error) {
    out = Info();
    if (data == nullptr || size < 12)
        return Reject(error, "WAV shorter than its RIFF header");
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Reject(error, "not a RIFF WAVE file");
    // The RIFF size counts the bytes after its 8-byte header, so the end is size + 8. Using u64
    // keeps a size near 4 GiB from wrapping.
    u64 riffEnd = u64(ReadLE32(data + 4)) + 8;
    if (riffEnd > size)
        return Reject(error, "WAV RIFF size runs past the end of the file");

    bool haveFormat = false;
    bool haveData = false;
    u32 dataSize = 0;
    u32 blockAlign = 0;
    size_t pos = 12;
    while (pos + 8 <= riffEnd) {
        const u8* chunk = data + pos;
        u32 chunkSize = ReadLE32(chunk + 4);
        // The 64-bit sum keeps a huge chunkSize from wrapping past this check.
        if (u64(pos) + 8 + chunkSize > riffEnd)
            return Reject(error, "WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16)
                return Reject(error, "WAV format chunk too short");
            u16 format = ReadLE16(chunk + 8);
            out.channels = ReadLE16(chunk + 10);
            out.rate = ReadLE32(chunk + 12);
            blockAlign = ReadLE16(chunk + 20);
            u16 bits = ReadLE16(chunk + 22);
            if (format != 1)
                return Reject(error, "WAV is not PCM");
            if (bits != 16)
                return Reject(error, "WAV is not 16-bit");
            if (out.channels != 1 && out.channels != 2)
                return Reject(error, "WAV must be mono or stereo");
            if (out.rate < kMinRate || out.rate > kMaxRate)
                return Reject(error, "WAV sample rate out of range");
            if (blockAlign != out.channels * 2)
                return Reject(error, "WAV block alignment does not match its channels");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            haveData = true;
            dataSize = chunkSize;
            out.dataOffset = pos + 8;
        }
        // Chunks are padded to even length: a 5-byte chunk moves pos by 8 + 5 + 1 = 14.
        pos += 8 + size_t(chunkSize) + (chunkSize & 1);
    }
    if (!haveFormat)
        return Reject(error, "WAV has no format chunk");
    if (!haveData)
        return Reject(error, "WAV has no data chunk");
    // blockAlign is 2 or 4 here, since a format chunk passed the check that it equals channels *
    // 2. That makes the division safe.
    if (dataSize % blockAlign != 0)
        return Reject(error, "WAV data size is not a whole number of frames");
    if (dataSize == 0)
        return Reject(error, "WAV holds no samples");
    out.frames = dataSize / blockAlign;
    if (out.frames > kMaxFrames)
        return Reject(error, "WAV too long");
    return true;
}

u64 ConvertedFrames(const Info& info, u32 outRate) {
    if (info.rate == outRate || info.rate == 0)
        return info.frames;
    // Rounds up so the result covers the whole source. For 1000 frames from 44100 to 48000:
    // (48000000 + 44099) / 44100 = 1089.
    u64 frames = (u64(info.frames) * outRate + info.rate - 1) / info.rate;
    return frames == 0 ? 1 : frames;
}

void Convert(const u8* data, const Info& info, u32 outRate, i16* out) {
    const u8* samples = data + info.dataOffset;
    const u32 channels = info.channels;
    if (info.rate == outRate) {
        for (u64 i = 0; i < u64(info.frames) * channels; ++i)
            out[i] = S16(samples + i * 2);
        return;
    }
    u64 frames = ConvertedFrames(info, outRate);
    // Source position in 32.32 fixed point: exact enough for any length we accept.
    u64 step = (u64(info.rate) << 32) / outRate;
    u64 position = 0;
    for (u64 f = 0; f < frames; ++f, position += step) {
        u64 index = position >> 32;
        u32 frac = u32(position & 0xFFFFFFFFu);
        // Clamping index, and letting next repeat the last frame, keeps the rounded-up output
        // length from reading past the data.
        if (index >= info.frames)
            index = info.frames - 1;
        u64 next = index + 1 < info.frames ? index + 1 : index;
        for (u32 c = 0; c < channels; ++c) {
            i64 a = S16(samples + (index * channels + c) * 2);
            i64 b = S16(samples + (next * channels + c) * 2);
            // Only the top 16 bits of frac are used as a 0..65535 weight. (b - a) times that
            // weight, shifted down 16, gives linear interpolation: at frac one half, a + (b - a) /
            // 2.
            out[f * channels + c] = i16(a + (((b - a) * i64(frac >> 16)) >> 16));
        }
    }
}
}  // namespace SoundWav
