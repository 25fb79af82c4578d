// The kit's sound engine: banks, game objects, events, render, suspend and wake-up.
//
// Posted events queue until the next render, which applies their actions to the mixer in post
// order. The output (device or null) pulls mixed blocks from its own thread.
#include "Platform/Sound/SoundBankFormat.h"
#include "Platform/Sound/SoundKitLocal.h"
#include "Platform/Sound/SoundMixer.h"
#include "Platform/Sound/SoundOutput.h"
#include "Platform/Sound/SoundWav.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

using namespace SoundKitDetail;

namespace {
// An event as kept after loading: the bank it came from, named in duplicate-event messages, and
// its own copy of the actions.
struct LoadedEvent {
    u32 bankId;
    std::vector<SoundBank::Action> actions;
};

// A posted event waiting for the next render or suspend; ApplyEvent reads only eventId and
// playingId from it.
struct PendingEvent {
    u32 eventId;
    u32 gameObject;
    u32 playingId;
};

// The two factories SoundKitRegisterCodec stores for one company and codec id pair.
struct Codec {
    AK::CodecFactory fileSource;
    AK::CodecFactory bankSource;
};

// The single engine state reached through TheEngine. The output thread takes only mixerMutex and
// captureMutex; where mutex and mixerMutex are both held, mutex is taken first.
struct Engine {
    // Guards everything but the mixer, the output and the capture.
    std::mutex mutex;
    bool initialised = false;
    bool suspended = false;
    // Keeps the render "kit not running" message to one; only Init clears it.
    bool renderFailureLogged = false;
    AK::InitSettings settings;
    std::set<u32> banks;
    std::unordered_map<u32, LoadedEvent> events;
    // Decoded media by id, owned here and freed in Term; one entry serves every bank whose actions
    // play that id.
    std::unordered_map<u32, Media*> media;
    std::unordered_map<u32, std::string> gameObjects;
    std::map<std::pair<u32, u32>, Codec> codecs;
    std::vector<PendingEvent> pending;
    // Next playing id handed out when a post brings none; restarted at 1 by Init.
    u32 nextPlayingId = 1;
    // Count of successful renders, stamped on every trace.
    u64 renders = 0;
    std::unique_ptr<Output> output;

    // The output's thread takes this one alone.
    std::mutex mixerMutex;
    std::unique_ptr<Mixer> mixer;

    std::mutex captureMutex;
    // Sized by Init to captureSeconds times the sample rate, times two channels; empty means
    // capture is off.
    std::vector<i16> capture;  // ring of stereo samples
    // captureStart indexes the oldest sample and captureCount counts samples, not frames.
    size_t captureStart = 0;
    size_t captureCount = 0;

    // Atomic because the output thread adds to it outside mutex and SoundKitFramesMixed reads it
    // without a lock; nothing resets it.
    std::atomic<u64> framesMixed{0};
};

// A function-local static, so it is built on first use.
Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// Bank loads run one at a time (the device serves one file at a time anyway).
std::mutex g_loadMutex;

// Runs on the output's thread with the Engine pointer given when the output was opened; it fills
// frames stereo frames and copies them into the capture ring.
void RenderBlockFromOutput(void* user, i16* out, u32 frames) {
    Engine& engine = *static_cast<Engine*>(user);
    {
        std::lock_guard<std::mutex> lock(engine.mixerMutex);
        if (engine.mixer != nullptr)
            engine.mixer->Mix(out, frames);
        else
            std::memset(out, 0, size_t(frames) * 4);
    }
    // Silent frames count too, so this measures how much the output has pulled.
    engine.framesMixed += frames;

    std::lock_guard<std::mutex> lock(engine.captureMutex);
    const size_t capacity = engine.capture.size();
    if (capacity == 0)
        return;
    // Every sample is appended after the newest; once the ring is full the oldest is overwritten
    // by moving the start. With capacity 4, start 0 and count 4, the next sample goes to index 0
    // and start becomes 1.
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        size_t at = (engine.captureStart + engine.captureCount) % capacity;
        engine.capture[at] = out[i];
        if (engine.captureCount < capacity)
            ++engine.captureCount;
        else
            engine.captureStart = (engine.captureStart + 1) % capacity;
    }
}

// The samples came from KitAlloc and the struct from new, so each is released its own way; null is
// ignored.
void FreeMedia(Media* media) {
    if (media == nullptr)
        return;
    KitFree(media->samples);
    delete media;
}

// Decodes a media file into kit memory at the output rate; null (and a reason) on failure.
Media* DecodeMedia(u32 mediaId, const KitBuffer& file, u32 outRate, std::string& error) {
    SoundWav::Info info;
    if (!SoundWav::Parse(file.Data(), file.Size(), info, error))
        return nullptr;
    // Frame count after resampling to outRate, checked against kMaxFrames before the allocation
    // size is computed.
    u64 frames = SoundWav::ConvertedFrames(info, outRate);
    if (frames > SoundWav::kMaxFrames) {
        error = "media too long";
        return nullptr;
    }
    // Frames times channels interleaved 16-bit samples.
    i16* samples = static_cast<i16*>(KitAlloc(size_t(frames) * info.channels * sizeof(i16)));
    if (samples == nullptr) {
        error = "out of kit memory";
        return nullptr;
    }
    SoundWav::Convert(file.Data(), info, outRate, samples);
    Media* media = new Media();
    media->id = mediaId;
    media->channels = info.channels;
    media->frames = u32(frames);
    media->samples = samples;
    return media;
}

// Runs one posted event's actions in bank order; the caller holds both mutex and mixerMutex, and
// the mixer exists while initialised.
void ApplyEvent(Engine& engine, const PendingEvent& posted) {
    auto it = engine.events.find(posted.eventId);
    if (it == engine.events.end())
        return;  // checked when posted; the bank cannot go away before Term
    for (const SoundBank::Action& action : it->second.actions) {
        switch (action.type) {
            case SoundBank::Play: {
                auto found = engine.media.find(action.mediaId);
                // Media that failed to decode at load is logged on every play; the event's later
                // actions still run because break leaves only the switch.
                if (found == engine.media.end()) {
                    LogError("event " + std::to_string(posted.eventId) + ": media " +
                             std::to_string(action.mediaId) + " is not loaded");
                    break;
                }
                // The Loop flag selects looping, and the post's playing id is passed on to the
                // mixer.
                if (!engine.mixer->Play(found->second, action.bus, action.volume,
                                        (action.flags & SoundBank::Loop) != 0, posted.playingId))
                    LogError("event " + std::to_string(posted.eventId) + ": no free voice");
                break;
            }
            // Stop uses only the media id; the action's bus and volume play no part.
            case SoundBank::Stop:
                engine.mixer->StopMedia(action.mediaId);
                break;
            case SoundBank::StopAll:
                engine.mixer->StopAll();
                break;
            case SoundBank::PauseAll:
                engine.mixer->PauseAll();
                break;
            case SoundBank::ResumeAll:
                engine.mixer->ResumeAll();
                break;
            case SoundBank::MuteBus:
                engine.mixer->SetBusMuted(action.bus, true);
                break;
            case SoundBank::UnmuteBus:
                engine.mixer->SetBusMuted(action.bus, false);
                break;
            default:
                break;
        }
    }
}

// Under engine.mutex.
void ApplyPending(Engine& engine) {
    // Takes mixerMutex inside engine.mutex, the same order as Init and Term, applies the posts in
    // the order they were made, then empties the list.
    std::lock_guard<std::mutex> lock(engine.mixerMutex);
    for (const PendingEvent& posted : engine.pending)
        ApplyEvent(engine, posted);
    engine.pending.clear();
}

bool ValidSettings(const AK::InitSettings& settings) {
    return settings.maxVoices >= 1 && settings.maxVoices <= 1024 &&
           settings.sampleRate >= SoundWav::kMinRate && settings.sampleRate <= SoundWav::kMaxRate &&
           settings.bufferFrames >= 64 && settings.bufferFrames <= 8192 && settings.captureSeconds >= 0.0f &&
           settings.captureSeconds <= 600.0f;
}
}  // namespace

namespace AK {
// Our media are PCM WAV only: no Vorbis or AAC decoder is part of this kit.
void* CreateVorbisFileSource() {
    // All four factories return null.
    return nullptr;
}
void* CreateVorbisBankSource() {
    return nullptr;
}
void* CreateAacFileSource() {
    return nullptr;
}
void* CreateAacBankSource() {
    return nullptr;
}
}  // namespace AK

namespace {
// Guards the two default settings, which are copied in and out whole.
std::mutex g_defaultsMutex;
// Default-constructed until SoundKitSetDefaultSettings stores others.
AK::InitSettings g_defaultInit;
AK::PlatformInitSettings g_defaultPlatform;
}  // namespace

void SoundKitGetDefaultInitSettings(AK::InitSettings& out) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    out = g_defaultInit;
}

void SoundKitGetDefaultPlatformInitSettings(AK::PlatformInitSettings& out) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    out = g_defaultPlatform;
}

void SoundKitSetDefaultSettings(const AK::InitSettings& init, const AK::PlatformInitSettings& platform) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    g_defaultInit = init;
    g_defaultPlatform = platform;
}

// Checks run in order (not already running, memory and stream managers present, settings in
// range); a failed check is traced and returns with the engine unchanged.
AK::Result SoundKitInit(const AK::InitSettings& settings, const AK::PlatformInitSettings& platform) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    AK::Result result = AK::Success;
    if (engine.initialised) {
        LogError("init: already running");
        result = AK::Fail;
    } else if (!SoundKitIsMemoryInitialized() || SoundKitGetStreamManager() == nullptr) {
        LogError("init: needs the memory manager and the stream manager");
        result = AK::Fail;
    } else if (!ValidSettings(settings)) {
        LogError("init: settings out of range");
        result = AK::InvalidParameter;
    }
    if (result != AK::Success) {
        Trace(SoundKitTraceKind::Init, 0, 0, 0, result, engine.renders);
        return result;
    }

    {
        std::lock_guard<std::mutex> mixerLock(engine.mixerMutex);
        // The mixer exists before any output is opened, so the first block the output pulls finds
        // it.
        engine.mixer = std::make_unique<Mixer>(settings.maxVoices);
    }
    {
        std::lock_guard<std::mutex> captureLock(engine.captureMutex);
        // Fractional frames are truncated: 2 s at 48000 Hz gives 96000 frames, 192000 samples.
        engine.capture.assign(size_t(settings.captureSeconds * f32(settings.sampleRate)) * 2, 0);
        engine.captureStart = 0;
        engine.captureCount = 0;
    }

    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // Device forces the device output; Auto tries it unless SDL_AUDIODRIVER is "dummy"; any other
    // kind goes straight to the null output.
    bool wantDevice = platform.output == AK::OutputKind::Device ||
                      (platform.output == AK::OutputKind::Auto &&
                       !(driver != nullptr && std::strcmp(driver, "dummy") == 0));
    if (wantDevice) {
        std::string error;
        engine.output = OpenDeviceOutput(settings.sampleRate, settings.bufferFrames, RenderBlockFromOutput,
                                         &engine, error);
        if (engine.output == nullptr) {
            // Only a forced device makes the failure fatal; the mixer is released again and the
            // kit stays not initialised.
            if (platform.output == AK::OutputKind::Device) {
                LogError("init: " + error);
                std::lock_guard<std::mutex> mixerLock(engine.mixerMutex);
                engine.mixer.reset();
                Trace(SoundKitTraceKind::Init, 0, 0, 0, AK::Fail, engine.renders);
                return AK::Fail;
            }
            // Under Auto a device failure falls back to the null output below.
            LogInfo(error + "; using the null output");
        }
    }
    if (engine.output == nullptr)
        engine.output =
            OpenNullOutput(settings.sampleRate, settings.bufferFrames, RenderBlockFromOutput, &engine);

    // The engine is marked running only once an output exists, so every later call may use
    // engine.output.
    engine.settings = settings;
    engine.initialised = true;
    engine.suspended = false;
    engine.renderFailureLogged = false;
    // Playing ids and the render count restart with each Init.
    engine.nextPlayingId = 1;
    engine.renders = 0;
    LogInfo("running on the " + engine.output->Name() + " output at " + std::to_string(settings.sampleRate) +
            " Hz");
    Trace(SoundKitTraceKind::Init, 0, 0, 0, AK::Success, engine.renders);
    return AK::Success;
}

bool SoundKitIsInitialized() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.initialised;
}

void SoundKitTerm() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised)
        return;
    // The output stops first: after this no thread mixes.
    engine.output.reset();
    {
        // Play was given Media pointers, so the media below are freed only after the mixer is
        // gone.
        std::lock_guard<std::mutex> mixerLock(engine.mixerMutex);
        engine.mixer.reset();
    }
    for (auto& entry : engine.media)
        FreeMedia(entry.second);
    engine.media.clear();
    engine.events.clear();
    engine.banks.clear();
    engine.gameObjects.clear();
    engine.codecs.clear();
    engine.pending.clear();
    {
        std::lock_guard<std::mutex> captureLock(engine.captureMutex);
        engine.capture.clear();
        engine.captureStart = 0;
        engine.captureCount = 0;
    }
    engine.initialised = false;
    engine.suspended = false;
    Trace(SoundKitTraceKind::Term, 0, 0, 0, AK::Success, engine.renders);
}

// Stores or replaces the factory pair for a company and codec id; both factories must be non-null,
// and Term clears them all.
AK::Result SoundKitRegisterCodec(u32 companyId, u32 codecId, AK::CodecFactory fileSource,
                                 AK::CodecFactory bankSource) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    AK::Result result = AK::Success;
    if (!engine.initialised) {
        LogError("codec " + std::to_string(codecId) + ": kit not running");
        result = AK::Fail;
    } else if (fileSource == nullptr || bankSource == nullptr)
        result = AK::InvalidParameter;
    else
        engine.codecs[{companyId, codecId}] = Codec{fileSource, bankSource};
    Trace(SoundKitTraceKind::Codec, codecId, companyId, 0, result, engine.renders);
    return result;
}

// Works in three phases: checks under mutex, then reading, parsing and decoding under g_loadMutex
// alone, then publishing under mutex, so posts and renders go on while a bank decodes.
AK::Result SoundKitLoadBank(u32 bankId, i32 memPoolId) {
    Engine& engine = TheEngine();
    u32 rate = 0;
    {
        std::lock_guard<std::mutex> lock(engine.mutex);
        AK::Result result = AK::Success;
        if (!engine.initialised) {
            LogError("bank " + std::to_string(bankId) + ": kit not running");
            result = AK::Fail;
        } else if (memPoolId != AK::DefaultPoolId &&
                   (memPoolId < 0 || u32(memPoolId) >= SoundKitMemoryPoolCount())) {
            LogError("bank " + std::to_string(bankId) + ": no memory pool " + std::to_string(memPoolId));
            result = AK::InvalidParameter;
        } else if (engine.banks.count(bankId) != 0)
            result = AK::Success;  // already loaded: nothing to do
        // An already loaded bank returns Success here without the file being read again.
        if (result != AK::Success || engine.banks.count(bankId) != 0) {
            Trace(SoundKitTraceKind::Bank, bankId, 0, 0, result, engine.renders);
            return result;
        }
        // The rate is copied out so decoding can run without mutex.
        rate = engine.settings.sampleRate;
    }

    std::lock_guard<std::mutex> loadLock(g_loadMutex);
    // Logs the reason and traces the failure; it is called while g_loadMutex is held, so mutex is
    // taken inside it.
    auto fail = [&](const std::string& reason) {
        LogError("bank " + std::to_string(bankId) + ": " + reason);
        std::lock_guard<std::mutex> lock(engine.mutex);
        Trace(SoundKitTraceKind::Bank, bankId, 0, 0, AK::Fail, engine.renders);
        return AK::Fail;
    };

    AK::FileSystemFlags bankFlags;
    bankFlags.companyId = 0;
    bankFlags.codecId = AK::CodecBank;
    KitBuffer file;
    std::string error;
    if (!DeviceReadFile(bankId, bankFlags, file, error))
        return fail(error);
    SoundBank::Bank bank;
    if (!SoundBank::Parse(file.Data(), file.Size(), bank, error))
        return fail(error);
    // The id stored in the file must equal the id the bank is loaded by.
    if (bank.id != bankId)
        return fail("file holds bank " + std::to_string(bank.id));
    // The bank bytes are released before any media file is read.
    file.Reset();

    // Media this bank plays that no loaded bank brought yet, with their language flag.
    std::map<u32, bool> wanted;
    {
        // Loads are serialised by g_loadMutex, so no other load adds media between this check and
        // the publish below; a media id played by several actions is read once and is language
        // specific if any of those actions says so.
        std::lock_guard<std::mutex> lock(engine.mutex);
        for (const SoundBank::Event& event : bank.events)
            for (const SoundBank::Action& action : event.actions)
                if (action.type == SoundBank::Play && engine.media.count(action.mediaId) == 0)
                    wanted[action.mediaId] =
                        wanted[action.mediaId] || (action.flags & SoundBank::LanguageSpecific) != 0;
    }
    std::vector<Media*> decoded;
    for (const auto& entry : wanted) {
        AK::FileSystemFlags mediaFlags;
        mediaFlags.companyId = 0;
        mediaFlags.codecId = AK::CodecPcm;
        mediaFlags.languageSpecific = entry.second;
        KitBuffer mediaFile;
        Media* media = nullptr;
        // On a failed read media stays null and error holds the reason.
        if (DeviceReadFile(entry.first, mediaFlags, mediaFile, error))
            media = DecodeMedia(entry.first, mediaFile, rate, error);
        // A bad media file silences the actions that play it, not the whole bank.
        if (media == nullptr)
            LogError("bank " + std::to_string(bankId) + ": media " + std::to_string(entry.first) + ": " +
                     error);
        else
            decoded.push_back(media);
    }

    std::lock_guard<std::mutex> lock(engine.mutex);
    // Term ran during the load: the decoded media are freed and the bank is not recorded.
    if (!engine.initialised) {
        for (Media* media : decoded)
            FreeMedia(media);
        Trace(SoundKitTraceKind::Bank, bankId, 0, 0, AK::Fail, engine.renders);
        return AK::Fail;
    }
    for (Media* media : decoded)
        engine.media[media->id] = media;
    for (SoundBank::Event& event : bank.events) {
        auto existing = engine.events.find(event.id);
        // An event id already given by another bank keeps its first definition; the rest of this
        // bank still loads.
        if (existing != engine.events.end()) {
            LogError("bank " + std::to_string(bankId) + ": event " + std::to_string(event.id) +
                     " already comes from bank " + std::to_string(existing->second.bankId) +
                     "; keeping the first");
            continue;
        }
        // The actions are moved out of the parsed bank, which is discarded on return.
        engine.events[event.id] = LoadedEvent{bankId, std::move(event.actions)};
    }
    engine.banks.insert(bankId);
    Trace(SoundKitTraceKind::Bank, bankId, 0, 0, AK::Success, engine.renders);
    return AK::Success;
}

// Id 0 is rejected because PostEvent treats 0 as no game object; registering again replaces the
// name, and the last parameter is not used.
AK::Result SoundKitRegisterGameObject(u32 gameObject, const char* name, u32) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised)
        return AK::Fail;
    if (gameObject == 0)
        return AK::InvalidParameter;
    // A null name is stored as an empty string.
    engine.gameObjects[gameObject] = name != nullptr ? name : "";
    return AK::Success;
}

AK::Result SoundKitUnregisterGameObject(u32 gameObject) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised)
        return AK::Fail;
    // Fails for an id that is not registered.
    return engine.gameObjects.erase(gameObject) != 0 ? AK::Success : AK::Fail;
}

// Checks and queues the event; nothing reaches the mixer until the next render or suspend. Returns
// the playing id, or InvalidPlayingId on rejection.
u32 SoundKitPostEvent(u32 eventId, u32 gameObject, u32 flags, AK::EventCallback callback, void*,
                      u32 externalSourceCount, void*, u32 playingId) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    std::string problem;
    if (!engine.initialised)
        problem = "kit not running";
    else if (gameObject != 0 && engine.gameObjects.count(gameObject) == 0)
        problem = "game object " + std::to_string(gameObject) + " is not registered";
    else if (engine.events.count(eventId) == 0)
        problem = "unknown event";
    if (!problem.empty()) {
        LogError("event " + std::to_string(eventId) + ": " + problem);
        Trace(SoundKitTraceKind::Event, eventId, gameObject, AK::InvalidPlayingId, AK::Fail, engine.renders);
        return AK::InvalidPlayingId;
    }
    // Callbacks, their cookie and external sources are only logged; the event is still queued.
    if ((flags != 0 && callback != nullptr) || externalSourceCount != 0)
        LogInfo("event " + std::to_string(eventId) +
                ": callbacks and external sources are not supported; ignored");
    // A playing id given by the caller is used as is; otherwise the counter supplies one and is
    // set back to 1 when it reaches InvalidPlayingId, so that value is not handed out.
    u32 id = playingId;
    if (id == AK::InvalidPlayingId) {
        id = engine.nextPlayingId++;
        if (engine.nextPlayingId == AK::InvalidPlayingId)
            engine.nextPlayingId = 1;
    }
    engine.pending.push_back(PendingEvent{eventId, gameObject, id});
    Trace(SoundKitTraceKind::Event, eventId, gameObject, id, AK::Success, engine.renders);
    return id;
}

AK::Result SoundKitRenderAudio() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised) {
        // Called every frame: say it once.
        if (!engine.renderFailureLogged)
            LogError("render: kit not running");
        // Only Init clears this flag, so the message appears once per stretch of failing renders.
        engine.renderFailureLogged = true;
        Trace(SoundKitTraceKind::Render, 0, 0, 0, AK::Fail, engine.renders);
        return AK::Fail;
    }
    // Posts are applied here even while suspended; mixing itself happens on the output's thread.
    ApplyPending(engine);
    Trace(SoundKitTraceKind::Render, 0, 0, 0, AK::Success, engine.renders);
    ++engine.renders;
    return AK::Success;
}

AK::Result SoundKitSuspend(bool renderAnyway) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised) {
        LogError("suspend: kit not running");
        Trace(SoundKitTraceKind::Suspend, 0, 0, 0, AK::Fail, engine.renders);
        return AK::Fail;
    }
    // Events posted just before suspending (the pause event) take effect now.
    ApplyPending(engine);
    // With renderAnyway the output keeps pulling blocks during the suspend.
    if (!renderAnyway)
        engine.output->Pause(true);
    engine.suspended = true;
    Trace(SoundKitTraceKind::Suspend, renderAnyway ? 1 : 0, 0, 0, AK::Success, engine.renders);
    return AK::Success;
}

AK::Result SoundKitWakeupFromSuspend() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    if (!engine.initialised) {
        LogError("wake-up: kit not running");
        Trace(SoundKitTraceKind::Wakeup, 0, 0, 0, AK::Fail, engine.renders);
        return AK::Fail;
    }
    // Unpauses the output whether or not a suspend paused it.
    engine.output->Pause(false);
    engine.suspended = false;
    Trace(SoundKitTraceKind::Wakeup, 0, 0, 0, AK::Success, engine.renders);
    return AK::Success;
}

std::string SoundKitOutputName() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.output != nullptr ? engine.output->Name() : std::string();
}

u32 SoundKitOutputRate() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.output != nullptr ? engine.output->Rate() : 0;
}

u64 SoundKitFramesMixed() {
    // Read without any lock, since the counter is atomic.
    return TheEngine().framesMixed;
}

bool SoundKitOutputIsStopped() {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.output != nullptr && engine.output->IsStopped();
}

u32 SoundKitActiveVoices() {
    Engine& engine = TheEngine();
    // Takes only mixerMutex, so it does not wait on loads or posts holding mutex.
    std::lock_guard<std::mutex> lock(engine.mixerMutex);
    return engine.mixer != nullptr ? engine.mixer->ActiveVoices() : 0;
}

bool SoundKitIsBusMuted(u32 bus) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mixerMutex);
    return engine.mixer != nullptr && engine.mixer->IsBusMuted(bus);
}

bool SoundKitIsBankLoaded(u32 bankId) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.banks.count(bankId) != 0;
}

bool SoundKitIsGameObjectRegistered(u32 gameObject) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.mutex);
    return engine.gameObjects.count(gameObject) != 0;
}

// Drains up to maxFrames whole stereo frames, oldest first, into out, which needs room for twice
// maxFrames samples. With 8 samples held and maxFrames 3, 3 frames are read and 2 samples remain.
size_t SoundKitCaptureRead(i16* out, size_t maxFrames) {
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> lock(engine.captureMutex);
    const size_t capacity = engine.capture.size();
    size_t frames = std::min(maxFrames, engine.captureCount / 2);
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = engine.capture[(engine.captureStart + i) % capacity];
    // A capacity of 0 means nothing is held, so frames is 0 and the modulo is skipped.
    if (capacity != 0)
        engine.captureStart = (engine.captureStart + frames * 2) % capacity;
    engine.captureCount -= frames * 2;
    return frames;
}
