// Bank and WAV formats: the writer's output reads back, and damaged or lying files are refused
// with a reason instead of being read past their end.
#include "Platform/Sound/SoundBankFormat.h"
#include "Platform/Sound/SoundWav.h"
#include "SoundBankWriter.h"
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

using namespace SoundTest;

namespace {
// Writes value little-endian into the four bytes from at, lowest byte first, so SetU32(b, 12, 11)
// makes bytes 12 to 15 read 0B 00 00 00; indexing is unchecked, so at + 4 must not pass the
// vector's size.
void SetU32(std::vector<u8>& bytes, size_t at, u32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = u8(value >> (8 * i));
}
}  // namespace

TEST(SoundBankFormat, WriterOutputReadsBackEventForEvent) {
    using namespace SoundBankWriter;
    Writer writer(77);
    std::string error;
    ASSERT_TRUE(writer.AddEvent(1, {Play(10, SoundBank::kBusMusic, 0.25f, true, true), Stop(11)}, error));
    ASSERT_TRUE(writer.AddEvent(2, {}, error));
    ASSERT_TRUE(
        writer.AddEvent(0xFFFFFFFFu, {Mute(3), Unmute(15), StopAll(), PauseAll(), ResumeAll()}, error));
    std::vector<u8> bytes = writer.Bytes(error);
    // A 20-byte header, then one 12-byte record per event and per action: the three events hold 2
    // + 0 + 5 = 7 actions, so 20 + 3 * 12 + 7 * 12 = 140 bytes.
    ASSERT_EQ(bytes.size(), 20u + 3 * 12 + 7 * 12) << error;

    SoundBank::Bank bank;
    ASSERT_TRUE(SoundBank::Parse(bytes.data(), bytes.size(), bank, error)) << error;
    EXPECT_EQ(bank.id, 77u);
    ASSERT_EQ(bank.events.size(), 3u);
    EXPECT_EQ(bank.events[0].id, 1u);
    ASSERT_EQ(bank.events[0].actions.size(), 2u);
    const SoundBank::Action& play = bank.events[0].actions[0];
    EXPECT_EQ(play.type, SoundBank::Play);
    EXPECT_EQ(play.mediaId, 10u);
    EXPECT_EQ(play.bus, SoundBank::kBusMusic);
    EXPECT_EQ(play.volume, 0.25f);
    // The two trailing booleans given to Play come back as the Loop and LanguageSpecific flags.
    EXPECT_EQ(play.flags, SoundBank::Loop | SoundBank::LanguageSpecific);
    EXPECT_EQ(bank.events[0].actions[1].type, SoundBank::Stop);
    EXPECT_TRUE(bank.events[1].actions.empty());
    ASSERT_EQ(bank.events[2].actions.size(), 5u);
    EXPECT_EQ(bank.events[2].actions[0].type, SoundBank::MuteBus);
    EXPECT_EQ(bank.events[2].actions[0].bus, 3);
    EXPECT_EQ(bank.events[2].actions[4].type, SoundBank::ResumeAll);
    // Only media named by a Play is listed; the 11 named by Stop is not.
    EXPECT_EQ(writer.MediaIds(), std::vector<u32>{10});
}

TEST(SoundBankFormat, DamagedBanksAreRefusedWithAReason) {
    const std::vector<u8> good = FixtureBankBytes(5);
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
    };
    // The offsets follow the writer's layout: magic at 0, version at 4, event count at 12 and
    // action count at 16 in the 20-byte header, then 12-byte event records from 20 with the id at
    // their start (32 is the second event's id), and an action record at 20 + 10 * 12 with its
    // type, bus and flags in its first three bytes and its volume at 8.
    const Case cases[] = {
        {"empty", [](std::vector<u8>& b) { b.clear(); }},
        {"header cut", [](std::vector<u8>& b) { b.resize(19); }},
        {"last action cut", [](std::vector<u8>& b) { b.pop_back(); }},
        {"trailing byte", [](std::vector<u8>& b) { b.push_back(0); }},
        {"bad magic", [](std::vector<u8>& b) { b[0] = 'X'; }},
        {"future version", [](std::vector<u8>& b) { SetU32(b, 4, 2); }},
        {"event count lies", [](std::vector<u8>& b) { SetU32(b, 12, 11); }},
        {"huge event count", [](std::vector<u8>& b) { SetU32(b, 12, 0xFFFFFFFFu); }},
        {"huge action count", [](std::vector<u8>& b) { SetU32(b, 16, 0x40000000u); }},
        {"event past actions", [](std::vector<u8>& b) { SetU32(b, 20 + 4, 10); }},
        {"event count overflows", [](std::vector<u8>& b) { SetU32(b, 20 + 8, 0xFFFFFFFFu); }},
        {"duplicate event", [](std::vector<u8>& b) { std::memcpy(&b[32], &b[20], 4); }},
        {"unknown action", [](std::vector<u8>& b) { b[20 + 10 * 12] = 99; }},
        {"bus out of range", [](std::vector<u8>& b) { b[20 + 10 * 12 + 1] = 16; }},
        {"unknown flag", [](std::vector<u8>& b) { b[20 + 10 * 12 + 2] = 0x80; }},
        {"NaN volume", [](std::vector<u8>& b) { SetU32(b, 20 + 10 * 12 + 8, 0x7FC00000u); }},
        {"negative volume", [](std::vector<u8>& b) { SetU32(b, 20 + 10 * 12 + 8, 0xBF800000u); }},
    };
    // The huge counts would wrap a computed size (0x40000000 actions of 12 bytes is 0x300000000,
    // past 32 bits); 0x7FC00000 and 0xBF800000 are the float bits of a NaN and of -1.0.
    for (const Case& c : cases) {
        // Each case damages a fresh copy of the good bank, so no damage carries into the next
        // case.
        std::vector<u8> bytes = good;
        c.damage(bytes);
        SoundBank::Bank bank;
        std::string error;
        EXPECT_FALSE(SoundBank::Parse(bytes.data(), bytes.size(), bank, error)) << c.name;
        // A refusal must also say why: a false return with an empty error still fails the case.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(SoundBankWriterText, DescriptionBuildsTheBank) {
    // The parser must accept all of this: '#' starts a comment even after an action, ids may be
    // decimal or 0x hex, and ';' separates an event's actions with or without spaces around it.
    const char* text =
        "# the menu bank\n"
        "bank 0x50C6BE23\n"
        "event 0x12EED4E2 play 1001 effects 0.8   # button\n"
        "event 0x42E4B15E play 2001 music 0.6 loop; stop 1001\n"
        "event 0x9F4ECA07 mute music\n"
        "event 7 pauseall ; resumeall;stopall\n";
    SoundBankWriter::Writer writer;
    std::string error;
    ASSERT_TRUE(SoundBankWriter::ParseDescription(text, writer, error)) << error;
    EXPECT_EQ(writer.GetBankId(), 0x50C6BE23u);
    std::vector<u8> bytes = writer.Bytes(error);
    SoundBank::Bank bank;
    ASSERT_TRUE(SoundBank::Parse(bytes.data(), bytes.size(), bank, error)) << error;
    ASSERT_EQ(bank.events.size(), 4u);
    EXPECT_EQ(bank.events[1].id, 0x42E4B15Eu);
    ASSERT_EQ(bank.events[1].actions.size(), 2u);
    EXPECT_EQ(bank.events[1].actions[0].bus, SoundBank::kBusMusic);
    EXPECT_EQ(bank.events[1].actions[0].flags, SoundBank::Loop);
    EXPECT_FLOAT_EQ(bank.events[1].actions[0].volume, 0.6f);
    EXPECT_EQ(bank.events[1].actions[1].type, SoundBank::Stop);
    EXPECT_EQ(bank.events[2].actions[0].type, SoundBank::MuteBus);
    EXPECT_EQ(bank.events[3].actions.size(), 3u);
    // 1001 appears once, although the stop in the second event names it again.
    EXPECT_EQ(writer.MediaIds(), (std::vector<u32>{1001, 2001}));
}

TEST(SoundBankWriterText, MistakesNameTheirLine) {
    // Each description is paired with text its error must contain: the line number for most
    // mistakes, or the offending word or subject. 0x1FFFFFFFF needs 33 bits, so it cannot be an
    // event id.
    const std::pair<const char*, const char*> cases[] = {
        {"event 1 play 5 effects 1\n", "no 'bank"},
        {"bank 1\nbank 2\n", "line 2"},
        {"bank 1\nevent 1 play 5 effects\n", "line 2"},
        {"bank 1\nevent 1 play 5 lounge 1\n", "line 2"},
        {"bank 1\nevent 1 play 5 music 9\n", "volume"},
        {"bank 1\nevent 1 play 5 music 1 forever\n", "forever"},
        {"bank 1\nevent 1 mute 16\n", "line 2"},
        {"bank 1\nevent 1 stop\n", "line 2"},
        {"bank 1\nevent 1 jump\n", "jump"},
        {"bank 1\nevent 0x1FFFFFFFF stop 1\n", "line 2"},
        {"bank 1\nevent 1 stop 2\nevent 1 stop 3\n", "twice"},
    };
    for (const auto& c : cases) {
        SoundBankWriter::Writer writer;
        std::string error;
        EXPECT_FALSE(SoundBankWriter::ParseDescription(c.first, writer, error)) << c.first;
        EXPECT_NE(error.find(c.second), std::string::npos) << c.first << " -> " << error;
    }
}

TEST(SoundWavFormat, ReadsMonoAndStereoPcm16) {
    // Both 16-bit extremes are included, so any offset or clipping in the copy would show.
    std::vector<i16> samples = {0, 100, -100, 32767, -32768, 5};
    for (u32 channels : {1u, 2u}) {
        // The six samples make six frames in mono and three in stereo.
        std::vector<u8> wav = SoundBankWriter::WavBytes(samples, channels, 22050);
        SoundWav::Info info;
        std::string error;
        ASSERT_TRUE(SoundWav::Parse(wav.data(), wav.size(), info, error)) << error;
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.rate, 22050u);
        EXPECT_EQ(info.frames, samples.size() / channels);
        std::vector<i16> out(samples.size());
        // Converting at the file's own rate must give back the samples unchanged.
        SoundWav::Convert(wav.data(), info, 22050, out.data());
        EXPECT_EQ(out, samples);
    }
}

TEST(SoundWavFormat, ResamplingKeepsDurationAndInterpolates) {
    // 24 kHz -> 48 kHz: twice the frames, the new ones half-way between their neighbours.
    std::vector<i16> ramp = {0, 1000, 2000, 3000};
    std::vector<u8> wav = SoundBankWriter::WavBytes(ramp, 1, 24000);
    SoundWav::Info info;
    std::string error;
    ASSERT_TRUE(SoundWav::Parse(wav.data(), wav.size(), info, error));
    ASSERT_EQ(SoundWav::ConvertedFrames(info, 48000), 8u);
    std::vector<i16> out(8);
    SoundWav::Convert(wav.data(), info, 48000, out.data());
    // Each new frame is the mean of its neighbours (500 between 0 and 1000); the last has no frame
    // after it and repeats 3000.
    EXPECT_EQ(out, (std::vector<i16>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));

    // 44.1 kHz -> 48 kHz over one second keeps one second.
    std::vector<u8> tone = ToneWav(440.0, 1000, 1.0, 44100, 2);
    ASSERT_TRUE(SoundWav::Parse(tone.data(), tone.size(), info, error));
    // 44100 frames at 44100 Hz become 48000 frames at 48000 Hz.
    EXPECT_EQ(SoundWav::ConvertedFrames(info, 48000), 48000u);
}

TEST(SoundWavFormat, DamagedOrLyingFilesAreRefused) {
    const std::vector<u8> good = SoundBankWriter::WavBytes({1, 2, 3, 4}, 1, 48000);
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
    };
    // Offsets are those of the canonical PCM WAV header: RIFF size at 4, 'WAVE' at 8, format chunk
    // size at 16, format tag at 20, channels at 22, rate at 24, block align at 32, bits per sample
    // at 34, the data id at 36 and its size at 40. The cut drops one 2-byte sample, 7 is not a
    // whole number of samples, and 4 is not the block align that mono 16-bit needs, which is 2.
    const Case cases[] = {
        {"empty", [](std::vector<u8>& b) { b.clear(); }},
        {"RIFF only", [](std::vector<u8>& b) { b.resize(8); }},
        {"cut in the data", [](std::vector<u8>& b) { b.resize(b.size() - 2); }},
        {"RIFF size past the end", [](std::vector<u8>& b) { SetU32(b, 4, 1000); }},
        {"data size past the end", [](std::vector<u8>& b) { SetU32(b, 40, 0x7FFFFFF0u); }},
        {"data size odd", [](std::vector<u8>& b) { SetU32(b, 40, 7); }},
        {"no samples", [](std::vector<u8>& b) { SetU32(b, 40, 0); }},
        {"format chunk past the end", [](std::vector<u8>& b) { SetU32(b, 16, 0xFFFFFFF0u); }},
        {"format chunk too short", [](std::vector<u8>& b) { SetU32(b, 16, 8); }},
        {"not PCM", [](std::vector<u8>& b) { b[20] = 3; }},
        {"8-bit", [](std::vector<u8>& b) { b[34] = 8; }},
        {"three channels", [](std::vector<u8>& b) { b[22] = 3; }},
        {"rate zero", [](std::vector<u8>& b) { SetU32(b, 24, 0); }},
        {"block align lies", [](std::vector<u8>& b) { b[32] = 4; }},
        {"not WAVE", [](std::vector<u8>& b) { b[8] = 'X'; }},
        {"no data chunk", [](std::vector<u8>& b) { b[36] = 'x'; }},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes = good;
        c.damage(bytes);
        SoundWav::Info info;
        std::string error;
        EXPECT_FALSE(SoundWav::Parse(bytes.data(), bytes.size(), info, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}
