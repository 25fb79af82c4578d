// Writes the sound kit's banks (layout in Platform/Sound/SoundBankFormat.h) and its media
// (WAV PCM16). Deterministic: events are written in the order they were added.
//
// Bank description text, one statement a line, '#' starts a comment:
//   bank <id>
//   event <id> <action>[; <action>...]
// where an action is one of
//   play <mediaId> <bus> <volume> [loop] [lang]
//   stop <mediaId> | stopall | pauseall | resumeall | mute <bus> | unmute <bus>
// Ids are decimal or 0x hex; a bus is "music", "effects" or a number 0..15.
#pragma once

#include "Platform/Sound/SoundBankFormat.h"

#include <string>
#include <vector>

namespace SoundBankWriter {
SoundBank::Action Play(u32 mediaId, u32 bus, f32 volume, bool loop = false, bool languageSpecific = false);
SoundBank::Action Stop(u32 mediaId);
SoundBank::Action StopAll();
SoundBank::Action PauseAll();
SoundBank::Action ResumeAll();
SoundBank::Action Mute(u32 bus);
SoundBank::Action Unmute(u32 bus);

class Writer {
public:
    explicit Writer(u32 bankId = 0) : m_bankId(bankId) {}

    void SetBankId(u32 bankId) { m_bankId = bankId; }
    u32 GetBankId() const { return m_bankId; }

    // False with a message for a repeated event id or an action the format cannot hold.
    bool AddEvent(u32 eventId, const std::vector<SoundBank::Action>& actions, std::string& error);

    // The bank's bytes; empty (with a message) if they would not read back.
    std::vector<u8> Bytes(std::string& error) const;
    bool WriteFile(const std::string& path, std::string& error) const;

    // Media ids the bank plays, sorted, each once.
    std::vector<u32> MediaIds() const;

private:
    u32 m_bankId;
    std::vector<SoundBank::Event> m_events;
};

// Fills writer from a description; false with "line N: reason".
bool ParseDescription(const std::string& text, Writer& writer, std::string& error);

// A RIFF WAVE PCM16 file of interleaved samples.
std::vector<u8> WavBytes(const std::vector<i16>& samples, u32 channels, u32 rate);
bool WriteWav(const std::string& path, const std::vector<i16>& samples, u32 channels, u32 rate,
              std::string& error);

bool WriteBytes(const std::string& path, const std::vector<u8>& bytes, std::string& error);
}  // namespace SoundBankWriter
