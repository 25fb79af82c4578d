// Shared by the sound tests (implementation).
#include "SoundTestSupport.h"

#include "PackWriter.h"
#include "Tessam/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace SoundTest {
namespace {
// The key handed to PackWriter::Build by WritePack; PackKey and PackKeyLength expose the same
// bytes so a test can open the packs written here.
constexpr u8 kKey[] = {0x51, 0x07, 0xA3, 0x3C, 0xE8, 0x19, 0x66, 0xD2, 0x0B, 0x44};
// The fake time in nanoseconds that FakeNanos returns. It is atomic so the clock source can read
// it while a test thread moves it. It starts at one second until Install copies the real clock
// into it.
std::atomic<u64> g_fakeNanos{1000000000ull};

u64 FakeNanos() {
    return g_fakeNanos.load();
}
}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skarvo-sound-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern rather than the string's own buffer.
    const char* made = mkdtemp(buffer.data());
    if (made == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    // On failure the folder falls back to "/tmp", and the destructor checks for that value so it
    // never deletes the shared folder.
    m_path = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (m_path != "/tmp")
        std::filesystem::remove_all(m_path, ignored);
}

std::vector<i16> Tone(f64 frequency, i16 amplitude, f64 seconds, u32 rate, u32 channels) {
    // The frame count is truncated. For example, 0.5 s at 48000 Hz gives 24000 frames.
    size_t frames = size_t(seconds * rate);
    std::vector<i16> samples(frames * channels);
    for (size_t f = 0; f < frames; ++f) {
        // Sample f is amplitude·sin(2π·frequency·f/rate), rounded. At 1000 Hz and 48000 Hz a cycle
        // is 48 frames, so frame 12 gives the full amplitude (16384 for the tone media).
        i16 v = i16(std::lround(amplitude * std::sin(2.0 * M_PI * frequency * f64(f) / rate)));
        // Frames are interleaved, and every channel of a frame gets the same value.
        for (u32 c = 0; c < channels; ++c)
            samples[f * channels + c] = v;
    }
    return samples;
}

std::vector<u8> ToneWav(f64 frequency, i16 amplitude, f64 seconds, u32 rate, u32 channels) {
    return SoundBankWriter::WavBytes(Tone(frequency, amplitude, seconds, rate, channels), channels, rate);
}

SoundBankWriter::Writer FixtureBank(u32 bankId) {
    using namespace SoundBankWriter;
    Writer writer(bankId);
    std::string error;
    // The && chain stops at the first AddEvent that fails, so error holds that call's message.
    // EXPECT rather than ASSERT lets the writer still be returned.
    bool ok = writer.AddEvent(kEvPlayTone, {Play(kToneMedia, SoundBank::kBusEffects, 0.5f, true)}, error) &&
              writer.AddEvent(kEvStopTone, {Stop(kToneMedia)}, error) &&
              writer.AddEvent(kEvPlayMusic, {Play(kMusicMedia, SoundBank::kBusMusic, 1.0f, true)}, error) &&
              writer.AddEvent(kEvMuteMusic, {Mute(SoundBank::kBusMusic)}, error) &&
              writer.AddEvent(kEvUnmuteMusic, {Unmute(SoundBank::kBusMusic)}, error) &&
              writer.AddEvent(kEvMuteEffects, {Mute(SoundBank::kBusEffects)}, error) &&
              writer.AddEvent(kEvUnmuteEffects, {Unmute(SoundBank::kBusEffects)}, error) &&
              writer.AddEvent(kEvPause, {PauseAll()}, error) &&
              writer.AddEvent(kEvResume, {ResumeAll()}, error) &&
              writer.AddEvent(kEvButton, {Play(kToneMedia, SoundBank::kBusEffects, 1.0f)}, error);
    EXPECT_TRUE(ok) << error;
    return writer;
}

std::vector<u8> FixtureBankBytes(u32 bankId) {
    std::string error;
    std::vector<u8> bytes = FixtureBank(bankId).Bytes(error);
    // An empty result is taken as the failed build, and error explains it.
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

std::map<std::string, std::vector<u8>> FixtureMedia() {
    return {
        {std::to_string(kToneMedia) + ".wem", ToneWav(1000.0, 16384, 0.5, 48000, 1)},
        {std::to_string(kMusicMedia) + ".wem", ToneWav(250.0, 8000, 0.5, 24000, 2)},
    };
}

std::map<std::string, std::vector<u8>> FixturePackFiles() {
    std::map<std::string, std::vector<u8>> files;
    // Names use '/' here; WritePack turns them into '\' for the pack.
    files["media/sound/" + std::to_string(kBankId) + ".bnk"] = FixtureBankBytes();
    for (auto& media : FixtureMedia())
        files["media/sound/" + media.first] = media.second;
    return files;
}

const u8* PackKey() {
    return kKey;
}
i32 PackKeyLength() {
    return i32(sizeof(kKey));
}

void WritePack(const std::string& path, const std::map<std::string, std::vector<u8>>& files) {
    std::vector<PackWriter::Source> sources;
    for (const auto& file : files) {
        PackWriter::Source source;
        source.name = file.first;
        for (char& c : source.name)
            if (c == '/')
                c = '\\';
        source.data = file.second;
        sources.push_back(source);
    }
    std::vector<u8> pack;
    std::string error;
    // ASSERT_TRUE returns from this void function on failure, so no file is written.
    ASSERT_TRUE(PackWriter::Build(sources, kKey, PackKeyLength(), pack, error)) << error;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    ASSERT_TRUE(out.good());
}

void WriteFiles(const std::string& folder, const std::map<std::string, std::vector<u8>>& files) {
    for (const auto& file : files) {
        std::filesystem::path path = std::filesystem::path(folder) / file.first;
        // This makes the subfolders of names such as "media/sound/1001.wem" before the file is
        // opened.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.second.data()), std::streamsize(file.second.size()));
        ASSERT_TRUE(out.good()) << path;
    }
}

void FakeClock::Install() {
    // Start where the real clock stands, so a timer sampled before stays consistent.
    g_fakeNanos = Clock_GetNanoseconds();
    Clock_SetNanosecondSource(FakeNanos);
}
void FakeClock::Uninstall() {
    Clock_SetNanosecondSource(nullptr);
}
void FakeClock::Advance(f64 seconds) {
    // Rounds to whole nanoseconds; for example, 0.25 s adds 250000000.
    g_fakeNanos += u64(std::llround(seconds * 1e9));
}

std::vector<SoundKitTraceEntry> TraceOf(SoundKitTraceKind kind) {
    // Keeps matching entries in the order the trace holds them.
    std::vector<SoundKitTraceEntry> out;
    for (const SoundKitTraceEntry& entry : SoundKitTrace())
        if (entry.kind == kind)
            out.push_back(entry);
    return out;
}

bool LogContains(const std::string& text) {
    for (const std::string& line : SoundKitLog())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void UseNullOutputWithCapture(f32 seconds) {
    AK::InitSettings init;
    init.captureSeconds = seconds;
    AK::PlatformInitSettings platform;
    platform.output = AK::OutputKind::Null;
    SoundKitSetDefaultSettings(init, platform);
}

bool WaitUntil(const std::function<bool()>& done, f64 timeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<f64>(timeoutSeconds);
    // The condition is tested before the deadline, so one that holds as time runs out still
    // returns true. Between tests the loop sleeps 2 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool WaitForFrames(u64 frames, f64 timeoutSeconds) {
    // The target is fixed at call time, counting from the frames already mixed.
    const u64 target = SoundKitFramesMixed() + frames;
    return WaitUntil([target] { return SoundKitFramesMixed() >= target; }, timeoutSeconds);
}

std::vector<i16> TakeCapture() {
    std::vector<i16> all;
    std::vector<i16> block(4096 * 2);
    size_t frames;
    // Each read asks for at most 4096 two-sample frames. Reading stops when a read returns 0, and
    // frames·2 samples are kept from each block.
    while ((frames = SoundKitCaptureRead(block.data(), 4096)) > 0)
        all.insert(all.end(), block.begin(), block.begin() + frames * 2);
    return all;
}

f64 Rms(const std::vector<i16>& samples, size_t first, size_t count, u32 stride) {
    f64 sum = 0.0;
    size_t n = 0;
    // Visits first, first+stride, … up to first+count, stopping at the vector's end. Stride 2 from
    // 0 takes the left channel of stereo. For {3, 4} with stride 1 the result is √((9+16)/2) ≈
    // 3.54. An empty range gives 0.
    for (size_t i = first; i < first + count && i < samples.size(); i += stride, ++n)
        sum += f64(samples[i]) * samples[i];
    return n == 0 ? 0.0 : std::sqrt(sum / f64(n));
}

i32 Peak(const std::vector<i16>& samples, size_t first, size_t count, u32 stride) {
    i32 peak = 0;
    for (size_t i = first; i < first + count && i < samples.size(); i += stride)
        peak = std::max(peak, std::abs(i32(samples[i])));
    return peak;
}
}  // namespace SoundTest
