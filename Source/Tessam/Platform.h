// The engine's thin layer over the operating system: recursive locks, singletons, threads
// with a registry of exit codes, the allocator's settings, the engine's at-exit list, sleeping and
// wall-clock time, the remembered current directory, the application path buffers and the error
// hooks.
// Depends on: POSIX threads and time, the C library's allocator settings (mallopt).
#pragma once

#include "Tessam/Types.h"

#include <atomic>
#include <cstdlib>
#include <pthread.h>

// Recursive mutex. m_bLocked is one bit, not a depth: a nested Lock/Unlock clears it while the
// outer lock is still held. It is only written by the thread that holds the mutex.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock();
    bool TryLock();
    void Unlock();
    bool IsLockedFlag() const { return m_bLocked.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_bLocked;
    pthread_mutex_t m_mutex;
};

// Holds a lock for a scope, so an exception cannot leave it held.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~ScopedLock() { m_cs.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_cs;
};

// class Foo : public Singleton<Foo> { ... };   Foo::Instance()->...
// The instance is built on first use under the class's lock and published only once its
// constructor has finished; Destroy runs at process exit (atexit), newest first. Build
// singletons through Instance(); a constructor that calls its own Instance() gets the object
// under construction (same thread only, the lock keeps every other thread out). A private
// constructor needs `friend class Singleton<Foo>;`.
template <typename T>
class Singleton {
public:
    static T* Instance() {
        Singleton* p = s_instance.load(std::memory_order_acquire);
        if (p)
            return static_cast<T*>(p);
        CriticalSection& cs = SingletonLock();
        cs.Lock();
        p = s_instance.load(std::memory_order_acquire);
        if (!p) {
            if (s_constructing) {
                p = s_constructing;  // re-entered from T's own constructor
            } else {
                s_creating = true;
                T* made;
                try {
                    made = new T();
                } catch (...) {
                    s_creating = false;
                    s_constructing = nullptr;
                    cs.Unlock();
                    throw;
                }
                s_creating = false;
                s_constructing = nullptr;
                s_instance.store(made, std::memory_order_release);
                std::atexit(&Singleton<T>::Destroy);
                p = made;
            }
        }
        cs.Unlock();
        return static_cast<T*>(p);
    }

    static void Destroy() {
        Singleton* p = s_instance.load(std::memory_order_acquire);
        delete p;  // virtual: ~T runs, then ~Singleton clears the pointer
        s_instance.store(nullptr, std::memory_order_release);
    }

    // The published instance, or null; never creates.
    static T* Peek() { return static_cast<T*>(s_instance.load(std::memory_order_acquire)); }

protected:
    // Kept as base pointers: T is not built yet while this runs.
    Singleton() {
        // Built through Instance(): published when the constructor is done. Built directly
        // (single-threaded start-up code): published now.
        if (s_creating)
            s_constructing = this;
        else
            s_instance.store(this, std::memory_order_release);
    }
    virtual ~Singleton() {
        Singleton* self = this;
        s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }

private:
    static CriticalSection& SingletonLock() {
        static CriticalSection cs;
        return cs;
    }

    static inline std::atomic<Singleton*> s_instance{nullptr};
    // Both only touched under the class's lock.
    static inline Singleton* s_constructing = nullptr;
    static inline bool s_creating = false;
};

// Threads. Mode 1: runs beside the caller; its exit code reads 259 until it ends, then its
// result (the returned pointer as a 32-bit integer) once. Any other mode: runs to its end before
// Thread_Create returns. Handles are unique counters, never 0; 0 means the thread could not be
// started (nothing is registered then).
constexpr i32 kThreadStillActive = 259;
u32 Thread_Create(i32 mode, void* (*start)(void*), void* arg, i32 reserved, i32* threadNumber);
// False (code 0) for an unknown thread; a finished thread's code is readable once.
// Thread 0, or no thread ever created: true with code 0.
bool Thread_GetExitCode(u32 thread, i32* code);
void Thread_Close(u32 thread);
// Tests only: replaces pthread_create (null restores it), to see what a failed start leaves.
typedef int (*ThreadSpawnFunction)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void Thread_SetSpawnFunction(ThreadSpawnFunction spawn);

// The C library allocator's settings for the game's process, set once at its start before any
// thread: pictures on their way to the driver go back to the system once uploaded, and the
// threads share one arena besides the main thread's. A benchmark of the loader sets the same.
void Memory_SetGamePolicy();

// The engine's own at-exit list, run once by the application's termination, newest first.
void AddAtExit(void (*fn)());
void RunAtExitList();

void Time_SleepMs(u32 ms);
u32 Time_GetSeconds();
u32 Time_GetMs();
// Source of the wall clock in microseconds since 1970, for scripted repeatable runs; null
// restores the system clock.
void Time_SetWallClockSource(u64 (*source)());
// 1000 * seconds + microseconds / 1000 truncated to 32 bits (Time_GetMs's arithmetic).
u32 Time_MsFrom(u64 seconds, u64 microseconds);

// Remembered current directory (1024 characters). Dir_InitCurrent is false, and the buffer
// empty, when getcwd fails. Dir_SetCurrent is false when the path had to be cut (the buffer
// still holds it, cut and terminated); neither changes the process's working directory.
bool Dir_InitCurrent();
bool Dir_SetCurrent(const char* path);
bool Dir_Change(const char* path);
const char* Dir_GetCurrent();

// Application path buffers (name 128, bundle 1024, documents 1024). False when cut.
bool SetAppName(const char* name);
bool SetBundlePath(const char* path);
bool SetDocumentsPath(const char* path);
const char* GetAppName();
const char* GetBundlePath();
const char* GetDocumentsPath();

// Called immediately before the engine throws an Exception.
void BreakOnError();
i32 GetLastErrorCode();

// The engine's debug print. Prints nothing in this build. Pass outside text as an argument,
// never as the format.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
