// The game's only door to the sound kit: start and stop it, feed it the frame, load banks by id,
// post events by id now or after a delay. All functions run on the main thread.
//
// Delayed events count down on the sound clock, which stops while the kit is suspended: a pause
// does not make them fall due.
#pragma once

#include "Tessam/Types.h"

class CAkDefaultIOHookBlocking;

struct DelayedSoundEvent {
    u32 eventId;
    u32 gameObject;
    f32 delay;  // seconds left
};

namespace Sound {
// basePath "media/sound/"; packPath and key of the packed resource file, or null to read
// plain files under the base path. A failed step leaves the game without sound, harmlessly.
void Init(const char* basePath, const char* packPath, const u8* key, i32 keyLength);
void Term();
// Posts the delayed events that fell due, then renders; returns the kit's render result.
i32 Update();
// Returns the playing id, 0 on failure. Game object 0 is posted without registration.
u32 PostEvent(u32 eventId, u32 gameObject);
void PostEventDelayed(u32 eventId, u32 gameObject, f32 delaySeconds);
i32 LoadBank(u32 bankId);
void Suspend();
void Resume();

bool IsRunning();
bool IsSuspended();
i32 GetDelayedCount();
const DelayedSoundEvent& GetDelayed(i32 index);
CAkDefaultIOHookBlocking& GetFileHook();
}  // namespace Sound
