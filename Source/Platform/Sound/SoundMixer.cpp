// The kit's mixer (implementation).
#include "Platform/Sound/SoundMixer.h"

#include <algorithm>

namespace SoundKitDetail {
namespace {
// Gain changes (mute, unmute, stop) move this far per frame: a full-scale change takes 256
// frames (about 5 ms), short enough to feel instant and long enough not to click.
constexpr f32 kRampStep = 1.0f / 256.0f;
}  // namespace

// There is at least one voice slot, so a maxVoices of 0 still gives a working mixer.
Mixer::Mixer(u32 maxVoices) : m_voices(maxVoices == 0 ? 1 : maxVoices) {}

f32 Mixer::TargetGain(const Voice& voice) const {
    if (voice.stopping || m_busMuted[voice.bus])
        return 0.0f;
    return voice.volume;
}

// Takes the first free slot and keeps only the media pointer. Returns false for bad media or bus,
// or when every slot is busy, since no voice is taken over.
bool Mixer::Play(const Media* media, u32 bus, f32 volume, bool loop, u32 playingId) {
    if (media == nullptr || media->samples == nullptr || media->frames == 0 || bus >= kBusCount)
        return false;
    for (Voice& voice : m_voices) {
        if (voice.active)
            continue;
        voice = Voice();
        voice.media = media;
        voice.playingId = playingId;
        voice.bus = bus;
        voice.volume = volume;
        voice.loop = loop;
        voice.active = true;
        // A new voice starts at its target gain, with no fade-in; on a muted bus it starts silent.
        voice.gain = TargetGain(voice);
        return true;
    }
    return false;
}

// Only marks voices; Mix fades them out and frees them.
void Mixer::StopMedia(u32 mediaId) {
    for (Voice& voice : m_voices)
        if (voice.active && voice.media->id == mediaId)
            voice.stopping = true;
}

void Mixer::StopAll() {
    for (Voice& voice : m_voices)
        if (voice.active)
            voice.stopping = true;
}

void Mixer::PauseAll() {
    for (Voice& voice : m_voices)
        if (voice.active)
            voice.paused = true;
}

void Mixer::ResumeAll() {
    for (Voice& voice : m_voices)
        voice.paused = false;
}

void Mixer::SetBusMuted(u32 bus, bool muted) {
    if (bus < kBusCount)
        m_busMuted[bus] = muted;
}

bool Mixer::IsBusMuted(u32 bus) const {
    return bus < kBusCount && m_busMuted[bus];
}

u32 Mixer::ActiveVoices() const {
    u32 count = 0;
    for (const Voice& voice : m_voices)
        count += voice.active ? 1 : 0;
    return count;
}

// Writes interleaved stereo, so out must hold frames * 2 samples. Voices are summed in floats and
// then clamped to 16 bits.
void Mixer::Mix(i16* out, u32 frames) {
    m_accum.assign(size_t(frames) * 2, 0.0f);
    f32* accum = m_accum.data();

    for (Voice& voice : m_voices) {
        if (!voice.active)
            continue;
        // A paused voice that is also stopping is freed at once, since it is silent while paused.
        if (voice.paused) {
            if (voice.stopping)
                voice.active = false;
            continue;
        }
        const Media& media = *voice.media;
        const i16* samples = media.samples;
        const u32 channels = media.channels;
        const f32 target = TargetGain(voice);
        f32 gain = voice.gain;
        u32 position = voice.position;
        u32 done = 0;
        while (done < frames) {
            if (position >= media.frames) {
                if (!voice.loop)
                    break;
                position = 0;
            }
            // Example: 1024 output frames with 300 media frames left gives a run of 300. A looping
            // voice then restarts at frame 0 for the other 724.
            u32 run = std::min(frames - done, media.frames - position);
            f32* dst = accum + size_t(done) * 2;
            const i16* src = samples + size_t(position) * channels;
            // At a steady gain the run is a plain scaled add. A steady gain of 0 adds nothing but
            // still advances the position.
            if (gain == target) {
                if (gain != 0.0f) {
                    if (channels == 1)
                        for (u32 i = 0; i < run; ++i) {
                            f32 s = f32(src[i]) * gain;
                            dst[2 * i] += s;
                            dst[2 * i + 1] += s;
                        }
                    else
                        for (u32 i = 0; i < run; ++i) {
                            dst[2 * i] += f32(src[2 * i]) * gain;
                            dst[2 * i + 1] += f32(src[2 * i + 1]) * gain;
                        }
                }
            } else {
                // The gain moves one step per frame toward the target, so a fade from 1 to 0 takes
                // 256 frames.
                for (u32 i = 0; i < run; ++i) {
                    if (gain < target)
                        gain = std::min(target, gain + kRampStep);
                    else if (gain > target)
                        gain = std::max(target, gain - kRampStep);
                    f32 left = f32(src[i * channels]);
                    // For mono both indexes hit the same sample; for stereo they are the left and
                    // right samples.
                    f32 right = f32(src[i * channels + channels - 1]);
                    dst[2 * i] += left * gain;
                    dst[2 * i + 1] += right * gain;
                }
            }
            position += run;
            done += run;
            // A stopping voice ends in the run where its fade reached 0.
            if (voice.stopping && gain == 0.0f)
                break;
        }
        voice.gain = gain;
        voice.position = position;
        bool finished = !voice.loop && position >= media.frames;
        if (finished || (voice.stopping && gain == 0.0f))
            voice.active = false;
    }

    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        f32 v = accum[i];
        // Clamped before the cast. Example: two full-scale voices summing to 40000 give 32767
        // rather than wrapping.
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        out[i] = i16(v);
    }
}
}  // namespace SoundKitDetail
