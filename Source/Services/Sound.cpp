// The game's only door to the sound kit (implementation).
#include "Services/Sound.h"

#include "Platform/Sound/SoundKit.h"
#include "Services/SoundFileHook.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Clock.h"

#include <cstdlib>

namespace AK {
// The kit's memory manager allocates its pools through these.
void* AllocHook(size_t size) {
    return std::malloc(size);
}
void FreeHook(void* pointer) {
    std::free(pointer);
}
}  // namespace AK

namespace {
constexpr u32 kMemoryPools = 20;
constexpr u32 kCodecVorbis = 4;
constexpr u32 kCodecAac = 10;
constexpr u32 kAudioCategoryAmbient = 0;
constexpr u32 kMixWithOthers = 1;
constexpr u32 kListenerMask = 1;
constexpr u32 kMediaRate = 44100;

struct SoundState {
    bool running = false;
    bool suspended = false;
    // Sound-clock time between the last Update and Suspend: counted by the first Update after Resume.
    f64 carried = 0.0;
    CAkDefaultIOHookBlocking hook;
    ArrayFixed<DelayedSoundEvent> delayed;
    CTimer<CLK_MACH> clock;
};

SoundState& State() {
    static SoundState state;
    return state;
}
}  // namespace

namespace Sound {
void Init(const char* basePath, const char* packPath, const u8* key, i32 keyLength) {
    SoundState& s = State();
    // Cleared first, so IsRunning stays false when any step below returns early.
    s.running = false;
    s.suspended = false;

    AK::MemSettings memory;
    memory.numPools = kMemoryPools;
    if (SoundKitInitMemory(memory) != AK::Success)
        return;

    AK::StreamMgrSettings streams;
    SoundKitGetDefaultStreamSettings(streams);
    if (SoundKitCreateStreamManager(streams) == nullptr)
        return;

    AK::DeviceSettings device;
    SoundKitGetDefaultDeviceSettings(device);
    device.useStreamCache = true;

    // Without both a pack path and a key, no pack is opened and the hook reads plain files.
    if (packPath != nullptr && key != nullptr)
        s.hook.OpenPack(packPath, key, keyLength);

    if (s.hook.Init(device, false) != AK::Success)
        return;

    CString<char> base(basePath != nullptr ? basePath : "");
    // A trailing slash is ensured: "media/sound" becomes "media/sound/", and an empty or null base
    // becomes "/".
    if (base.GetLength() == 0 || base[base.GetLength() - 1] != '/')
        base.Append("/");
    s.hook.SetBasePath(base.c_str());

    AK::InitSettings init;
    AK::PlatformInitSettings platform;
    SoundKitGetDefaultInitSettings(init);
    SoundKitGetDefaultPlatformInitSettings(platform);
    // The game's media are all made at 44.1 kHz: mixing at their rate keeps each as it is made,
    // instead of a resampled copy 9% larger in memory for the whole game.
    init.sampleRate = kMediaRate;
    platform.audioCategory = kAudioCategoryAmbient;
    platform.audioCategoryOptions = kMixWithOthers;
    if (SoundKitInit(init, platform) != AK::Success)
        return;

    SoundKitRegisterCodec(0, kCodecVorbis, AK::CreateVorbisFileSource, AK::CreateVorbisBankSource);
    SoundKitRegisterCodec(0, kCodecAac, AK::CreateAacFileSource, AK::CreateAacBankSource);

    s.running = true;
    s.suspended = false;
    s.carried = 0.0;
    // Sampled twice so the first Update's duration is measured from here, not from the clock's
    // construction.
    s.clock.Sample();
    s.clock.Sample();
}

void Term() {
    SoundState& s = State();
    // The kit stops before its device and stream manager are torn down, and kit memory goes last.
    SoundKitTerm();
    s.hook.Term();
    if (AK::IStreamMgr* streams = SoundKitGetStreamManager())
        streams->Destroy();
    s.hook.ClosePack();
    SoundKitTermMemory();
    // Delayed events die with the kit.
    s.delayed.Clear();
    s.running = false;
    s.suspended = false;
}

i32 Update() {
    SoundState& s = State();
    s.clock.Sample();
    // Time since the previous sample plus what Suspend carried, so time before a suspend is not
    // lost.
    f32 elapsed = f32(f64(s.clock.GetDuration()) * s.clock.GetSecondConvert() + s.carried);
    s.carried = 0.0;
    // i advances only when nothing is removed, since RemoveAt shifts the next entry into slot i.
    // Example: a delay of 0.05 with 0.016 s frames falls due on the fourth Update, at -0.014.
    for (i32 i = 0; i < s.delayed.GetCount();) {
        DelayedSoundEvent& entry = s.delayed[i];
        entry.delay -= elapsed;
        if (entry.delay <= 0.0f) {
            u32 eventId = entry.eventId;
            u32 gameObject = entry.gameObject;
            s.delayed.RemoveAt(i);
            PostEvent(eventId, gameObject);
        } else
            ++i;
    }
    return SoundKitRenderAudio();
}

u32 PostEvent(u32 eventId, u32 gameObject) {
    // A nonzero object is registered again on every post, with listener mask 1.
    if (gameObject != 0)
        SoundKitRegisterGameObject(gameObject, "AutoGameObject", kListenerMask);
    return SoundKitPostEvent(eventId, gameObject, 0, nullptr, nullptr, 0, nullptr, 0);
}

void PostEventDelayed(u32 eventId, u32 gameObject, f32 delaySeconds) {
    // The delay counts sound time; a delay of 0 or less is posted on the next Update, not now.
    State().delayed.Add(DelayedSoundEvent{eventId, gameObject, delaySeconds});
}

i32 LoadBank(u32 bankId) {
    return SoundKitLoadBank(bankId, AK::DefaultPoolId);
}

void Suspend() {
    SoundState& s = State();
    // Repeated calls are ignored, so the same span is not carried twice.
    if (s.suspended)
        return;
    s.suspended = true;
    s.clock.Sample();
    // Time since the last Update is kept now; Resume's Reset then drops the suspended span.
    s.carried += f64(s.clock.GetDuration()) * s.clock.GetSecondConvert();
    SoundKitSuspend(false);
}

void Resume() {
    SoundState& s = State();
    if (!s.suspended)
        return;
    s.suspended = false;
    // Re-base: the time spent suspended is not sound time.
    s.clock.Reset();
    SoundKitWakeupFromSuspend();
}

bool IsRunning() {
    return State().running;
}
bool IsSuspended() {
    return State().suspended;
}
i32 GetDelayedCount() {
    return State().delayed.GetCount();
}
// index is not checked; callers keep it below GetDelayedCount.
const DelayedSoundEvent& GetDelayed(i32 index) {
    return State().delayed[index];
}
CAkDefaultIOHookBlocking& GetFileHook() {
    return State().hook;
}
}  // namespace Sound
