// The sound kit's bank file ("<bankId>.bnk") and its reader.
//
// All integers are unsigned 32-bit little-endian, the volume an IEEE 754 float, little-endian.
//
//   offset        size       field
//   0             4          magic "SKBK"
//   4             4          format version (1)
//   8             4          bank id (must equal the id the bank is loaded by)
//   12            4          event count E (at most kMaxEvents)
//   16            4          action count A (at most kMaxActions)
//   20            12 * E     events: event id, first action index, action count
//   20 + 12E      12 * A     actions: u8 type, u8 bus, u8 flags, u8 0, u32 media id, f32 volume
//
// The file is exactly 20 + 12E + 12A bytes. Event ids are unique in a bank; every event's actions
// lie inside the action table. Posting an event runs its actions in order:
//   Play       start media <id>.wem on the bus at the volume (flag Loop: loop until stopped)
//   Stop       stop every voice of the media
//   StopAll    stop every voice
//   PauseAll   pause every voice
//   ResumeAll  resume the voices that PauseAll paused
//   MuteBus    silence the bus (voices keep their place)
//   UnmuteBus  let the bus be heard again
// Media "<id>.wem" are RIFF WAVE files, PCM 16-bit, mono or stereo, 8000..192000 Hz, opened by id
// through the file hook (flag LanguageSpecific: from the current language folder).
#pragma once

#include "Tessam/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace SoundBank {
constexpr u8 kMagic[4] = {'S', 'K', 'B', 'K'};
constexpr u32 kVersion = 1;
constexpr u32 kHeaderSize = 20;
constexpr u32 kEventSize = 12;
constexpr u32 kActionSize = 12;
constexpr u32 kMaxEvents = 65536;
constexpr u32 kMaxActions = 65536;
constexpr u32 kMaxBus = 15;
constexpr f32 kMaxVolume = 4.0f;

// Buses the game's two sound options switch.
constexpr u32 kBusMusic = 1;
constexpr u32 kBusEffects = 2;

enum ActionType : u8 {
    Play = 1,
    Stop = 2,
    StopAll = 3,
    PauseAll = 4,
    ResumeAll = 5,
    MuteBus = 6,
    UnmuteBus = 7,
};

enum ActionFlags : u8 {
    Loop = 1,
    LanguageSpecific = 2,
    KnownFlags = Loop | LanguageSpecific,
};

struct Action {
    u8 type = 0;
    u8 bus = 0;
    u8 flags = 0;
    u32 mediaId = 0;
    f32 volume = 1.0f;
};

struct Event {
    u32 id = 0;
    std::vector<Action> actions;
};

struct Bank {
    u32 id = 0;
    std::vector<Event> events;
};

// Parses and checks a whole bank. On failure returns false with a one-line reason in error.
bool Parse(const u8* data, size_t size, Bank& out, std::string& error);

const char* ActionName(u8 type);
}  // namespace SoundBank
