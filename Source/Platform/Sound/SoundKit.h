// Our own small interactive sound kit: the calls the game's sound manager and file hook make.
//
// Memory manager (pools through the game's AllocHook/FreeHook), one stream manager holding the
// game's file-location resolver and the current language folder, one blocking I/O device with
// its own thread that reads banks and media through the game's I/O hook, banks loaded by numeric
// id (our own format, SoundBankFormat.h), game objects, events posted by numeric id and applied
// at the next render, buses that can be muted, mixing in the SDL2 audio callback, or in a null
// output that keeps the same timing when there is no device (or SDL_AUDIODRIVER=dummy).
//
// Every call is harmless before Init, after a failed Init and after Term: it fails and logs.
// The kit keeps a trace (banks, events, renders, suspend, wake-up) and its log for tests.
// Depends on: SDL2 (audio only), the C++ standard library.
#pragma once

#include "Tessam/Types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace AK {
typedef i32 Result;
constexpr Result Success = 1;
constexpr Result Fail = 2;
constexpr Result InvalidParameter = 31;

constexpr u32 InvalidDeviceId = 0xFFFFFFFFu;
constexpr u32 InvalidPlayingId = 0;
constexpr i32 DefaultPoolId = -1;

// Open modes.
constexpr u32 OpenRead = 0;
constexpr u32 OpenWrite = 1;
constexpr u32 OpenWriteOverwrite = 2;
constexpr u32 OpenReadWrite = 3;

// Codec ids in file-system flags: 0 marks a sound bank; our media are PCM.
constexpr u32 CodecBank = 0;
constexpr u32 CodecPcm = 1;

constexpr u32 SchedulerBlocking = 1;

struct FileDesc {
    i64 size = 0;
    u32 sector = 0;
    u32 customParamSize = 0;
    void* customParam = nullptr;
    void* handle = nullptr;
    u32 deviceId = InvalidDeviceId;
};

struct FileSystemFlags {
    u32 companyId = 0;
    u32 codecId = 0;
    u32 customParamSize = 0;
    void* customParam = nullptr;
    bool languageSpecific = false;
};

struct Transfer {
    u64 position = 0;
    u32 bufferSize = 0;
    u32 requestedSize = 0;
};

struct IoHeuristics {
    f32 deadline = 0.0f;
    i32 priority = 50;
};

struct DeviceDesc {
    u32 deviceId = InvalidDeviceId;
    bool canRead = false;
    bool canWrite = false;
    char name[64] = {};
    u32 nameSize = 0;
};

struct MemSettings {
    u32 numPools = 0;
};

struct StreamMgrSettings {
    u32 maxFileNameLength = 260;
};

struct DeviceSettings {
    u32 schedulerType = SchedulerBlocking;
    u32 granularity = 32 * 1024;  // bytes per read request
    bool useStreamCache = false;  // keep decoded media for the kit's lifetime
};

enum class OutputKind {
    Auto,    // SDL audio device, or the null output when there is none
    Device,  // SDL audio device only (Init fails without one)
    Null,    // null output: same timing, no device
};

struct InitSettings {
    u32 maxVoices = 64;
    u32 sampleRate = 48000;
    u32 bufferFrames = 1024;
    f32 captureSeconds = 0.0f;  // >0: keep the mixed output for SoundKitCaptureRead
};

struct PlatformInitSettings {
    u32 audioCategory = 0;
    u32 audioCategoryOptions = 0;
    OutputKind output = OutputKind::Auto;
};

// Codec plug-in factories. Our media are PCM WAV; other codecs can be registered but the kit
// decodes nothing else.
typedef void* (*CodecFactory)();
void* CreateVorbisFileSource();
void* CreateVorbisBankSource();
void* CreateAacFileSource();
void* CreateAacBankSource();

typedef void (*EventCallback)(u32 callbackType, void* info);

// The kit's allocation hooks: the game defines them (see the memory manager).
void* AllocHook(size_t size);
void FreeHook(void* pointer);

namespace StreamMgr {
class IAkFileLocationResolver {
public:
    virtual ~IAkFileLocationResolver() {}
    virtual Result Open(const char* fileName, u32 openMode, FileSystemFlags* flags, bool& syncOpen,
                        FileDesc& out) = 0;
    virtual Result OpenById(u32 fileId, u32 openMode, FileSystemFlags* flags, bool& syncOpen,
                            FileDesc& out) = 0;
};

class IAkIOHookBlocking {
public:
    virtual ~IAkIOHookBlocking() {}
    virtual Result Close(FileDesc& desc) = 0;
    virtual u32 GetBlockSize(FileDesc& desc) = 0;
    virtual void GetDeviceDesc(DeviceDesc& out) = 0;
    virtual u32 GetDeviceData() = 0;
    virtual Result Read(FileDesc& desc, const IoHeuristics& heuristics, void* buffer, Transfer& transfer) = 0;
    virtual Result Write(FileDesc& desc, const IoHeuristics& heuristics, const void* buffer,
                         Transfer& transfer) = 0;
};
}  // namespace StreamMgr

class IStreamMgr {
public:
    virtual void Destroy() = 0;

protected:
    virtual ~IStreamMgr() {}
};
}  // namespace AK

// Memory manager.
AK::Result SoundKitInitMemory(const AK::MemSettings& settings);
bool SoundKitIsMemoryInitialized();
void SoundKitTermMemory();
size_t SoundKitMemoryInUse();
u32 SoundKitMemoryPoolCount();

// Stream manager, file-location resolver, language folder and the blocking device.
void SoundKitGetDefaultStreamSettings(AK::StreamMgrSettings& out);
AK::IStreamMgr* SoundKitCreateStreamManager(const AK::StreamMgrSettings& settings);
AK::IStreamMgr* SoundKitGetStreamManager();
void SoundKitSetFileLocationResolver(AK::StreamMgr::IAkFileLocationResolver* resolver);
AK::StreamMgr::IAkFileLocationResolver* SoundKitGetFileLocationResolver();
AK::Result SoundKitSetCurrentLanguage(const char* folder);
// Copies the current language folder ("" when none) into out; returns its length.
size_t SoundKitGetCurrentLanguage(char* out, size_t capacity);
void SoundKitGetDefaultDeviceSettings(AK::DeviceSettings& out);
u32 SoundKitCreateDevice(const AK::DeviceSettings& settings, AK::StreamMgr::IAkIOHookBlocking* hook);
AK::Result SoundKitDestroyDevice(u32 deviceId);

// Sound engine.
void SoundKitGetDefaultInitSettings(AK::InitSettings& out);
void SoundKitGetDefaultPlatformInitSettings(AK::PlatformInitSettings& out);
// Changes what the two calls above hand out (tests: capture the output, force the null output).
void SoundKitSetDefaultSettings(const AK::InitSettings& init, const AK::PlatformInitSettings& platform);
AK::Result SoundKitInit(const AK::InitSettings& settings, const AK::PlatformInitSettings& platform);
bool SoundKitIsInitialized();
void SoundKitTerm();
AK::Result SoundKitRegisterCodec(u32 companyId, u32 codecId, AK::CodecFactory fileSource,
                                 AK::CodecFactory bankSource);
AK::Result SoundKitLoadBank(u32 bankId, i32 memPoolId);
AK::Result SoundKitRegisterGameObject(u32 gameObject, const char* name, u32 listenerMask);
AK::Result SoundKitUnregisterGameObject(u32 gameObject);
u32 SoundKitPostEvent(u32 eventId, u32 gameObject, u32 flags, AK::EventCallback callback, void* cookie,
                      u32 externalSourceCount, void* externalSources, u32 playingId);
AK::Result SoundKitRenderAudio();
AK::Result SoundKitSuspend(bool renderAnyway);
AK::Result SoundKitWakeupFromSuspend();

// What the kit did, for tests and end-to-end checks.
enum class SoundKitTraceKind {
    Init,
    Term,
    Codec,
    Bank,
    Event,
    Render,
    Suspend,
    Wakeup,
};

struct SoundKitTraceEntry {
    SoundKitTraceKind kind;
    u32 id;          // bank id, event id or codec id
    u32 gameObject;  // events: the game object; codecs: the company id
    u32 playingId;   // events: 0 when the post failed
    i32 result;      // the call's result
    u64 render;      // renders done before this entry
    f64 time;        // seconds on the kit's monotonic clock
};

// With SKARVO_SOUND_TRACE set to a path, every entry is also appended there as a line:
// "<time> <kind> <id> <gameObject> <playingId> <result> <render>" (kind as SoundKitTraceKindName).
std::vector<SoundKitTraceEntry> SoundKitTrace();
void SoundKitClearTrace();
// Log lines ("SOUND: ..."), also written to stderr. Errors start with "SOUND: error:".
std::vector<std::string> SoundKitLog();
void SoundKitClearLog();
// Adds an error line to the kit's log (for the game's side of the kit: the file hook).
void SoundKitLogError(const char* text);
const char* SoundKitTraceKindName(SoundKitTraceKind kind);

// Output inspection.
std::string SoundKitOutputName();  // "null", "sdl:<driver>", or "" when not initialised
u32 SoundKitOutputRate();
u64 SoundKitFramesMixed();
// True once the output is paused (suspended) and mixes nothing more until the wake-up.
bool SoundKitOutputIsStopped();
u32 SoundKitActiveVoices();
bool SoundKitIsBusMuted(u32 bus);
bool SoundKitIsBankLoaded(u32 bankId);
bool SoundKitIsGameObjectRegistered(u32 gameObject);
// Takes up to maxFrames stereo frames of captured output (oldest first); returns frames taken.
size_t SoundKitCaptureRead(i16* out, size_t maxFrames);
