// The kit's mixer on its own: levels, buses, stop, pause, loops and the voice limit.
#include "Platform/Sound/SoundMixer.h"

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

using namespace SoundKitDetail;
using namespace SoundTest;

namespace {
// Media only points into samples, so the OwnedMedia must outlive every voice playing it; frames is
// the sample count divided by channels, so 200 stereo samples make 100 frames.
struct OwnedMedia {
    OwnedMedia(u32 id, std::vector<i16> data, u32 channels) : samples(std::move(data)) {
        media.id = id;
        media.channels = channels;
        media.frames = u32(samples.size() / channels);
        media.samples = samples.data();
    }
    std::vector<i16> samples;
    Media media;
};

// Mix writes interleaved stereo, two samples per frame.
std::vector<i16> MixFrames(Mixer& mixer, u32 frames) {
    std::vector<i16> out(size_t(frames) * 2);
    mixer.Mix(out.data(), frames);
    return out;
}

std::vector<i16> Constant(i16 value, size_t count) {
    return std::vector<i16>(count, value);
}
}  // namespace

TEST(SoundMixer, VoiceLevelIsSampleTimesVolumeOnBothChannels) {
    OwnedMedia tone(1, Tone(1000.0, 16384, 0.1, 48000, 1), 1);
    Mixer mixer(8);
    // Bus 2, volume 0.5, looping.
    ASSERT_TRUE(mixer.Play(&tone.media, 2, 0.5f, true, 1));
    std::vector<i16> out = MixFrames(mixer, 4800);
    for (size_t f = 0; f < 4800; ++f) {
        // Each left sample is half the tone sample, allowing 1 for rounding, and the right sample
        // equals the left.
        ASSERT_NEAR(out[2 * f], tone.samples[f] / 2, 1) << f;
        ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
    }
    // 16384 × 0.5 = 8192.
    EXPECT_NEAR(Peak(out, 0, out.size()), 8192, 1);
}

TEST(SoundMixer, StereoMediaKeepsItsChannelsAndVoicesAdd) {
    std::vector<i16> stereo;
    for (int i = 0; i < 100; ++i) {
        stereo.push_back(1000);
        stereo.push_back(-3000);
    }
    OwnedMedia media(1, stereo, 2);
    OwnedMedia mono(2, Constant(500, 100), 1);
    Mixer mixer(8);
    ASSERT_TRUE(mixer.Play(&media.media, 1, 1.0f, false, 1));
    ASSERT_TRUE(mixer.Play(&mono.media, 2, 2.0f, false, 2));
    std::vector<i16> out = MixFrames(mixer, 50);
    // Left 1000 + 500 × 2 = 2000 and right −3000 + 500 × 2 = −2000: the mono voice adds to both
    // channels at its volume.
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[1], -2000);
}

TEST(SoundMixer, OutputClipsInsteadOfWrapping) {
    OwnedMedia loud(1, Constant(30000, 64), 1);
    OwnedMedia low(2, Constant(-30000, 64), 1);
    Mixer mixer(4);
    ASSERT_TRUE(mixer.Play(&loud.media, 1, 1.0f, false, 1));
    ASSERT_TRUE(mixer.Play(&loud.media, 1, 1.0f, false, 2));
    std::vector<i16> out = MixFrames(mixer, 8);
    // 30000 + 30000 = 60000 is clipped to 32767.
    EXPECT_EQ(out[0], 32767);
    mixer.StopAll();
    // Mixes 512 frames so that the stopped voices fade out before the next one starts.
    MixFrames(mixer, 512);
    ASSERT_TRUE(mixer.Play(&low.media, 1, 2.0f, false, 3));
    out = MixFrames(mixer, 8);
    // −30000 × 2 = −60000 is clipped to −32768.
    EXPECT_EQ(out[0], -32768);
}

TEST(SoundMixer, MutingABusSilencesOnlyItsVoicesWithoutLosingTheirPlace) {
    // Music is a ramp (sample = its frame number), so the output shows where the voice is.
    std::vector<i16> ramp(4096);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = i16(i);
    OwnedMedia music(1, ramp, 1);
    OwnedMedia effects(2, Constant(100, 48000), 1);
    Mixer mixer(8);
    ASSERT_TRUE(mixer.Play(&music.media, 1, 1.0f, true, 1));
    ASSERT_TRUE(mixer.Play(&effects.media, 2, 1.0f, true, 2));
    // Frame 15 is left sample 30: music 15 plus effects 100.
    EXPECT_EQ(MixFrames(mixer, 16)[2 * 15], 115);

    mixer.SetBusMuted(1, true);
    EXPECT_TRUE(mixer.IsBusMuted(1));
    std::vector<i16> fade = MixFrames(mixer, 1024);
    // A short fade, then only the effects bus is heard.
    EXPECT_GT(fade[0], 100);
    for (size_t i = 2 * 300; i < fade.size(); ++i)
        ASSERT_EQ(fade[i], 100) << i;
    // Muted voices still count as active.
    EXPECT_EQ(mixer.ActiveVoices(), 2u);

    // Unmuted, the music goes on where it would have been had it been heard all along.
    mixer.SetBusMuted(1, false);
    std::vector<i16> back = MixFrames(mixer, 1024);
    // The muted music kept advancing: after 16 + 1024 frames, the last frame of the next block
    // reads ramp sample 2063, plus 100. The ramp is 4096 long, so no wrap occurs.
    EXPECT_EQ(back[back.size() - 1], 16 + 1024 + 1023 + 100);
}

TEST(SoundMixer, StopFadesOutAndFreesTheVoice) {
    OwnedMedia a(1, Constant(1000, 48000), 1);
    OwnedMedia b(2, Constant(10, 48000), 1);
    Mixer mixer(8);
    ASSERT_TRUE(mixer.Play(&a.media, 1, 1.0f, true, 1));
    ASSERT_TRUE(mixer.Play(&b.media, 1, 1.0f, true, 2));
    MixFrames(mixer, 16);
    mixer.StopMedia(1);
    // The stop fades out within these 1024 frames, after which only b's 10 remains.
    std::vector<i16> out = MixFrames(mixer, 1024);
    EXPECT_EQ(out[out.size() - 1], 10);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
    mixer.StopMedia(99);  // not playing: nothing happens
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
}

TEST(SoundMixer, OneShotEndsAndLoopWraps) {
    std::vector<i16> ramp = {1, 2, 3, 4};
    OwnedMedia media(1, ramp, 1);
    Mixer mixer(4);
    ASSERT_TRUE(mixer.Play(&media.media, 1, 1.0f, false, 1));
    std::vector<i16> once = MixFrames(mixer, 6);
    // Four frames of media, then zeros; the finished voice is freed.
    EXPECT_EQ(once, (std::vector<i16>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0}));
    EXPECT_EQ(mixer.ActiveVoices(), 0u);

    ASSERT_TRUE(mixer.Play(&media.media, 1, 1.0f, true, 2));
    std::vector<i16> looped = MixFrames(mixer, 6);
    // The loop wraps after frame 4, so frames 5 and 6 read 1 and 2, and the next frame reads 3.
    EXPECT_EQ(looped, (std::vector<i16>{1, 1, 2, 2, 3, 3, 4, 4, 1, 1, 2, 2}));
    EXPECT_EQ(MixFrames(mixer, 1)[0], 3);
}

TEST(SoundMixer, PauseHoldsThePositionAndResumeGoesOn) {
    std::vector<i16> ramp = {1, 2, 3, 4, 5, 6};
    OwnedMedia media(1, ramp, 1);
    Mixer mixer(4);
    ASSERT_TRUE(mixer.Play(&media.media, 1, 1.0f, false, 1));
    // Two frames play, reading 1 and 2.
    MixFrames(mixer, 2);
    mixer.PauseAll();
    EXPECT_EQ(MixFrames(mixer, 3), Constant(0, 6));
    mixer.ResumeAll();
    // The pause held the position, so playback goes on at 3.
    EXPECT_EQ(MixFrames(mixer, 1), (std::vector<i16>{3, 3}));
}

TEST(SoundMixer, RefusesVoicesBeyondItsLimitAndBadMedia) {
    OwnedMedia media(1, Constant(1, 10), 1);
    Media empty;
    Mixer mixer(2);
    EXPECT_TRUE(mixer.Play(&media.media, 1, 1.0f, true, 1));
    EXPECT_TRUE(mixer.Play(&media.media, 1, 1.0f, true, 2));
    // The limit of 2 is reached, so a third voice is refused.
    EXPECT_FALSE(mixer.Play(&media.media, 1, 1.0f, true, 3));
    EXPECT_FALSE(mixer.Play(nullptr, 1, 1.0f, true, 4));
    // A default-constructed Media is refused.
    EXPECT_FALSE(mixer.Play(&empty, 1, 1.0f, true, 5));
    // A bus number equal to kBusCount is refused.
    EXPECT_FALSE(mixer.Play(&media.media, Mixer::kBusCount, 1.0f, true, 6));
    // Refused plays take no voice.
    EXPECT_EQ(mixer.ActiveVoices(), 2u);
}
