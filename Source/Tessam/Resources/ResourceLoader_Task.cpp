// The body of a load task: one at a time, in the order they were started, each with its own
// reader of the packed file. Nothing thrown inside a task leaves it: the task reports the
// problem through its callback and ends, with every lock released.
#include "Tessam/Exception.h"
#include "Tessam/FilePack.h"
#include "Tessam/FileStream.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceLoader_Internal.h"

#include <condition_variable>
#include <exception>
#include <mutex>

using namespace ResourceLoaderText;

namespace {

// One task makes resources at any time, and tasks run in the order they were started: a
// plain mutex would let a second loading thread overtake the first.
class TaskQueue {
public:
    u64 Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return ++m_issued;
    }

    void WaitTurn(u64 ticket) {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_turn.wait(lock, [&] { return m_serving == ticket; });
        --m_waiting;
    }

    i32 Waiting() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting;
    }

    // The ticket's task is over (or will never run): the next one may go.
    void Done(u64 ticket) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_serving == ticket) {
            ++m_serving;
            for (i32 i; (i = m_abandoned.Find(m_serving)) != -1; ++m_serving)
                m_abandoned.RemoveAt(i);
        } else {
            m_abandoned.Add(ticket);
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    u64 m_issued = 0;
    u64 m_serving = 1;
    i32 m_waiting = 0;
    Array<u64> m_abandoned;
};

TaskQueue& Tasks() {
    static TaskQueue queue;
    return queue;
}

// Turns this thread holds: an inline load started from inside a task (a maker that loads
// what it needs) runs at once instead of waiting behind its own caller.
thread_local i32 tTurnsHeld = 0;

class TaskTurn {
public:
    explicit TaskTurn(u64 ticket) : m_ticket(ticket) {
        if (tTurnsHeld == 0)
            Tasks().WaitTurn(m_ticket);
        ++tTurnsHeld;
    }
    ~TaskTurn() {
        --tTurnsHeld;
        Tasks().Done(m_ticket);  // a nested ticket is skipped when its turn comes
    }
    TaskTurn(const TaskTurn&) = delete;
    TaskTurn& operator=(const TaskTurn&) = delete;

private:
    u64 m_ticket;
};

// Runs a clean-up step when the scope ends, however it ends. A step that throws is noted and
// swallowed: it runs during unwinding, and nothing may leave the task.
template <typename F>
class CleanupScope {
public:
    CleanupScope(F step, const char* failure) : m_step(step), m_failure(failure) {}
    ~CleanupScope() {
        try {
            m_step();
        } catch (...) {
            DebugPrint("%s", m_failure);
        }
    }
    CleanupScope(const CleanupScope&) = delete;
    CleanupScope& operator=(const CleanupScope&) = delete;

private:
    F m_step;
    const char* m_failure;
};

// A callback that throws must not take the thread down with it.
void ReportSafely(ILoadCallback* callback, const char* error) {
    try {
        callback->Error(error);
        callback->Progress(100, kLoadingComplete);
    } catch (...) {
        DebugPrint("%s", error);
    }
}

}  // namespace

u64 TakeTaskTicket() {
    return Tasks().Take();
}

void AbandonTaskTicket(u64 ticket) {
    if (ticket != 0)
        Tasks().Done(ticket);
}

i32 ResourceLoader::GetTasksWaitingForTurn() {
    return Tasks().Waiting();
}

void* LoadResourceMain(void* arg) {
    LoadParams* task = static_cast<LoadParams*>(arg);
    if (task && task->m_pLoader)
        task->m_pLoader->RunTask(task);
    return nullptr;
}

void ResourceLoader::RunTask(LoadParams* task) {
    if (task->m_ticket == 0)
        task->m_ticket = TakeTaskTicket();
    TaskTurn turn(task->m_ticket);
    // The process's working directory is left alone: relative paths are resolved against the
    // engine's current directory instead (ResolvePath).
    DefaultCallback lost;
    ILoadCallback* callback = task->m_pCallback ? task->m_pCallback : &lost;
    try {
        ResourceScript& script = task->m_script;
        if (script.GetCount() == 0) {
            callback->Error("LoadResourceMain : empty script");
            return;
        }
        IResourceGraphicsHook* hook = task->m_bThreaded ? GetGraphicsHook() : nullptr;
        if (hook)
            hook->BeginThreadContext();
        CleanupScope endContext(
            [hook] {
                if (hook)
                    hook->EndThreadContext();
            },
            "LoadResourceMain : ending the loading context failed");

        FilePackStream pack;
        FileStream files;
        CString<char> packPath = GetPackPath();
        if (!packPath.IsEmpty()) {
            FilePath where = InEngineDirectory(FilePath(packPath.c_str()));
            if (!pack.Open(where, task->m_key.GetData(), task->m_key.GetCount())) {
                callback->Error(pack.GetLastError());  // it names the pack and what is wrong
            }
        }
        FilePackStream* packCreator = pack.IsOpen() ? &pack : nullptr;

        i32 count = script.GetCount();
        i32 index = 0;
        for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i), ++index) {
            Time_SleepMs(0);
            if (task->m_bThreaded && m_entryHook && !IsLoadingCancelled())
                m_entryHook(m_entryHookContext);
            if (task->m_bThreaded && IsLoadingCancelled())
                return;  // the process is ending: the rest is not needed
            MakeEntry(callback, script.Get(i), index, count, packCreator, &files);
        }
        callback->Progress(100, kLoadingComplete);
        pack.Close();
    } catch (const Exception& e) {
        ReportSafely(callback, e.GetMessage());
    } catch (const std::exception& e) {
        ReportSafely(callback, e.what());
    } catch (...) {
        ReportSafely(callback, "LoadResourceMain : unknown exception");
    }
}

void ResourceLoader::MakeEntry(ILoadCallback* callback, ResourceParams& entry, i32 index, i32 count,
                               FilePackStream* pack, IIOStreamCreator* files) {
    if (entry.GetName().IsEmpty()) {
        callback->Error("LoadResourceMain : null resource name");
        return;
    }
    if (entry.GetType().IsEmpty()) {
        callback->Error("LoadResourceMain : null resource type");
        return;
    }
    CString<char> name, type;
    ToNarrowString(entry.GetName(), name);
    ToNarrowString(entry.GetType(), type);
    CString<char> path = entry.GetNarrowValue(L"path");

    CString<char> text;
    text.Format("Loading %s", name.c_str());
    callback->Progress(index * 100 / count, text.c_str());

    if (IsLoaded(name.c_str()))
        return;

    IIOStreamCreator* creator = nullptr;
    IIOStream* stream = nullptr;
    if (!path.IsEmpty()) {
        if (!IsSafeResourcePath(path.c_str())) {
            text.Format("LoadResourceMain : refused path <%s> of resource <%s>", path.c_str(), name.c_str());
            callback->Error(text.c_str());
            return;
        }
        FilePath where(path.c_str());
        creator = ResolvePath(pack, files, where);
        if (creator)
            stream = creator->CreateStream(where, StreamModeRead);
        // The file is there but cannot be read (a damaged entry of the pack): an error, not a
        // resource the maker quietly does without.
        if (creator && !stream) {
            // The pack's reason names the entry and what is wrong with it.
            if (creator == pack)
                text = pack->GetLastError();
            else
                text.Format("%s: cannot be read", where.path.c_str());
            callback->Error(text.c_str());
            return;
        }
    }
    CleanupScope closeStream(
        [creator, stream] {
            if (creator && stream)
                creator->CloseStream(stream);
        },
        "LoadResourceMain : closing a stream failed");

    IResourceMaker* maker = FindMaker(type.c_str());
    if (!maker)
        return;
    IResource* made = maker->Make(&entry, stream);
    if (!made) {
        callback->Failed(name.c_str());
        return;
    }
    try {
        AddResource(made);
    } catch (...) {
        delete made;
        throw;
    }
}
