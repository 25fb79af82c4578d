// Shared by the sound tests: temporary folders, test tones, banks and packs, a fake clock and
// the kit's trace filtered by kind.
#pragma once

#include "Platform/Sound/SoundKit.h"
#include "SoundBankWriter.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace SoundTest {
// Ids used by the fixture bank (the game's own ids where the game has one).
constexpr u32 kBankId = 1355168291;
constexpr u32 kOtherBankId = 4056684167u;
constexpr u32 kToneMedia = 1001;         // 1 kHz, amplitude 16384, 0.5 s, 48 kHz mono
constexpr u32 kMusicMedia = 1002;        // 250 Hz, amplitude 8000, 0.5 s, 24 kHz stereo
constexpr u32 kEvPlayTone = 0xF8B6C09C;  // tone on effects at 0.5, looped
constexpr u32 kEvStopTone = 0xC35D7A3A;
constexpr u32 kEvPlayMusic = 0x42E4B15E;  // music on music at 1.0, looped
constexpr u32 kEvMuteMusic = 0x9F4ECA07;
constexpr u32 kEvUnmuteMusic = 0x982806E0;
constexpr u32 kEvMuteEffects = 0x8A13F4BF;
constexpr u32 kEvUnmuteEffects = 0xBE259190;
constexpr u32 kEvPause = 0xF3D86D0E;
constexpr u32 kEvResume = 0xC12C3905;
constexpr u32 kEvButton = 0x12EED4E2;  // plays the tone once

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

std::vector<i16> Tone(f64 frequency, i16 amplitude, f64 seconds, u32 rate, u32 channels);
std::vector<u8> ToneWav(f64 frequency, i16 amplitude, f64 seconds, u32 rate, u32 channels);

// The fixture bank: the events above.
SoundBankWriter::Writer FixtureBank(u32 bankId = kBankId);
std::vector<u8> FixtureBankBytes(u32 bankId = kBankId);

// Media files of the fixture bank by file name ("1001.wem").
std::map<std::string, std::vector<u8>> FixtureMedia();

// A pack at path holding name -> bytes ('/' in names become '\').
void WritePack(const std::string& path, const std::map<std::string, std::vector<u8>>& files);
const u8* PackKey();
i32 PackKeyLength();

// Writes files under folder (creating subfolders).
void WriteFiles(const std::string& folder, const std::map<std::string, std::vector<u8>>& files);

// A pack with the fixture bank and media under media/sound/.
std::map<std::string, std::vector<u8>> FixturePackFiles();

// Fake time for the engine clock; Install sets the nanosecond source, Advance moves it.
struct FakeClock {
    static void Install();
    static void Uninstall();
    static void Advance(f64 seconds);
};

std::vector<SoundKitTraceEntry> TraceOf(SoundKitTraceKind kind);
bool LogContains(const std::string& text);

// Settings for the kit: null output unless told otherwise, capturing seconds of output.
void UseNullOutputWithCapture(f32 seconds);

// Waits for work on the kit's threads: long enough for any machine (ctest's own time-out ends a
// real hang first); false on time-out.
constexpr f64 kLongWait = 240.0;
bool WaitUntil(const std::function<bool()>& done, f64 timeoutSeconds = kLongWait);
// Waits until the kit has mixed at least frames more frames.
bool WaitForFrames(u64 frames, f64 timeoutSeconds = kLongWait);
// Drains the capture.
std::vector<i16> TakeCapture();

f64 Rms(const std::vector<i16>& samples, size_t first, size_t count, u32 stride = 1);
i32 Peak(const std::vector<i16>& samples, size_t first, size_t count, u32 stride = 1);
}  // namespace SoundTest
