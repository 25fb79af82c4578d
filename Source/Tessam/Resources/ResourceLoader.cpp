// The resource loader (implementation).
#include "Tessam/Resources/ResourceLoader.h"

#include "Tessam/Exception.h"
#include "Tessam/Resources/ResourceLoader_Internal.h"

using namespace ResourceLoaderText;

namespace {

// Bucket counts given to the hash maps' constructors: the name table and the address-to-node index
// share one size, and the makers' table is smaller.
constexpr i32 kResourceBuckets = 1024;
constexpr i32 kMakerBuckets = 16;

// Turns a resource pointer into the key of m_listNodes, so UnloadLocked can test whether a
// resource belongs to this loader without dereferencing the pointer.
u64 AddressKey(const IResource* resource) {
    return static_cast<u64>(reinterpret_cast<uintptr_t>(resource));
}

}  // namespace

ResourceLoader::ResourceLoader()
    : m_resources(kResourceBuckets),
      m_listNodes(kResourceBuckets),
      m_makers(kMakerBuckets),
      m_pGraphicsHook(nullptr) {}

// FinalizeLoading waits for and reaps every threaded task. Its Exception is printed, not rethrown,
// so the destructor never throws, and UnloadAll still runs afterwards.
ResourceLoader::~ResourceLoader() {
    try {
        FinalizeLoading();
    } catch (const Exception& e) {
        DebugPrint("%s", e.GetMessage());
    }
    UnloadAll();
    // Tasks still listed belong to threads that may still run: leaking them beats freeing
    // what a thread is using.
    if (m_tasks.GetCount() > 0)
        DebugPrint("%s (%s:%d)", "ResourceLoader::~ResourceLoader > Loading threads not cleaned up",
                   kSourceFile, kLineDestructor);
}

// ---------------------------------------------------------------------------------------------
// Configuration

void ResourceLoader::SetPackKey(const Array<u8>& key) {
    ScopedLock lock(m_lock);
    // Passing m_packKey back in would copy the array onto itself, so that case returns early.
    if (&key == &m_packKey)
        return;
    m_packKey = key;
}

void ResourceLoader::SetPackKey(const u8* key, i32 length) {
    ScopedLock lock(m_lock);
    // The key is rebuilt one byte at a time. A null key, or a length of zero or less, leaves it
    // empty.
    m_packKey.RemoveAll();
    for (i32 i = 0; key && i < length; ++i)
        m_packKey.Add(key[i]);
}

void ResourceLoader::RegisterMaker(const char* type, IResourceMaker* maker) {
    // The type name is lower-cased before the lock is taken, and FindMaker lowers it the same way,
    // so "Texture" and "texture" reach the same maker.
    CString<char> key(type);
    key.ToLower();
    ScopedLock lock(m_lock);
    m_makers.Insert(key, maker);
}

void ResourceLoader::SetPackPath(const char* path) {
    ScopedLock lock(m_lock);
    m_packPath = path;
}

void ResourceLoader::SetMediaFolder(const char* folder) {
    ScopedLock lock(m_lock);
    m_mediaFolder = folder;
}

void ResourceLoader::SetBasePath(const char* path) {
    ScopedLock lock(m_lock);
    m_basePath = path;
}

void ResourceLoader::SetGraphicsHook(IResourceGraphicsHook* hook) {
    // This release store pairs with the acquire load in GetGraphicsHook. A loading thread that
    // sees the hook also sees what was written before it was set, without taking m_lock.
    m_pGraphicsHook.store(hook, std::memory_order_release);
}

CString<char> ResourceLoader::GetPackPath() {
    ScopedLock lock(m_lock);
    // The path is returned by value while the lock is held, so the caller's copy stays valid after
    // SetPackPath runs on another thread.
    return m_packPath;
}

// ---------------------------------------------------------------------------------------------
// Look-up

IResourceMaker* ResourceLoader::FindMaker(const char* type) {
    CString<char> key(type);
    key.ToLower();
    ScopedLock lock(m_lock);
    i32 h = m_makers.Find(key);
    return h == -1 ? nullptr : m_makers.Get(h);
}

IResource* ResourceLoader::FindResource(const char* name) {
    if (!name)
        return nullptr;
    ScopedLock lock(m_lock);
    // Unlike maker types, resource names are matched exactly and case-sensitively, and -1 from
    // Find means not loaded.
    i32 h = m_resources.Find(name);
    return h == -1 ? nullptr : m_resources.Get(h);
}

IResource* ResourceLoader::FindResource(const wchar_t* name) {
    if (!name)
        return nullptr;
    CString<char> narrow;
    // The wide name is narrowed and looked up through the narrow overload, which takes the lock.
    ToNarrowString(CString<wchar_t>(name), narrow);
    return FindResource(narrow.c_str());
}

bool ResourceLoader::IsLoaded(const char* name) {
    return FindResource(name) != nullptr;
}

void ResourceLoader::AddResource(IResource* resource) {
    if (!resource)
        return;
    ScopedLock lock(m_lock);
    const char* name = resource->GetName();
    // On a duplicate, nothing has been added yet. The caller still owns the resource (MakeEntry
    // deletes it), and ScopedLock releases the lock as the Failure unwinds.
    if (m_resources.Find(name) != -1)
        ThrowFailure(kSourceFile, kLineDuplicate, "Resource Error > Duplicate resource name <%s>", name);
    // The list node comes first because m_listNodes stores its handle. The name table is filled
    // last, keyed by the resource's own name text.
    i32 node = m_resourceList.AddTail(resource);
    m_listNodes.Insert(AddressKey(resource), node);
    m_resources.Insert(name, resource);
}

i32 ResourceLoader::GetResourceCount() {
    ScopedLock lock(m_lock);
    return m_resourceList.GetCount();
}

// ---------------------------------------------------------------------------------------------
// Unloading

void ResourceLoader::DeleteResource(IResource* resource) {
    // The hook hears about every resource, not only textures, before the delete. Without a hook
    // the resource is simply deleted.
    if (IResourceGraphicsHook* hook = GetGraphicsHook())
        hook->ForgetResource(resource);
    delete resource;
}

// The caller must hold m_lock.
void ResourceLoader::UnloadLocked(IResource* resource) {
    // Membership by address first: a pointer that is not ours is never dereferenced.
    i32 h = m_listNodes.Find(AddressKey(resource));
    if (h == -1)
        return;
    i32 node = m_listNodes.Get(h);
    m_listNodes.Remove(h);
    // The name is removed before DeleteResource because the table's key points into the resource
    // being freed.
    m_resources.RemoveKey(resource->GetName());
    m_resourceList.Remove(node);
    DeleteResource(resource);
}

void ResourceLoader::UnloadResource(IResource* resource) {
    if (!resource)
        return;
    ScopedLock lock(m_lock);
    UnloadLocked(resource);
}

void ResourceLoader::UnloadResources(const ResourceScript& script) {
    ScopedLock lock(m_lock);
    // Each script entry's name is narrowed and matched exactly. Entries that are not loaded are
    // skipped.
    for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i)) {
        CString<char> name;
        ToNarrowString(script.Get(i).GetName(), name);
        i32 h = m_resources.Find(name.c_str());
        if (h != -1)
            UnloadLocked(m_resources.Get(h));
    }
}

void ResourceLoader::UnloadAll() {
    ScopedLock lock(m_lock);
    // The walk goes in load order and only deletes. The list and both maps are emptied after the
    // loop, so the node handles used by the walk stay valid.
    for (i32 i = m_resourceList.GetHead(); i != -1; i = m_resourceList.Next(i)) {
        IResource* resource = m_resourceList[i];
        // The table's key is the resource's own text: out of the table before it dies.
        m_resources.RemoveKey(resource->GetName());
        DeleteResource(resource);
    }
    m_resourceList.RemoveAll();
    m_listNodes.RemoveAll();
    m_resources.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Tasks

void ResourceLoader::LoadResources(const ResourceScript& script, i32 mode, ILoadCallback* callback) {
    // The task holds its own copy of the script. Without a caller callback, its DefaultCallback
    // collects the errors.
    LoadParams* task = new LoadParams;
    task->m_pLoader = this;
    task->m_pCallback = callback ? callback : &task->m_ownCallback;
    task->m_script = script;

    if (mode == LOAD_THREADED) {
        ScopedLock lock(m_lock);
        // Reaping first frees tasks whose threads have already ended.
        ReapFinishedTasks();
        task->m_key = m_packKey;
        task->m_bThreaded = true;
        i32 node = m_tasks.AddTail(task);
        // Under the lock, so that tasks queue in the order they were asked for and no reap
        // sees the task before its handle is stored.
        task->m_ticket = TakeTaskTicket();
        task->m_thread = Thread_Create(1, &LoadResourceMain, task, 0, &task->m_threadNumber);
        // Thread_Create failed. The ticket is abandoned so later tasks do not wait for one that
        // will never run, and the callback gets the error and Progress 100 as if the task had
        // finished.
        if (task->m_thread == 0) {
            AbandonTaskTicket(task->m_ticket);
            m_tasks.Remove(node);
            task->m_pCallback->Error("LoadResourceMain : the loading thread could not be started");
            task->m_pCallback->Progress(100, kLoadingComplete);
            if (!callback)
                DebugPrint("%s", task->m_ownCallback.GetErrors());
            delete task;
        }
        return;
    }

    {
        // The ticket is taken under the lock, so this inline task queues behind every threaded
        // task already started.
        ScopedLock lock(m_lock);
        ReapFinishedTasks();
        task->m_key = m_packKey;
        task->m_ticket = TakeTaskTicket();
    }
    // Run without the loader's lock: a threaded task that is still making resources needs it,
    // and this one only waits for its turn until that task is done.
    RunTask(task);
    // The errors are copied out before delete, since they live in the task's own callback.
    CString<char> errors;
    if (!callback && task->m_ownCallback.GetErrorCount() > 0)
        errors = task->m_ownCallback.GetErrors();
    delete task;
    // This second reap picks up threaded tasks that finished while the inline task waited for its
    // turn.
    ReapFinishedTasks();
    // This happens only without a caller callback; a caller-supplied callback has already received
    // the errors.
    if (!errors.IsEmpty())
        FailInstallation(errors.c_str());
}

// The message says what is wrong when that is known (the first of several errors, one a line):
// it is all the player and whoever reads the log are given.
void ResourceLoader::FailInstallation(const char* detail) {
    CString<char> what(detail);
    // Only the first line is kept. For example, "a.png: cannot be read\nb.png: ..." becomes
    // "a.png: cannot be read", which has no final '.', so the message ends "What is wrong: a.png:
    // cannot be read.".
    const i32 lineEnd = what.Find(0, "\n");
    if (lineEnd >= 0)
        what.SetLength(lineEnd);
    // An empty detail, or one whose first line is empty, gives the plain installation message.
    if (what.IsEmpty())
        ThrowFailure(kSourceFile, kLineInstall, "%s", kInstallMessage);
    const bool stop = what[what.GetLength() - 1] == '.';
    // The driver message is chosen when kDriverLacks appears anywhere in the kept first line.
    const bool driver = what.Find(0, kDriverLacks) >= 0;
    ThrowFailure(kSourceFile, kLineInstall, "%s What is wrong: %s%s",
                 driver ? kDriverMessage : kInstallMessage, what.c_str(), stop ? "" : ".");
}

void ResourceLoader::ReapFinishedTasks() {
    ScopedLock lock(m_lock);
    // A task still running is stepped over with Next. A finished one is closed, freed and
    // unlinked, and Remove's return value is used as the next handle.
    for (i32 i = m_tasks.GetHead(); i != -1;) {
        LoadParams* task = m_tasks[i];
        i32 code = 0;
        Thread_GetExitCode(task->m_thread, &code);
        if (code == kThreadStillActive) {
            i = m_tasks.Next(i);
            continue;
        }
        Thread_Close(task->m_thread);
        // The errors of a task without a caller callback are printed because no one else will see
        // them.
        if (task->m_pCallback == &task->m_ownCallback && task->m_ownCallback.GetErrorCount() > 0)
            DebugPrint("%s", task->m_ownCallback.GetErrors());
        delete task;
        i = m_tasks.Remove(i);
    }
}

void ResourceLoader::FinalizeLoading() {
    // The thread handles are copied under the lock, and the waiting is done unlocked.
    Array<u32> threads;
    {
        ScopedLock lock(m_lock);
        for (i32 i = m_tasks.GetHead(); i != -1; i = m_tasks.Next(i))
            threads.Add(m_tasks[i]->m_thread);
    }
    // Not under the lock: the tasks being waited for take it.
    for (i32 t = 0; t < threads.GetCount(); ++t) {
        i32 code = 0;
        for (;;) {
            // If the exit-code query itself fails, an Exception is thrown, which the destructor
            // catches and prints.
            if (!Thread_GetExitCode(threads[t], &code))
                ThrowException(kSourceFile, kLineExitCode, "%s",
                               "ResourceLoader::FinalizeLoading > GetThreadExitCode returned an error");
            if (code != kThreadStillActive)
                break;
            Time_SleepMs(1);  // a nap, not a bare yield: the wait can last a whole load
        }
    }
    ReapFinishedTasks();
    // Every listed thread has ended by this point, so a task left after the reap could not be
    // cleaned up.
    if (GetTaskCount() > 0)
        ThrowException(kSourceFile, kLineNotCleaned, "%s",
                       "ResourceLoader::FinalizeLoading > Loading threads not cleaned up");
}

void ResourceLoader::CancelLoading() {
    {
        // The flag is set under m_cancelMutex, so a WaitForCancel between testing the predicate
        // and sleeping cannot miss the notify.
        std::lock_guard<std::mutex> lock(m_cancelMutex);
        m_cancelled.store(true, std::memory_order_release);
    }
    m_cancelWake.notify_all();
}

void ResourceLoader::WaitForCancel() {
    std::unique_lock<std::mutex> lock(m_cancelMutex);
    // Because the predicate is tested again, a cancel that came before the wait returns at once,
    // and spurious wake-ups go back to waiting.
    m_cancelWake.wait(lock, [this] { return IsLoadingCancelled(); });
}

void ResourceLoader::SetEntryHook(EntryHook hook, void* context) {
    // These are plain fields with no lock, so they are only set before any task starts.
    m_entryHook = hook;
    m_entryHookContext = context;
}

i32 ResourceLoader::GetTaskCount() {
    ScopedLock lock(m_lock);
    return m_tasks.GetCount();
}
