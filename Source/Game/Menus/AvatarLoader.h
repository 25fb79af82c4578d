// AvatarLoader: the friends page's background thread that fetches profile pictures, one at
// a time. The page posts one request (a user id and the page's key for the record that wants
// it); the thread downloads the picture and makes its texture WITHOUT holding the lock the
// page's frame takes, then leaves the result for the page to collect on the main thread. A
// request the page has cancelled or replaced meanwhile is recognised by its ticket, and its
// texture is deleted instead of being handed over. Textures are only ever deleted on the main
// thread (the loader thread has no GL context to free them with). The thread polls every 5 ms.
#pragma once

#include "Tessam/Platform.h"
#include "Tessam/Types.h"

#include <memory>

class ITexture;

class AvatarLoader {
public:
    // Downloads the user's picture and makes its texture; null when there is none.
    typedef ITexture* (*FetchFunction)(u64 userId, void* context);
    static constexpr u64 kNoUser = ~0ull;

    AvatarLoader();
    ~AvatarLoader();  // Stop

    // Starts the thread when none runs; false when it could not be started.
    bool Start();
    // Asks the thread to leave and waits (2 s at most) for it; a waiting request and an unread
    // result are dropped. A fetch still running then ends on its own; its texture is left for
    // the next DeleteDiscarded or Stop of any loader to free.
    void Stop();
    bool IsRunning() const { return m_thread != 0; }

    // The loader's lock: held by the thread only for short bookkeeping, never during a
    // download. The calls below take it themselves; the page holds it across its frame's record
    // changes so a request and the record it names change together.
    CriticalSection& GetLock();

    // A request waits, is being fetched, or its result waits to be collected.
    bool IsBusy() const;
    // Replaces any request (a fetch in progress becomes stale).
    void Request(u64 userId, i32 key);
    // Drops the request of that key, if it is the current one.
    void Cancel(i32 key);
    void CancelAll();
    // A finished fetch of the current request: its user, key and texture (null when the
    // fetch failed). The caller owns the texture.
    bool TakeResult(u64* userId, i32* key, ITexture** texture);
    // Deletes the pictures of fetches that were cancelled or replaced while they ran, and those
    // of fetches that outlasted a stop (textures are freed on the main thread).
    void DeleteDiscarded();

    // Tests: what fetches the pictures (null = the social-network bridge).
    void SetFetchFunction(FetchFunction fetch, void* context);
    // Tests: how long Stop waits for a running fetch before leaving it behind.
    void SetStopWait(u32 ms);
    // Tests: called when Stop has given up waiting for the thread, before it leaves the thread
    // its old state (the thread may end meanwhile).
    typedef void (*GiveUpHook)(u32 thread, void* context);
    void SetGiveUpHook(GiveUpHook hook, void* context);
    // Fetches finished since construction, stale ones included.
    i32 GetFetchCount() const;

    struct Shared;  // the state shared with the thread; kept alive by both sides

private:
    AvatarLoader(const AvatarLoader&) = delete;
    AvatarLoader& operator=(const AvatarLoader&) = delete;

    std::shared_ptr<Shared> m_shared;
    u32 m_thread;
    u32 m_stopWaitMs;
    GiveUpHook m_giveUpHook = nullptr;
    void* m_giveUpContext = nullptr;
};
