// The kit's memory manager, stream manager and blocking I/O device.
//
// The device owns one thread; every file the kit reads is opened, read and closed on it through
// the game's resolver and hook, while the caller waits.
#include "Platform/Sound/SoundKitLocal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace SoundKitDetail {
namespace {
// Files larger than this are refused before anything is allocated.
constexpr i64 kMaxFileSize = i64(256) << 20;
constexpr size_t kLanguageCapacity = 260;

struct MemoryState {
    bool initialised = false;
    u32 numPools = 0;
};

// Every kit allocation carries its size in front, so that the kit can tell what is in use.
constexpr size_t kAllocHeader = 16;

std::mutex g_memoryMutex;
MemoryState g_memory;
std::atomic<size_t> g_bytesInUse{0};

class Device {
public:
    Device(u32 id, const AK::DeviceSettings& settings, AK::StreamMgr::IAkIOHookBlocking* hook)
        : m_id(id), m_settings(settings), m_hook(hook) {
        m_thread = std::thread([this] { Run(); });
    }

    // Stopping does not drop queued jobs, because Run returns only when the queue is empty. Jobs
    // already posted still run before the join returns.
    ~Device() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Runs job on the device's thread and waits for it.
    void RunAndWait(const std::function<void()>& job) {
        std::mutex doneMutex;
        std::condition_variable doneWake;
        bool done = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The wrapper captures job and the completion state by reference. This works only
            // because RunAndWait blocks until the wrapper has run.
            m_jobs.push_back([&] {
                job();
                // done is set and notified while doneMutex is held. That stops the waiting caller
                // from waking, returning and destroying doneWake while notify_all is still
                // running.
                std::lock_guard<std::mutex> doneLock(doneMutex);
                done = true;
                doneWake.notify_all();
            });
        }
        m_wake.notify_all();
        std::unique_lock<std::mutex> doneLock(doneMutex);
        doneWake.wait(doneLock, [&] { return done; });
    }

    u32 Id() const { return m_id; }
    const AK::DeviceSettings& Settings() const { return m_settings; }
    AK::StreamMgr::IAkIOHookBlocking* Hook() const { return m_hook; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_jobs.empty() || !m_running; });
            // An empty queue here means m_running went false. While jobs remain, the loop keeps
            // draining them.
            if (m_jobs.empty())
                return;  // stopping, nothing left to do
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // The job runs without the lock, so callers can keep queueing while a whole file read
            // blocks this thread.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const u32 m_id;
    const AK::DeviceSettings m_settings;
    AK::StreamMgr::IAkIOHookBlocking* const m_hook;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = true;
    std::thread m_thread;
};

// The single stream manager. Its resolver, language folder and devices are read and written only
// under g_streamMutex.
class StreamManager final : public AK::IStreamMgr {
public:
    void Destroy() override;

    AK::StreamMgr::IAkFileLocationResolver* resolver = nullptr;
    char language[kLanguageCapacity] = {};
    // These are shared_ptr so that a reader holding a device keeps it alive after it is removed
    // from this map.
    std::map<u32, std::shared_ptr<Device>> devices;
    // Ids are handed out as 0, 1, 2 and so on, and are never reused while this manager lives.
    u32 nextDeviceId = 0;
};

// Guards the stream manager pointer and everything in it.
std::mutex g_streamMutex;
StreamManager* g_streamMgr = nullptr;

// Unregisters this manager, destroys its devices, then frees itself. The caller's pointer dangles
// afterwards.
void StreamManager::Destroy() {
    std::map<u32, std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        if (g_streamMgr == this)
            g_streamMgr = nullptr;
        // The devices are moved out so their threads can be joined without holding g_streamMutex.
        devices.swap(this->devices);
    }
    devices.clear();  // joins the device threads outside the lock
    delete this;
}

bool ReadOpenedFile(Device& device, AK::FileDesc& desc, KitBuffer& out, std::string& error) {
    AK::StreamMgr::IAkIOHookBlocking* hook = device.Hook();
    // The size must be between 1 byte and 256 MiB. A zero or negative size from the resolver is
    // refused.
    if (desc.size <= 0 || desc.size > kMaxFileSize) {
        error = "file size " + std::to_string(desc.size) + " out of range";
        return false;
    }
    if (!out.Allocate(size_t(desc.size))) {
        error = "out of kit memory";
        return false;
    }
    // A block size of 0 is treated as 1 so the division below is defined.
    u32 block = hook->GetBlockSize(desc);
    if (block == 0)
        block = 1;
    // The chunk is the granularity rounded down to whole blocks. Example: granularity 32768 with
    // block 3000 gives 30000. Block 65536 gives 0, so the chunk becomes one block of 65536.
    u32 chunk = device.Settings().granularity / block * block;
    if (chunk == 0)
        chunk = block;
    AK::IoHeuristics heuristics;
    u64 position = 0;
    while (position < u64(desc.size)) {
        AK::Transfer transfer;
        transfer.position = position;
        transfer.bufferSize = chunk;
        // The last request asks only for what is left. Example: a 70000-byte file with chunk 32768
        // is read as 32768, 32768 and then 4464.
        transfer.requestedSize = u32(std::min<u64>(chunk, u64(desc.size) - position));
        if (hook->Read(desc, heuristics, out.Data() + position, transfer) != AK::Success) {
            error = "read failed at byte " + std::to_string(position);
            return false;
        }
        position += transfer.requestedSize;
    }
    return true;
}
}  // namespace

// Returns size bytes that start kAllocHeader bytes into a block from AllocHook. Example: 100 bytes
// asks the hook for 116 and returns the block address plus 16. Returns null, with an error logged,
// when the memory manager is stopped or the hook fails.
void* KitAlloc(size_t size) {
    {
        std::lock_guard<std::mutex> lock(g_memoryMutex);
        if (!g_memory.initialised) {
            LogError("allocation of " + std::to_string(size) + " bytes without the memory manager");
            return nullptr;
        }
    }
    u8* block = static_cast<u8*>(AK::AllocHook(size + kAllocHeader));
    if (block == nullptr) {
        LogError("allocation of " + std::to_string(size) + " bytes failed");
        return nullptr;
    }
    // The size is stored at the start of the header, so KitFree can subtract it without a lookup.
    std::memcpy(block, &size, sizeof(size));
    g_bytesInUse += size;
    return block + kAllocHeader;
}

// Accepts only pointers from KitAlloc. It steps back over the header to read the size and hands
// the hook the block it allocated.
void KitFree(void* pointer) {
    if (pointer == nullptr)
        return;
    u8* block = static_cast<u8*>(pointer) - kAllocHeader;
    size_t size;
    std::memcpy(&size, block, sizeof(size));
    g_bytesInUse -= size;
    AK::FreeHook(block);
}

// Checks, in order, the stream manager, the resolver and a device, then opens and reads on that
// device's thread. On any failure out is emptied.
bool DeviceReadFile(u32 fileId, const AK::FileSystemFlags& flags, KitBuffer& out, std::string& error) {
    std::shared_ptr<Device> device;
    AK::StreamMgr::IAkFileLocationResolver* resolver = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        if (g_streamMgr == nullptr) {
            error = "no stream manager";
            return false;
        }
        resolver = g_streamMgr->resolver;
        // The device with the lowest id still present is always the one used.
        if (!g_streamMgr->devices.empty())
            device = g_streamMgr->devices.begin()->second;
    }
    if (resolver == nullptr) {
        error = "no file-location resolver";
        return false;
    }
    if (device == nullptr) {
        error = "no I/O device";
        return false;
    }
    bool ok = false;
    device->RunAndWait([&] {
        AK::FileSystemFlags openFlags = flags;
        AK::FileDesc desc;
        bool syncOpen = false;
        // openFlags is a copy, so a resolver that changes the flags leaves the caller's untouched.
        AK::Result result = resolver->OpenById(fileId, AK::OpenRead, &openFlags, syncOpen, desc);
        if (result == AK::Success && !syncOpen) {
            // The resolver deferred the open: ask again, now synchronously.
            syncOpen = true;
            desc = AK::FileDesc();
            result = resolver->OpenById(fileId, AK::OpenRead, &openFlags, syncOpen, desc);
        }
        if (result != AK::Success) {
            error = "cannot open file " + std::to_string(fileId) + " (result " + std::to_string(result) + ")";
            return;
        }
        ok = ReadOpenedFile(*device, desc, out, error);
        // The file is closed whether or not the read succeeded. A failed close is logged but
        // leaves ok unchanged.
        if (device->Hook()->Close(desc) != AK::Success)
            LogError("closing file " + std::to_string(fileId) + " failed");
    });
    // Drops a partly filled buffer so callers never see half a file.
    if (!ok)
        out.Reset();
    return ok;
}
}  // namespace SoundKitDetail

using namespace SoundKitDetail;

// Fails if already running or if asked for zero pools. The pools are only counted; every
// allocation goes through AllocHook.
AK::Result SoundKitInitMemory(const AK::MemSettings& settings) {
    std::lock_guard<std::mutex> lock(g_memoryMutex);
    if (g_memory.initialised) {
        LogError("memory manager already running");
        return AK::Fail;
    }
    if (settings.numPools == 0) {
        LogError("memory manager needs at least one pool");
        return AK::InvalidParameter;
    }
    g_memory.initialised = true;
    g_memory.numPools = settings.numPools;
    return AK::Success;
}

bool SoundKitIsMemoryInitialized() {
    std::lock_guard<std::mutex> lock(g_memoryMutex);
    return g_memory.initialised;
}

u32 SoundKitMemoryPoolCount() {
    std::lock_guard<std::mutex> lock(g_memoryMutex);
    return g_memory.initialised ? g_memory.numPools : 0;
}

// Stops even with allocations outstanding. They stay counted in SoundKitMemoryInUse, and KitAlloc
// refuses requests until the next SoundKitInitMemory.
void SoundKitTermMemory() {
    std::lock_guard<std::mutex> lock(g_memoryMutex);
    if (!g_memory.initialised)
        return;
    if (g_bytesInUse != 0)
        LogError(std::to_string(g_bytesInUse.load()) +
                 " bytes still allocated when the memory manager stopped");
    g_memory = MemoryState();
}

size_t SoundKitMemoryInUse() {
    return g_bytesInUse;
}

void SoundKitGetDefaultStreamSettings(AK::StreamMgrSettings& out) {
    out = AK::StreamMgrSettings();
}

AK::IStreamMgr* SoundKitCreateStreamManager(const AK::StreamMgrSettings&) {
    if (!SoundKitIsMemoryInitialized()) {
        LogError("stream manager needs the memory manager");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_streamMutex);
    if (g_streamMgr != nullptr) {
        LogError("stream manager already exists");
        return nullptr;
    }
    g_streamMgr = new StreamManager();
    return g_streamMgr;
}

AK::IStreamMgr* SoundKitGetStreamManager() {
    std::lock_guard<std::mutex> lock(g_streamMutex);
    return g_streamMgr;
}

void SoundKitSetFileLocationResolver(AK::StreamMgr::IAkFileLocationResolver* resolver) {
    std::lock_guard<std::mutex> lock(g_streamMutex);
    if (g_streamMgr == nullptr) {
        LogError("no stream manager to take a file-location resolver");
        return;
    }
    g_streamMgr->resolver = resolver;
}

AK::StreamMgr::IAkFileLocationResolver* SoundKitGetFileLocationResolver() {
    std::lock_guard<std::mutex> lock(g_streamMutex);
    return g_streamMgr != nullptr ? g_streamMgr->resolver : nullptr;
}

// Folders of 260 characters or more are rejected, so 259 plus the terminator always fits the
// buffer.
AK::Result SoundKitSetCurrentLanguage(const char* folder) {
    if (folder == nullptr || std::strlen(folder) >= kLanguageCapacity)
        return AK::InvalidParameter;
    std::lock_guard<std::mutex> lock(g_streamMutex);
    if (g_streamMgr == nullptr)
        return AK::Fail;
    std::strcpy(g_streamMgr->language, folder);
    return AK::Success;
}

size_t SoundKitGetCurrentLanguage(char* out, size_t capacity) {
    if (out == nullptr || capacity == 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_streamMutex);
    const char* language = g_streamMgr != nullptr ? g_streamMgr->language : "";
    size_t length = std::strlen(language);
    // Truncates to fit. Example: capacity 4 and the folder "french" give "fre" and a return of 3.
    if (length >= capacity)
        length = capacity - 1;
    std::memcpy(out, language, length);
    out[length] = 0;
    return length;
}

void SoundKitGetDefaultDeviceSettings(AK::DeviceSettings& out) {
    out = AK::DeviceSettings();
}

u32 SoundKitCreateDevice(const AK::DeviceSettings& settings, AK::StreamMgr::IAkIOHookBlocking* hook) {
    // Returns InvalidDeviceId for a null hook, a non-blocking scheduler or a granularity of 0.
    if (hook == nullptr || settings.schedulerType != AK::SchedulerBlocking || settings.granularity == 0) {
        LogError("device needs a blocking hook and a granularity");
        return AK::InvalidDeviceId;
    }
    std::lock_guard<std::mutex> lock(g_streamMutex);
    if (g_streamMgr == nullptr) {
        LogError("device needs the stream manager");
        return AK::InvalidDeviceId;
    }
    u32 id = g_streamMgr->nextDeviceId++;
    g_streamMgr->devices[id] = std::make_shared<Device>(id, settings, hook);
    return id;
}

AK::Result SoundKitDestroyDevice(u32 deviceId) {
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_streamMutex);
        if (g_streamMgr == nullptr)
            return AK::Fail;
        auto it = g_streamMgr->devices.find(deviceId);
        if (it == g_streamMgr->devices.end())
            return AK::Fail;
        device = it->second;
        g_streamMgr->devices.erase(it);
    }
    // The join happens outside g_streamMutex. If a read still holds the device, the join happens
    // when that read releases it.
    device.reset();  // joins the device's thread
    return AK::Success;
}
