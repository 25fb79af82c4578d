// The sound kit's file hook (implementation).
#include "Services/SoundFileHook.h"

#include "Tessam/Resources/PackCheck.h"

#include <cstdio>
#include <cstring>

namespace {
// Appends text when the result (terminator included) still fits the kit's limit.
bool AppendBounded(char* out, const char* text) {
    size_t used = std::strlen(out);
    size_t add = std::strlen(text);
    // used + add must stay below the limit so the terminator fits; on failure out is left
    // unchanged.
    if (used + add >= kSoundPathLimit)
        return false;
    // add + 1 copies the terminator too.
    std::memcpy(out + used, text, add + 1);
    return true;
}

size_t CurrentLanguage(char* out) {
    return SoundKitGetCurrentLanguage(out, kSoundPathLimit);
}

bool AppendLanguage(char* out, const AK::FileSystemFlags* flags) {
    // Nothing is added when there are no flags, the file is not language specific, or the current
    // language is empty; otherwise "<language>/" is appended.
    if (flags == nullptr || !flags->languageSpecific)
        return true;
    char language[kSoundPathLimit];
    if (CurrentLanguage(language) == 0)
        return true;
    return AppendBounded(out, language) && AppendBounded(out, "/");
}
}  // namespace

// Until SetBasePath, paths are built from the folders and file name alone.
CAkFileLocationBase::CAkFileLocationBase() {
    m_basePath[0] = 0;
    m_bankPath[0] = 0;
    m_mediaPath[0] = 0;
}

AK::Result CAkFileLocationBase::SetBasePath(const char* path) {
    if (path == nullptr)
        return AK::InvalidParameter;
    char language[kSoundPathLimit];
    // Room is reserved for the longer of the bank and media folders plus the current language and
    // one separator, so later paths can fit base, folder and language together.
    size_t folders = std::strlen(m_bankPath) > std::strlen(m_mediaPath) ? std::strlen(m_bankPath)
                                                                        : std::strlen(m_mediaPath);
    if (std::strlen(path) + folders + CurrentLanguage(language) + 1 >= kSoundPathLimit)
        return AK::InvalidParameter;
    // Copied only after the check, so a rejected path leaves the old base in place.
    std::snprintf(m_basePath, kSoundPathLimit, "%s", path);
    return AK::Success;
}

AK::Result CAkFileLocationBase::BuildPath(const char* fileName, const AK::FileSystemFlags* flags,
                                          u32 openMode, char* out) const {
    if (fileName == nullptr || std::strlen(fileName) >= kSoundPathLimit)
        return AK::InvalidParameter;
    // out always starts as the base path; Open and OpenById pass buffers of kSoundPathLimit bytes.
    std::memcpy(out, m_basePath, std::strlen(m_basePath) + 1);
    // Folders are added only for reads with flags: a bank of company 0 gets the bank folder, then
    // a language-specific file gets the language folder; writes go straight under the base.
    if (flags != nullptr && openMode == AK::OpenRead) {
        if (flags->companyId == 0 && flags->codecId == AK::CodecBank) {
            if (std::strlen(fileName) + std::strlen(m_bankPath) >= kSoundPathLimit ||
                !AppendBounded(out, m_bankPath))
                return AK::Fail;
        }
        if (!AppendLanguage(out, flags))
            return AK::Fail;
    }
    if (!AppendBounded(out, fileName))
        return AK::Fail;
    return AK::Success;
}

AK::Result CAkFileLocationBase::BuildPathForId(u32 fileId, const AK::FileSystemFlags* flags, u32,
                                               char* out) const {
    // Files cannot be resolved by id without flags or with a company id above 1.
    if (flags == nullptr || flags->companyId > 1)
        return AK::Fail;
    std::memcpy(out, m_basePath, std::strlen(m_basePath) + 1);
    bool bank = flags->codecId == AK::CodecBank;
    if (!AppendBounded(out, bank ? m_bankPath : m_mediaPath) || !AppendLanguage(out, flags))
        return AK::Fail;
    // "%u.bnk" of any u32 is at most 14 characters.
    size_t used = std::strlen(out);
    // Needs 14 characters plus the terminator, e.g. fileId 4294967295 gives "4294967295.bnk"; 42
    // gives "42.wem" for media.
    if (used + 15 > kSoundPathLimit)
        return AK::Fail;
    std::snprintf(out + used, kSoundPathLimit - used, bank ? "%u.bnk" : "%u.wem", fileId);
    return AK::Success;
}

CAkDefaultIOHookBlocking::CAkDefaultIOHookBlocking() : m_deviceId(AK::InvalidDeviceId), m_asyncOpen(false) {}

CAkDefaultIOHookBlocking::~CAkDefaultIOHookBlocking() {
    ScopedLock lock(m_lock);
    // Pack streams are closed through the pack and file streams are deleted before the pack itself
    // closes.
    for (IIOStream* stream : m_packStreams)
        m_pack.CloseStream(stream);
    m_packStreams.Clear();
    for (IIOStream* stream : m_fileStreams) {
        FileStream* file = static_cast<FileStream*>(stream);
        file->CloseStream(stream);
        delete file;
    }
    m_fileStreams.Clear();
    m_pack.Close();
}

void CAkDefaultIOHookBlocking::OpenPack(const char* packPath, const u8* key, i32 keyLength) {
    ScopedLock lock(m_lock);
    if (packPath == nullptr)
        return;
    // A failed open is logged and m_pack stays closed, so OpenPath serves plain files.
    if (!m_pack.Open(FilePath(packPath), key, keyLength)) {
        char line[512];
        std::snprintf(line, sizeof(line), "file hook: pack not opened (%s); reading plain files",
                      m_pack.GetLastError());
        SoundKitLogError(line);
    }
}

void CAkDefaultIOHookBlocking::ClosePack() {
    ScopedLock lock(m_lock);
    m_pack.Close();
}

bool CAkDefaultIOHookBlocking::IsPackOpen() {
    ScopedLock lock(m_lock);
    return m_pack.IsOpen();
}

AK::Result CAkDefaultIOHookBlocking::Init(const AK::DeviceSettings& settings, bool asyncOpen) {
    // Only the blocking scheduler is served.
    if (settings.schedulerType != AK::SchedulerBlocking)
        return AK::Fail;
    m_asyncOpen = asyncOpen;
    // The hook becomes the kit's file resolver only when none is set, and Term clears it only if
    // it is still this hook.
    if (SoundKitGetFileLocationResolver() == nullptr)
        SoundKitSetFileLocationResolver(this);
    m_deviceId = SoundKitCreateDevice(settings, this);
    return m_deviceId != AK::InvalidDeviceId ? AK::Success : AK::Fail;
}

void CAkDefaultIOHookBlocking::Term() {
    if (SoundKitGetFileLocationResolver() == this)
        SoundKitSetFileLocationResolver(nullptr);
    SoundKitDestroyDevice(m_deviceId);
    m_deviceId = AK::InvalidDeviceId;
}

bool CAkDefaultIOHookBlocking::DeferOpen(bool& syncOpen, AK::FileDesc& out) const {
    if (!syncOpen && m_asyncOpen) {
        // The kit asks again for the real open.
        out = AK::FileDesc();
        out.deviceId = m_deviceId;
        return true;
    }
    // When the open is not deferred, syncOpen is forced true, telling the kit the open that
    // follows completes now.
    syncOpen = true;
    return false;
}

AK::Result CAkDefaultIOHookBlocking::Open(const char* fileName, u32 openMode, AK::FileSystemFlags* flags,
                                          bool& syncOpen, AK::FileDesc& out) {
    if (DeferOpen(syncOpen, out))
        return AK::Success;
    char path[kSoundPathLimit];
    if (BuildPath(fileName, flags, openMode, path) != AK::Success)
        return AK::Fail;
    return OpenPath(path, openMode, out);
}

AK::Result CAkDefaultIOHookBlocking::OpenById(u32 fileId, u32 openMode, AK::FileSystemFlags* flags,
                                              bool& syncOpen, AK::FileDesc& out) {
    if (DeferOpen(syncOpen, out))
        return AK::Success;
    char path[kSoundPathLimit];
    if (BuildPathForId(fileId, flags, openMode, path) != AK::Success)
        return AK::Fail;
    return OpenPath(path, openMode, out);
}

AK::Result CAkDefaultIOHookBlocking::OpenPath(const char* path, u32 openMode, AK::FileDesc& out) {
    ScopedLock lock(m_lock);
    IIOStream* stream = nullptr;
    // An open pack takes precedence over plain files; writes are refused rather than falling
    // through to the disk.
    if (m_pack.IsOpen()) {
        if (openMode != AK::OpenRead)
            return AK::Fail;  // the pack is read-only
        stream = m_pack.CreateStream(FilePath(path), StreamModeRead);
        if (stream == nullptr) {
            // An entry that is there but cannot be read is a damaged pack, not a missing sound.
            if (m_pack.Exists(FilePath(path))) {
                SoundKitLogError(m_pack.GetLastError());
                PackCheck::ReportBroken(m_pack.GetLastError());
            }
            return AK::Fail;
        }
        m_packStreams.Add(stream);
    } else {
        // OpenWriteOverwrite creates the file; other modes map to read, write or read-write, and
        // any other mode reads.
        FileStream* file = new FileStream();
        if (openMode == AK::OpenWriteOverwrite)
            stream = file->Create(FilePath(path));
        else {
            i32 mode = StreamModeRead;
            if (openMode == AK::OpenWrite)
                mode = StreamModeWrite;
            else if (openMode == AK::OpenReadWrite)
                mode = StreamModeReadWrite;
            stream = file->CreateStream(FilePath(path), mode);
        }
        // The FileStream is deleted on failure, so nothing is recorded.
        if (stream == nullptr || !stream->IsOpen()) {
            delete file;
            return AK::Fail;
        }
        m_fileStreams.Add(stream);
    }
    // The descriptor's handle is the stream itself; Transfer and Close find it again by pointer in
    // the two lists.
    out = AK::FileDesc();
    out.size = stream->GetSize();
    out.handle = stream;
    out.deviceId = m_deviceId;
    return AK::Success;
}

IIOStream* CAkDefaultIOHookBlocking::FindStream(void* handle) const {
    // Only handles recorded by OpenPath are returned, so a closed or foreign handle fails instead
    // of being used; callers hold m_lock.
    IIOStream* stream = static_cast<IIOStream*>(handle);
    if (stream == nullptr)
        return nullptr;
    if (m_packStreams.Find(stream) >= 0 || m_fileStreams.Find(stream) >= 0)
        return stream;
    return nullptr;
}

AK::Result CAkDefaultIOHookBlocking::Transfer(AK::FileDesc& desc, void* buffer, const AK::Transfer& transfer,
                                              bool write) {
    ScopedLock lock(m_lock);
    IIOStream* stream = FindStream(desc.handle);
    // Streams address at most 2^31 - 1 bytes, and the kit's buffer holds bufferSize bytes.
    if (stream == nullptr || buffer == nullptr || transfer.position > u64(0x7FFFFFFF) ||
        transfer.requestedSize > transfer.bufferSize)
        return AK::Fail;
    i32 position = i32(transfer.position);
    // The cap above keeps the i32 cast exact: 0x7FFFFFFF passes, 0x80000000 fails. Seeking happens
    // only when the stream is elsewhere.
    if (stream->Tell() != position && stream->Seek(position, StreamOriginStart) != position)
        return AK::Fail;
    u32 done =
        write ? stream->Write(buffer, transfer.requestedSize) : stream->Read(buffer, transfer.requestedSize);
    // A short read or write, such as one at end of file, fails the whole transfer.
    return done == transfer.requestedSize ? AK::Success : AK::Fail;
}

AK::Result CAkDefaultIOHookBlocking::Read(AK::FileDesc& desc, const AK::IoHeuristics&, void* buffer,
                                          AK::Transfer& transfer) {
    return Transfer(desc, buffer, transfer, false);
}

AK::Result CAkDefaultIOHookBlocking::Write(AK::FileDesc& desc, const AK::IoHeuristics&, const void* buffer,
                                           AK::Transfer& transfer) {
    return Transfer(desc, const_cast<void*>(buffer), transfer, true);
}

AK::Result CAkDefaultIOHookBlocking::Close(AK::FileDesc& desc) {
    ScopedLock lock(m_lock);
    IIOStream* stream = static_cast<IIOStream*>(desc.handle);
    // Pack streams are closed through the pack; file streams are closed and deleted; an unknown
    // handle fails.
    i32 index = stream != nullptr ? m_packStreams.Find(stream) : -1;
    if (index >= 0) {
        m_pack.CloseStream(stream);
        m_packStreams.RemoveAt(index);
        return AK::Success;
    }
    index = stream != nullptr ? m_fileStreams.Find(stream) : -1;
    if (index >= 0) {
        FileStream* file = static_cast<FileStream*>(stream);
        file->CloseStream(stream);
        delete file;
        m_fileStreams.RemoveAt(index);
        return AK::Success;
    }
    return AK::Fail;
}

u32 CAkDefaultIOHookBlocking::GetBlockSize(AK::FileDesc&) {
    return 1;
}

void CAkDefaultIOHookBlocking::GetDeviceDesc(AK::DeviceDesc& out) {
    out = AK::DeviceDesc();
}

u32 CAkDefaultIOHookBlocking::GetDeviceData() {
    // Reports the asyncOpen choice made in Init as 1 or 0.
    return m_asyncOpen ? 1 : 0;
}

i32 CAkDefaultIOHookBlocking::GetOpenStreamCount() {
    ScopedLock lock(m_lock);
    // Counts both pack and plain-file streams still open.
    return m_packStreams.GetCount() + m_fileStreams.GetCount();
}
