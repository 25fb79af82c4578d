// Tests of the platform layer: singletons, locks, threads and their exit codes.
#include "Tessam/Exception.h"
#include "Tessam/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The same thread can lock twice. IsLockedFlag is a single flag, not a depth count.
TEST(CriticalSection, IsRecursiveAndTheFlagIsOneBit) {
    CriticalSection cs;
    cs.Lock();
    cs.Lock();
    cs.Unlock();
    EXPECT_FALSE(cs.IsLockedFlag());  // nested unlock clears it although the outer lock holds

    bool otherGotIt = true;
    // TryLock runs on another thread because on the owner thread a recursive lock would succeed
    // anyway.
    std::thread([&] {
        otherGotIt = cs.TryLock();
        // A thread that won the lock releases it, so the lock is not left held by a thread that
        // has ended.
        if (otherGotIt)
            cs.Unlock();
    }).join();
    EXPECT_FALSE(otherGotIt);  // still held once

    cs.Unlock();
    std::thread([&] {
        otherGotIt = cs.TryLock();
        if (otherGotIt)
            cs.Unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

// A holder must always see the flag it set: the previous holder clears it before releasing.
TEST(CriticalSection, FlagDoesNotRaceBetweenHolders) {
    // Eight threads each add 20000 to a plain int, so a final total of 160000 shows the lock
    // excludes the others. flagLostWhileHeld counts every time a holder found the flag already
    // cleared.
    CriticalSection cs;
    std::atomic<int> flagLostWhileHeld{0};
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                cs.Lock();
                ++counter;
                if (!cs.IsLockedFlag())
                    ++flagLostWhileHeld;
                cs.Unlock();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 20000);
    EXPECT_EQ(flagLostWhileHeld.load(), 0);
}

// The constructor counts itself, then sleeps 20 ms before setting ready. A caller that got the
// pointer before construction finished would read a value other than 1234.
struct SlowSingleton : Singleton<SlowSingleton> {
    static std::atomic<int> constructed;
    int ready = 0;
    SlowSingleton() {
        ++constructed;
        usleep(20000);  // a wide window for anyone who might read a half-built instance
        ready = 1234;
    }
};
std::atomic<int> SlowSingleton::constructed{0};

TEST(Singleton, ThreadsRacingOnFirstUseShareOneFullyBuiltInstance) {
    std::atomic<bool> go{false};
    std::atomic<int> halfBuilt{0};
    std::vector<SlowSingleton*> seen(32, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 32; ++t) {
        // Each thread captures t by value so it writes its own slot of seen. Everything else is
        // shared by reference.
        threads.emplace_back([&, t] {
            // The threads spin until go is set, so all 32 call Instance at nearly the same moment.
            while (!go.load())
                std::this_thread::yield();
            SlowSingleton* p = SlowSingleton::Instance();
            if (p->ready != 1234)
                ++halfBuilt;
            seen[t] = p;
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(SlowSingleton::constructed.load(), 1);
    EXPECT_EQ(halfBuilt.load(), 0);
    for (SlowSingleton* p : seen)
        EXPECT_EQ(p, seen[0]);
}

// Instance is called from inside the constructor. The test requires that nested call to return the
// object being built, with no deadlock and no second instance.
struct SelfReferencing : Singleton<SelfReferencing> {
    SelfReferencing* fromConstructor;
    SelfReferencing() { fromConstructor = Instance(); }
};

TEST(Singleton, ConstructorSeesItself) {
    SelfReferencing* p = SelfReferencing::Instance();
    EXPECT_EQ(p->fromConstructor, p);
    EXPECT_EQ(SelfReferencing::Peek(), p);
}

// Only the first construction throws. The static attempts counter lets the second one succeed.
struct Throwing : Singleton<Throwing> {
    static int attempts;
    Throwing() {
        if (++attempts == 1)
            throw std::runtime_error("first try fails");
    }
};
int Throwing::attempts = 0;

// After the throw, Peek must report no instance. The retry runs on another thread so that a
// creation lock left held by this thread would block it instead of being re-entered.
TEST(Singleton, AThrowingConstructorLeavesTheLockFree) {
    EXPECT_THROW(Throwing::Instance(), std::runtime_error);
    EXPECT_EQ(Throwing::Peek(), nullptr);
    std::thread([] { EXPECT_NE(Throwing::Instance(), nullptr); }).join();
}

struct OrderA : Singleton<OrderA> {
    ~OrderA() override { fputs("destroy A\n", stderr); }
};
struct OrderB : Singleton<OrderB> {
    ~OrderB() override { fputs("destroy B\n", stderr); }
};

// The child process ends through std::exit, which runs static teardown. The regex requires B, the
// later-created singleton, to be destroyed before A. The threadsafe style starts the child fresh
// rather than forking a process that may already hold threads from earlier tests.
TEST(SingletonDeathTest, DestroyedInReverseOrderOfCreation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OrderA::Instance();
            OrderB::Instance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "destroy B\ndestroy A");
}

// The returned pointer becomes the thread's exit code.
void* ReturnArg(void* arg) {
    return arg;
}

// WaitForGate polls every 100 microseconds until gGate is set. This keeps a thread alive for as
// long as a test needs.
std::atomic<bool> gGate{false};
void* WaitForGate(void* arg) {
    while (!gGate.load())
        usleep(100);
    return arg;
}

// In mode 0, Thread_Create returns only after the body has run, so ran is already true. number
// receives a count of at least 1. The exit code can be read once; the second read returns false
// and sets the code to 0.
TEST(Threads, ModeZeroHasEndedWhenCreateReturns) {
    static std::atomic<bool> ran{false};
    auto body = [](void*) -> void* {
        usleep(10000);
        ran = true;
        return reinterpret_cast<void*>(static_cast<intptr_t>(77));
    };
    i32 number = 0;
    u32 t = Thread_Create(0, body, nullptr, 0, &number);
    EXPECT_TRUE(ran.load());
    ASSERT_NE(t, 0u);
    EXPECT_GE(number, 1);
    i32 code = -1;
    EXPECT_TRUE(Thread_GetExitCode(t, &code));
    EXPECT_EQ(code, 77);
    EXPECT_FALSE(Thread_GetExitCode(t, &code));  // read once
    EXPECT_EQ(code, 0);
}

// In mode 1, Thread_Create returns while the thread still runs. Reads return kThreadStillActive
// and keep the entry. Once the gate opens, polling sees the real code 5, and after that the entry
// is gone.
TEST(Threads, ModeOneReadsStillActiveUntilItEnds) {
    gGate = false;
    u32 t = Thread_Create(1, WaitForGate, reinterpret_cast<void*>(static_cast<intptr_t>(5)), 0, nullptr);
    ASSERT_NE(t, 0u);
    i32 code = 0;
    EXPECT_TRUE(Thread_GetExitCode(t, &code));
    EXPECT_EQ(code, kThreadStillActive);
    EXPECT_TRUE(Thread_GetExitCode(t, &code));  // still there
    gGate = true;
    do {
        ASSERT_TRUE(Thread_GetExitCode(t, &code));
        Time_SleepMs(1);
    } while (code == kThreadStillActive);
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(Thread_GetExitCode(t, &code));
}

TEST(Threads, HandlesAreUniqueAndNumbersCountTheRegistry) {
    std::set<u32> handles;
    for (int i = 0; i < 50; ++i) {
        u32 t = Thread_Create(0, ReturnArg, nullptr, 0, nullptr);
        ASSERT_NE(t, 0u);
        // All 50 handles must be distinct, and none may be 0.
        EXPECT_TRUE(handles.insert(t).second);
    }
    i32 before = 0, after = 0;
    Thread_Create(0, ReturnArg, nullptr, 0, &before);
    Thread_Create(0, ReturnArg, nullptr, 0, &after);
    EXPECT_EQ(after, before + 1);  // the first one's code is still unread
    // Reading every code empties the registry entries these threads left behind.
    for (u32 t : handles) {
        i32 code;
        EXPECT_TRUE(Thread_GetExitCode(t, &code));
    }
}

// Handle 0 reads as true with code 0. An unknown handle reads as false, yet the code is still set
// to 0.
TEST(Threads, UnknownAndZeroHandles) {
    Thread_Create(0, ReturnArg, nullptr, 0, nullptr);  // the registry exists from here on
    i32 code = -1;
    EXPECT_TRUE(Thread_GetExitCode(0, &code));
    EXPECT_EQ(code, 0);
    code = -1;
    EXPECT_FALSE(Thread_GetExitCode(0xFFFFFF00u, &code));
    EXPECT_EQ(code, 0);
}

// FailToSpawn has pthread_create's signature and always reports EAGAIN, so Thread_Create takes its
// failure path.
int FailToSpawn(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    return EAGAIN;
}

TEST(Threads, AFailedStartIsNotRegistered) {
    i32 before = 0, after = 0;
    Thread_Create(0, ReturnArg, nullptr, 0, &before);
    Thread_SetSpawnFunction(FailToSpawn);
    // With spawning failing, both modes return handle 0. Passing nullptr restores normal spawning.
    EXPECT_EQ(Thread_Create(1, ReturnArg, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(Thread_Create(0, ReturnArg, nullptr, 0, nullptr), 0u);
    Thread_SetSpawnFunction(nullptr);
    Thread_Create(0, ReturnArg, nullptr, 0, &after);
    EXPECT_EQ(after, before + 1);  // only the successful thread before it is in the registry
}

std::string gAtExitOrder;
void First() {
    gAtExitOrder += "1";
}
void Second() {
    gAtExitOrder += "2";
}

// RunAtExitList runs the callbacks newest first and empties the list, so a second run adds
// nothing. It also tears down the thread registry, after which the unread handle reads as true
// with code 0.
TEST(AtExit, RunsNewestFirstOnceAndTearsDownTheRegistry) {
    gAtExitOrder.clear();
    u32 pending = Thread_Create(0, ReturnArg, nullptr, 0, nullptr);
    AddAtExit(First);
    AddAtExit(Second);
    RunAtExitList();
    EXPECT_EQ(gAtExitOrder, "21");
    RunAtExitList();
    EXPECT_EQ(gAtExitOrder, "21");

    i32 code = -1;
    EXPECT_TRUE(Thread_GetExitCode(pending, &code));  // no registry: true with 0
    EXPECT_EQ(code, 0);

    // Threads work again afterwards, and a mode-1 thread outliving the teardown is harmless.
    gGate = false;
    // This mode-1 thread is still waiting when the teardown runs. Its handle is unknown to the new
    // registry that the next Thread_Create builds.
    u32 late = Thread_Create(1, WaitForGate, nullptr, 0, nullptr);
    RunAtExitList();
    gGate = true;
    u32 t = Thread_Create(0, ReturnArg, reinterpret_cast<void*>(static_cast<intptr_t>(3)), 0, nullptr);
    EXPECT_TRUE(Thread_GetExitCode(t, &code));
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(Thread_GetExitCode(late, &code));
}

// A picture's buffer, freed after its upload, goes back to the system even after a larger block
// was freed before it (the C library's default then serves such sizes from the heap, where their
// pages stay resident). In a child: the allocator's settings are the whole process's.
TEST(MemoryDeathTest, PictureSizedBlocksStayMappedAfterALargerBlockIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers replace malloc, so mallinfo2 would not describe this allocator.
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The large block is 16 MiB and the picture block is 8 MiB.
    constexpr size_t kLarge = 16u << 20, kPicture = 8u << 20;  // the UI atlas is 8 MB
    auto run = [](bool policy) {
        if (policy)
            Memory_SetGamePolicy();
        // Volatile: the compiler may not drop a block that is freed unread.
        void* volatile large = std::malloc(kLarge);
        std::memset(large, 1, kLarge);
        std::free(large);
        void* volatile picture = std::malloc(kPicture);
        std::memset(picture, 1, kPicture);
        // hblkhd is the number of bytes the C library holds in separately mapped blocks. It is
        // read while the picture block is still live.
        const size_t mapped = mallinfo2().hblkhd;
        std::free(picture);
        std::fprintf(stderr, "mapped %zu\n", mapped);
        // _Exit skips destructors and atexit handlers, so the exit status carries only the
        // measurement.
        std::_Exit(mapped >= kPicture ? 0 : 1);
    };
    EXPECT_EXIT(run(true), testing::ExitedWithCode(0), "mapped");
    // Without the settings the same sizes come from the heap: the test can tell them apart.
    EXPECT_EXIT(run(false), testing::ExitedWithCode(1), "mapped 0");
#endif
}

// The time is seconds times 1000 plus microseconds divided by 1000, modulo 2^32. 4294967 s and
// 295000 us give 4294967295, and one more millisecond wraps to 0.
TEST(Time, MillisecondsWrapAt32Bits) {
    EXPECT_EQ(Time_MsFrom(4294967, 295000), 4294967295u);
    EXPECT_EQ(Time_MsFrom(4294967, 296000), 0u);
    EXPECT_EQ(Time_MsFrom(1, 999), 1000u);  // microseconds truncate
    u32 a = Time_GetMs();
    u32 b = Time_GetMs();
    // The unsigned subtraction gives the elapsed milliseconds even if b has wrapped past zero.
    EXPECT_LT(b - a, 1000u);  // differences survive the wrap
    EXPECT_GT(Time_GetSeconds(), 1600000000u);
}

// The current-directory buffer holds 1023 characters plus the terminator. A 2000-character path is
// refused, but its first 1023 characters are kept. The application name is cut to 127 characters
// the same way.
TEST(Directories, BuffersAreBoundedAndTerminated) {
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_TRUE(Dir_InitCurrent());
    EXPECT_STREQ(Dir_GetCurrent(), cwd);

    std::string longPath(2000, 'p');
    EXPECT_FALSE(Dir_SetCurrent(longPath.c_str()));
    EXPECT_EQ(std::string(Dir_GetCurrent()), longPath.substr(0, 1023));
    EXPECT_TRUE(Dir_SetCurrent("/media"));
    EXPECT_STREQ(Dir_GetCurrent(), "/media");

    std::string longName(200, 'n');
    EXPECT_FALSE(SetAppName(longName.c_str()));
    EXPECT_EQ(std::string(GetAppName()).size(), 127u);
    EXPECT_TRUE(SetDocumentsPath("/tmp/docs"));
    EXPECT_STREQ(GetDocumentsPath(), "/tmp/docs");

    EXPECT_FALSE(Dir_Change("/no/such/folder/here"));
}

// Removing the working directory makes getcwd fail. Dir_InitCurrent must then return false and
// leave an empty string.
TEST(Directories, AFailedGetcwdIsReported) {
    char saved[1024];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    char gone[] = "/tmp/tessam_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(gone), nullptr);
    ASSERT_TRUE(Dir_Change(gone));
    ASSERT_EQ(rmdir(gone), 0);  // the working directory no longer exists: getcwd fails
    EXPECT_FALSE(Dir_InitCurrent());
    EXPECT_STREQ(Dir_GetCurrent(), "");
    // Restores the saved directory so later tests run from where they started.
    ASSERT_TRUE(Dir_Change(saved));
}

// The message is formatted printf-style from its arguments. A "%n" inside an argument is copied as
// text. The code defaults to 0.
TEST(Exceptions, CarryMessageFileLineAndCode) {
    try {
        ThrowFailure("Tessam/Resources/resourceloader", 468, "Resource Error > Duplicate resource name <%s>",
                     "a%nb");
        FAIL() << "no throw";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.GetMessage(), "Resource Error > Duplicate resource name <a%nb>");
        EXPECT_STREQ(f.GetFile(), "Tessam/Resources/resourceloader");
        EXPECT_EQ(f.GetLine(), 468);
        EXPECT_EQ(f.GetCode(), 0);
        EXPECT_STREQ(f.what(), f.GetMessage());
    }
    // Failure derives from Exception, while TESSAM_EXCEPTION throws an Exception that is not a
    // Failure.
    EXPECT_THROW(ThrowFailure("f", 1, "x"), Exception);  // a Failure is an Exception
    try {
        TESSAM_EXCEPTION("plain %d", 3);
    } catch (const Failure&) {
        FAIL() << "an Exception is not a Failure";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.GetMessage(), "plain 3");
        EXPECT_GT(e.GetLine(), 0);
    }
    // EngineSourcePath cuts the leading directories so the path starts at Tessam/. A path without
    // that part is returned unchanged.
    EXPECT_STREQ(EngineSourcePath("/work/main/Source/Tessam/Graphics/OpenGL/TextureGL.cpp"),
                 "Tessam/Graphics/OpenGL/TextureGL.cpp");
    EXPECT_STREQ(EngineSourcePath("elsewhere.cpp"), "elsewhere.cpp");
}

}  // namespace
