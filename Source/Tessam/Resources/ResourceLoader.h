// The resource loader: owns every loaded resource, keeps the makers by type name, and turns
// a resource script into resources with one load task at a time, inline or on a thread of
// its own (reaped by polling its exit state). A resource's file is looked up lower-cased
// under the media folder, first under the locale folder and then without it, each time in
// the packed file before the plain files.
// Depends on: the platform layer (threads, locks), streams, the packed file, the resource
// model and scripts. Graphics is reached only through IResourceGraphicsHook.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/HashMap.h"
#include "Tessam/LinkedList.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/Resource.h"
#include "Tessam/Resources/ResourceGraphicsHook.h"
#include "Tessam/Resources/ResourceScript.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class FilePath;
class IIOStreamCreator;
class FilePackStream;

enum { LOAD_INLINE = 0, LOAD_THREADED = 1 };

// One load task. It works on its own copies of the script and the key.
class ResourceLoader;

struct LoadParams {
    LoadParams()
        : m_pLoader(nullptr),
          m_pCallback(nullptr),
          m_threadNumber(0),
          m_thread(0),
          m_bThreaded(false),
          m_ticket(0) {}

    ResourceLoader* m_pLoader;

    ILoadCallback* m_pCallback;  // the caller's, or &m_ownCallback
    DefaultCallback m_ownCallback;
    ResourceScript m_script;
    Array<u8> m_key;
    i32 m_threadNumber;  // written by Thread_Create before the thread starts; 0 inline
    u32 m_thread;        // 0 inline
    bool m_bThreaded;
    u64 m_ticket;  // place in the queue of tasks; 0 until the task is queued
};

// The body of a load task (the loading thread's entry point); arg is a LoadParams*.
void* LoadResourceMain(void* arg);

class ResourceLoader : public Singleton<ResourceLoader> {
public:
    ResourceLoader();
    // Waits for the tasks and unloads everything. Never throws: trouble goes to DebugPrint.
    ~ResourceLoader() override;

    // Configuration, once at start-up before any task.
    void SetPackKey(const Array<u8>& key);
    void SetPackKey(const u8* key, i32 length);
    void RegisterMaker(const char* type, IResourceMaker* maker);  // not owned
    void SetPackPath(const char* path);                           // empty: no packed file
    void SetMediaFolder(const char* folder);
    void SetBasePath(const char* path);  // the locale folder tried first; empty: none
    void SetGraphicsHook(IResourceGraphicsHook* hook);
    IResourceGraphicsHook* GetGraphicsHook() const { return m_pGraphicsHook.load(std::memory_order_acquire); }

    IResourceMaker* FindMaker(const char* type);
    // Exact, case-sensitive name; null when not loaded. Takes the lock for the look-up only.
    IResource* FindResource(const char* name);
    IResource* FindResource(const wchar_t* name);
    // Throws Failure on a name already present (the lock is released first).
    void AddResource(IResource* resource);
    i32 GetResourceCount();

    // Mode LOAD_THREADED runs the task on its own thread (give it a callback: its reports
    // arrive on that thread); any other mode runs it now, on this thread, once every task
    // started before it is done. Tasks run one at a time in the order they were started, and
    // every task with entries ends with Progress 100, even one cut short by an exception
    // (reported as an error), but not one cancelled (CancelLoading). Without a callback an inline load throws
    // Failure with the installation message, and the first error, when the task reported any. Do not hold
    // GetLock() across an inline load while a threaded task may still be running.
    void LoadResources(const ResourceScript& script, i32 mode, ILoadCallback* callback);
    // Throws the Failure of a broken installation, the one an inline load throws; for callers
    // whose load reported failed entries. The message ends with detail (what is wrong: the entry
    // and why, its first line when it has several) when there is one. A detail that holds
    // kDriverLacks is the graphics driver's fault, not the installation's: the message says so.
    [[noreturn]] static void FailInstallation(const char* detail);
    // Put by a maker into its error when the graphics driver cannot take what the entry needs.
    static constexpr const char* kDriverLacks = "the graphics driver lacks";
    void ReapFinishedTasks();
    // Waits for every task and reaps them; throws Exception when one cannot be cleaned up.
    void FinalizeLoading();
    i32 GetTaskCount();
    // Tasks (of any loader) started and waiting for the ones before them to end (tests).
    static i32 GetTasksWaitingForTurn();

    // For a process that is ending: every threaded task, running or started later, stops before
    // its next entry and ends without reporting more (no Progress 100); what it did not make is
    // not made. A wait for the tasks then lasts at most the entry being made. Inline loads are
    // left alone. Any thread, any number of times; it cannot be undone.
    void CancelLoading();
    bool IsLoadingCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Blocks the calling thread until CancelLoading.
    void WaitForCancel();
    // Called on a threaded task's thread before each of its entries (tests hold a load with it:
    // a hook that waits for the cancel holds the load until the process ends). Null: none. Set
    // it before any task starts.
    typedef void (*EntryHook)(void* context);
    void SetEntryHook(EntryHook hook, void* context);

    void UnloadResource(IResource* resource);
    void UnloadResources(const ResourceScript& script);
    void UnloadAll();

    // The creator that holds path (replacing path by the candidate found), or null. pack is
    // used only while a pack path is set.
    IIOStreamCreator* ResolvePath(IIOStreamCreator* pack, IIOStreamCreator* files, FilePath& path);

    // Game code holds this around a look-up and the use of what it found.
    CriticalSection& GetLock() { return m_lock; }

private:
    friend void* LoadResourceMain(void* arg);

    void RunTask(LoadParams* task);
    // pack: the open pack, or null.
    void MakeEntry(ILoadCallback* callback, ResourceParams& entry, i32 index, i32 count, FilePackStream* pack,
                   IIOStreamCreator* files);
    bool IsLoaded(const char* name);
    void DeleteResource(IResource* resource);
    void UnloadLocked(IResource* resource);
    void ApplyBasePath(FilePath& path);
    CString<char> GetPackPath();

    HashMap<const char*, IResource*> m_resources;  // keys are the resources' own name texts
    HashMap<u64, i32> m_listNodes;                 // resource address -> node in m_resourceList
    HashMap<CString<char>, IResourceMaker*> m_makers;
    LinkedList<IResource*> m_resourceList;  // load order
    LinkedList<LoadParams*> m_tasks;
    CString<char> m_mediaFolder;
    CString<char> m_packPath;
    CriticalSection m_lock;
    Array<u8> m_packKey;
    CString<char> m_basePath;
    std::atomic<IResourceGraphicsHook*> m_pGraphicsHook;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_cancelMutex;
    std::condition_variable m_cancelWake;
    EntryHook m_entryHook = nullptr;
    void* m_entryHookContext = nullptr;
};
