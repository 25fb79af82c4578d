// The kit's mixer: voices over decoded media, buses with mute, stereo 16-bit output.
// Not thread-safe on its own: the kit holds its mixer lock around every call.
#pragma once

#include "Tessam/Types.h"

#include <vector>

namespace SoundKitDetail {
// Decoded media at the output rate. Owned by the kit; outlives every voice that plays it.
struct Media {
    u32 id = 0;
    u32 channels = 0;  // 1 or 2
    u32 frames = 0;
    i16* samples = nullptr;
};

class Mixer {
public:
    static constexpr u32 kBusCount = 16;

    explicit Mixer(u32 maxVoices);

    // Starts a voice; false when every voice is busy.
    bool Play(const Media* media, u32 bus, f32 volume, bool loop, u32 playingId);
    void StopMedia(u32 mediaId);
    void StopAll();
    void PauseAll();
    void ResumeAll();
    void SetBusMuted(u32 bus, bool muted);
    bool IsBusMuted(u32 bus) const;

    // Mixes frames stereo frames into out (interleaved left, right).
    void Mix(i16* out, u32 frames);

    u32 ActiveVoices() const;

private:
    struct Voice {
        const Media* media = nullptr;
        u32 playingId = 0;
        u32 bus = 0;
        u32 position = 0;  // next frame
        f32 volume = 0.0f;
        f32 gain = 0.0f;  // gain reached at the end of the last block
        bool loop = false;
        bool paused = false;    // paused by PauseAll
        bool stopping = false;  // fades out over one block, then frees
        bool active = false;
    };

    f32 TargetGain(const Voice& voice) const;

    std::vector<Voice> m_voices;
    std::vector<f32> m_accum;
    bool m_busMuted[kBusCount] = {};
};
}  // namespace SoundKitDetail
