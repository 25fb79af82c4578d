// Inside the sound kit: what its parts share. Not for the game.
#pragma once

#include "Platform/Sound/SoundKit.h"

#include <functional>
#include <memory>
#include <string>

namespace SoundKitDetail {
// Log lines go to stderr and to the kit's kept log.
void LogInfo(const std::string& text);
void LogError(const std::string& text);
void Trace(SoundKitTraceKind kind, u32 id, u32 gameObject, u32 playingId, i32 result, u64 render);
f64 KitSeconds();

// Kit memory through the game's hooks; null when the memory manager is not running.
void* KitAlloc(size_t size);
void KitFree(void* pointer);

// Bytes owned through KitAlloc, freed when the buffer dies.
class KitBuffer {
public:
    KitBuffer() = default;
    ~KitBuffer() { Reset(); }
    KitBuffer(const KitBuffer&) = delete;
    KitBuffer& operator=(const KitBuffer&) = delete;

    bool Allocate(size_t size) {
        Reset();
        m_data = static_cast<u8*>(KitAlloc(size == 0 ? 1 : size));
        m_size = m_data != nullptr ? size : 0;
        return m_data != nullptr;
    }
    void Reset() {
        if (m_data != nullptr)
            KitFree(m_data);
        m_data = nullptr;
        m_size = 0;
    }
    u8* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    u8* m_data = nullptr;
    size_t m_size = 0;
};

// Reads a whole file, opened by id through the resolver, on the first device's thread.
// Fails (with a reason) when there is no stream manager, resolver or device.
bool DeviceReadFile(u32 fileId, const AK::FileSystemFlags& flags, KitBuffer& out, std::string& error);
}  // namespace SoundKitDetail
