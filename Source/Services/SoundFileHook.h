// The sound kit's file hook: resolves bank and media files under a base path and serves the
// kit's blocking reads, from the packed resource file when one is open, else from plain files.
//
// The kit calls it from its own I/O thread while the main thread opens and closes the pack:
// the stream lists and the pack reader are only touched under the hook's lock.
#pragma once

#include "Platform/Sound/SoundKit.h"
#include "Tessam/Array.h"
#include "Tessam/FilePack.h"
#include "Tessam/Platform.h"

// The kit's path limit, terminator included.
constexpr u32 kSoundPathLimit = 260;

class CAkFileLocationBase {
public:
    CAkFileLocationBase();
    virtual ~CAkFileLocationBase() {}

    // 31 when the path could not take the bank or media folder and the language folder.
    AK::Result SetBasePath(const char* path);
    const char* GetBasePath() const { return m_basePath; }

    // out holds kSoundPathLimit characters. 1 on success, 2 or 31 when the path does not fit.
    AK::Result BuildPath(const char* fileName, const AK::FileSystemFlags* flags, u32 openMode,
                         char* out) const;
    AK::Result BuildPathForId(u32 fileId, const AK::FileSystemFlags* flags, u32 openMode, char* out) const;

protected:
    char m_basePath[kSoundPathLimit];
    char m_bankPath[kSoundPathLimit];
    char m_mediaPath[kSoundPathLimit];
};

class CAkDefaultIOHookBlocking : public AK::StreamMgr::IAkFileLocationResolver,
                                 public AK::StreamMgr::IAkIOHookBlocking,
                                 public CAkFileLocationBase {
public:
    CAkDefaultIOHookBlocking();
    // Releases any stream the kit left open and closes the pack.
    ~CAkDefaultIOHookBlocking() override;

    // Without a pack (missing, damaged, wrong key) the hook reads plain files.
    void OpenPack(const char* packPath, const u8* key, i32 keyLength);
    void ClosePack();
    bool IsPackOpen();

    AK::Result Init(const AK::DeviceSettings& settings, bool asyncOpen);
    void Term();
    u32 GetDeviceId() const { return m_deviceId; }

    // Resolver side.
    AK::Result Open(const char* fileName, u32 openMode, AK::FileSystemFlags* flags, bool& syncOpen,
                    AK::FileDesc& out) override;
    AK::Result OpenById(u32 fileId, u32 openMode, AK::FileSystemFlags* flags, bool& syncOpen,
                        AK::FileDesc& out) override;

    // Hook side.
    AK::Result Close(AK::FileDesc& desc) override;
    u32 GetBlockSize(AK::FileDesc& desc) override;
    void GetDeviceDesc(AK::DeviceDesc& out) override;
    u32 GetDeviceData() override;
    AK::Result Read(AK::FileDesc& desc, const AK::IoHeuristics& heuristics, void* buffer,
                    AK::Transfer& transfer) override;
    AK::Result Write(AK::FileDesc& desc, const AK::IoHeuristics& heuristics, const void* buffer,
                     AK::Transfer& transfer) override;

    i32 GetOpenStreamCount();

private:
    // True (description filled, nothing opened) for an asynchronous open the kit will repeat.
    bool DeferOpen(bool& syncOpen, AK::FileDesc& out) const;
    AK::Result OpenPath(const char* path, u32 openMode, AK::FileDesc& out);
    // Under m_lock: the stream behind a handle this hook opened, or null.
    IIOStream* FindStream(void* handle) const;
    AK::Result Transfer(AK::FileDesc& desc, void* buffer, const AK::Transfer& transfer, bool write);

    u32 m_deviceId;
    bool m_asyncOpen;
    CriticalSection m_lock;
    FilePackStream m_pack;
    Array<IIOStream*> m_fileStreams;
    Array<IIOStream*> m_packStreams;
};
