// The loader on threads of its own: reports from the loading thread, one task at a time,
// reaping, exceptions kept inside the task, inline loads beside a threaded one.
#include "ResourceTestSupport.h"

#include "Tessam/Exception.h"

#include <chrono>
#include <condition_variable>

using Names = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

// Polls until done(), long enough for any machine (ctest's own time-out ends a real hang first).
template <typename F>
bool WaitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Holds a loading thread at a point of the test's choosing until the test opens it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Declared after a test's gates and whatever its makers use: however the test ends, its
// threaded tasks are let go and have ended before those go out of scope.
class TasksEndHere {
public:
    TasksEndHere(ResourceLoader* loader, std::initializer_list<Gate*> gates)
        : m_loader(loader), m_gates(gates) {}
    ~TasksEndHere() {
        for (Gate* gate : m_gates)
            gate->Open();
        m_loader->FinalizeLoading();
    }

private:
    ResourceLoader* m_loader;
    std::vector<Gate*> m_gates;
};

}  // namespace

TEST_F(LoaderFixture, ThreadedLoadReportsFromItsOwnThreadInsideTheGraphicsContext) {
    RecordingHook hook;
    loader->SetGraphicsHook(&hook);
    WriteFile(Media("a.txt"), "aaa");
    ResourceScript script;
    AddEntry(script, "a", "a.txt");
    AddEntry(script, "b");
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    loader->FinalizeLoading();

    EXPECT_TRUE(callback.complete());
    EXPECT_EQ(callback.progress().size(), 3u);
    EXPECT_NE(callback.progressThread(), std::this_thread::get_id());
    ASSERT_EQ(maker.threads.size(), 2u);
    EXPECT_NE(maker.threads[0], std::this_thread::get_id());
    EXPECT_EQ(Find("a")->content, "aaa");
    EXPECT_EQ(loader->GetTaskCount(), 0);
    {
        std::lock_guard<std::mutex> lock(hook.mutex);
        EXPECT_EQ(hook.events, (Names{"begin", "end"}));
        ASSERT_EQ(hook.contextThreads.size(), 2u);
        EXPECT_EQ(hook.contextThreads[0], maker.threads[0]);
        EXPECT_EQ(hook.contextThreads[1], maker.threads[0]);
    }

    // Inline tasks never touch the loading context.
    ResourceScript inlineScript;
    AddEntry(inlineScript, "c");
    loader->LoadResources(inlineScript, LOAD_INLINE, nullptr);
    std::lock_guard<std::mutex> lock(hook.mutex);
    EXPECT_EQ(hook.events.size(), 2u);
    loader->SetGraphicsHook(nullptr);
}

TEST_F(LoaderFixture, TwoThreadedScriptsRunOneAfterTheOther) {
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> firstPresent{true};
    Gate secondStarted;
    maker.before = [&](const std::string& name) {
        if (++active > 1)
            overlapped = true;
        if (name == "f1")
            secondStarted.Wait();  // the first task is still making when the second starts
        if (name[0] == 's') {
            // The second script's makers see every resource of the first.
            for (const char* first : {"f1", "f2", "f3"})
                if (!loader->FindResource(first))
                    firstPresent = false;
        }
        --active;
        return true;
    };
    ResourceScript first, second;
    for (const char* name : {"f1", "f2", "f3"})
        AddEntry(first, name);
    for (const char* name : {"s1", "s2"})
        AddEntry(second, name);
    RecordingCallback one, two;
    TasksEndHere end(loader.get(), {&secondStarted});
    loader->LoadResources(first, LOAD_THREADED, &one);
    loader->LoadResources(second, LOAD_THREADED, &two);
    ASSERT_TRUE(WaitFor([] { return ResourceLoader::GetTasksWaitingForTurn() == 1; }));
    secondStarted.Open();
    loader->FinalizeLoading();

    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(firstPresent);
    EXPECT_EQ(maker.order, (Names{"f1", "f2", "f3", "s1", "s2"}));
    EXPECT_TRUE(one.complete());
    EXPECT_TRUE(two.complete());
    EXPECT_EQ(loader->GetTaskCount(), 0);
}

TEST_F(LoaderFixture, FinishedTasksAreReapedByTheNextLoad) {
    ResourceScript script;
    AddEntry(script, "a");
    RecordingCallback callback;
    TasksEndHere end(loader.get(), {});
    loader->LoadResources(script, LOAD_THREADED, &callback);
    ASSERT_TRUE(WaitFor([&] { return callback.complete(); }));
    // Reported complete, but the thread may still be winding down: reap until it is gone.
    ASSERT_TRUE(WaitFor([&] {
        loader->ReapFinishedTasks();
        return loader->GetTaskCount() == 0;
    }));
    EXPECT_NE(Find("a"), nullptr);
    loader->FinalizeLoading();  // nothing left: returns at once
}

TEST_F(LoaderFixture, AnExceptionOnTheLoadingThreadEndsOnlyThatTask) {
    maker.before = [](const std::string& name) {
        if (name == "bad")
            ThrowFailure("Tessam/Test", 1, "%s", "bad texture");
        if (name == "oom")
            throw std::bad_alloc();
        return true;
    };
    ResourceScript script;
    AddEntry(script, "a");
    AddEntry(script, "bad");
    AddEntry(script, "never");
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    loader->FinalizeLoading();
    EXPECT_EQ(callback.errors(), (Names{"bad texture"}));
    EXPECT_TRUE(callback.complete());
    EXPECT_EQ(Find("never"), nullptr);

    ResourceScript other;
    AddEntry(other, "oom");
    AddEntry(other, "b");
    RecordingCallback second;
    loader->LoadResources(other, LOAD_THREADED, &second);
    loader->FinalizeLoading();
    ASSERT_EQ(second.errors().size(), 1u);
    EXPECT_TRUE(second.complete());

    // The locks are free: the next task makes its resources.
    maker.before = nullptr;
    loader->LoadResources(other, LOAD_THREADED, &second);
    loader->FinalizeLoading();
    EXPECT_NE(Find("b"), nullptr);
}

// An inline load started while a threaded task still makes resources waits for it, rather
// than holding the loader's lock that the threaded task needs.
TEST_F(LoaderFixture, InlineLoadBesideARunningThreadedTaskWaitsInsteadOfDeadlocking) {
    std::atomic<bool> threadedInside{false};
    maker.before = [&](const std::string& name) {
        if (name == "slow") {
            threadedInside = true;
            // Held until the inline call waits for its turn: the task then needs the loader's lock.
            EXPECT_TRUE(WaitFor([] { return ResourceLoader::GetTasksWaitingForTurn() == 1; }));
        }
        return true;
    };
    ResourceScript threaded, inlined;
    AddEntry(threaded, "slow");
    AddEntry(threaded, "after");
    AddEntry(inlined, "inline");
    RecordingCallback callback;
    TasksEndHere end(loader.get(), {});
    loader->LoadResources(threaded, LOAD_THREADED, &callback);
    ASSERT_TRUE(WaitFor([&] { return threadedInside.load(); }));
    loader->LoadResources(inlined, LOAD_INLINE, nullptr);

    // The threaded task finished first: the inline one waited for the task lock.
    EXPECT_EQ(maker.order, (Names{"slow", "after", "inline"}));
    loader->FinalizeLoading();
    EXPECT_EQ(loader->GetResourceCount(), 3);
}

namespace {
int RefuseToSpawn(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}
}  // namespace

TEST_F(LoaderFixture, AThreadThatCannotStartIsReportedAndDoesNotHoldUpLaterTasks) {
    Gate counted;
    maker.before = [&](const std::string& name) {
        if (name == "slow")
            counted.Wait();  // still running while the lost one is refused
        return true;
    };
    ResourceScript slow, lost, later;
    AddEntry(slow, "slow");
    AddEntry(lost, "lost");
    AddEntry(later, "later");
    RecordingCallback first, callback, third;
    TasksEndHere end(loader.get(), {&counted});
    loader->LoadResources(slow, LOAD_THREADED, &first);
    Thread_SetSpawnFunction(&RefuseToSpawn);
    loader->LoadResources(lost, LOAD_THREADED, &callback);
    Thread_SetSpawnFunction(nullptr);
    EXPECT_EQ(callback.errors(), (Names{"LoadResourceMain : the loading thread could not be started"}));
    EXPECT_TRUE(callback.complete());
    EXPECT_EQ(loader->GetTaskCount(), 1);  // only the slow one
    counted.Open();

    // The task queued behind the one that never started still runs.
    loader->LoadResources(later, LOAD_THREADED, &third);
    loader->FinalizeLoading();
    EXPECT_TRUE(third.complete());
    EXPECT_EQ(maker.order, (Names{"slow", "later"}));
    EXPECT_EQ(loader->FindResource("lost"), nullptr);
}

TEST_F(LoaderFixture, DestroyingTheLoaderWaitsForItsTasksAndFreesEverything) {
    std::atomic<bool> inside{false};
    Gate destroying;
    maker.before = [&](const std::string& name) {
        if (name == "a") {
            inside = true;
            destroying.Wait();  // the task has three more to make when the loader goes
        }
        return true;
    };
    ResourceScript script;
    for (const char* name : {"a", "b", "c", "d"})
        AddEntry(script, name);
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    if (!WaitFor([&] { return inside.load(); }))
        ADD_FAILURE() << "the task did not start";
    destroying.Open();
    loader.reset();
    EXPECT_TRUE(callback.complete());
    EXPECT_EQ(maker.made, 4);
    EXPECT_EQ(maker.deleted, 4);
}

// A maker that loads what it needs inline, from inside a running task, is not made to wait
// for the task it is part of.
TEST_F(LoaderFixture, AnInlineLoadFromInsideATaskRunsAtOnce) {
    maker.before = [&](const std::string& name) {
        if (name == "outer") {
            ResourceScript inner;
            AddEntry(inner, "inner");
            loader->LoadResources(inner, LOAD_INLINE, nullptr);
        }
        return true;
    };
    ResourceScript outer;
    AddEntry(outer, "outer");
    AddEntry(outer, "last");
    RecordingCallback callback;
    loader->LoadResources(outer, LOAD_THREADED, &callback);
    loader->FinalizeLoading();
    EXPECT_EQ(maker.order, (Names{"outer", "inner", "last"}));

    // And the queue still moves on afterwards.
    ResourceScript after;
    AddEntry(after, "after");
    loader->LoadResources(after, LOAD_INLINE, nullptr);
    EXPECT_EQ(loader->GetResourceCount(), 4);
}

namespace {
struct HeldLoad {
    ResourceLoader* loader = nullptr;
    std::atomic<int> entries{0};
    // Counts the entries reached and holds the first one until the loading is cancelled.
    static void Hold(void* context) {
        auto* self = static_cast<HeldLoad*>(context);
        if (self->entries++ == 0)
            self->loader->WaitForCancel();
    }
};
}  // namespace

// An ending process cancels the loading: a held task lets go, makes nothing more and reports
// nothing more, and the wait for it ends; later threaded tasks make nothing, inline loads still do.
TEST_F(LoaderFixture, ACancelledLoadStopsBeforeItsNextEntryAndTheWaitForItEnds) {
    HeldLoad held;
    held.loader = loader.get();
    loader->SetEntryHook(&HeldLoad::Hold, &held);
    ResourceScript script;
    for (const char* name : {"a", "b", "c"})
        AddEntry(script, name);
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    ASSERT_TRUE(WaitFor([&] { return held.entries.load() == 1; }));
    EXPECT_FALSE(loader->IsLoadingCancelled());
    loader->CancelLoading();
    loader->FinalizeLoading();
    EXPECT_EQ(loader->GetTaskCount(), 0);
    EXPECT_EQ(held.entries.load(), 1);
    EXPECT_EQ(maker.made, 0);
    EXPECT_FALSE(callback.complete());
    EXPECT_TRUE(callback.errors().empty());

    RecordingCallback later;
    loader->LoadResources(script, LOAD_THREADED, &later);
    loader->FinalizeLoading();
    EXPECT_EQ(maker.made, 0);
    EXPECT_FALSE(later.complete());

    ResourceScript inlined;
    AddEntry(inlined, "inline");
    loader->LoadResources(inlined, LOAD_INLINE, nullptr);
    EXPECT_NE(Find("inline"), nullptr);
    loader->WaitForCancel();  // already cancelled: returns at once
    loader->SetEntryHook(nullptr, nullptr);
}

// The cancel is looked at between entries: the entry being made when it comes is finished, the
// ones after it are not started.
TEST_F(LoaderFixture, ACancelDuringAnEntryLetsThatEntryFinishAndNoOther) {
    maker.before = [&](const std::string& name) {
        if (name == "b")
            loader->CancelLoading();
        return true;
    };
    ResourceScript script;
    for (const char* name : {"a", "b", "c", "d"})
        AddEntry(script, name);
    RecordingCallback callback;
    loader->LoadResources(script, LOAD_THREADED, &callback);
    loader->FinalizeLoading();
    EXPECT_EQ(maker.order, (Names{"a", "b"}));
    EXPECT_NE(Find("b"), nullptr);
    EXPECT_EQ(Find("c"), nullptr);
    EXPECT_FALSE(callback.complete());
}
