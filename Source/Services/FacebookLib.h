// Social-network bridge: the login session, the player's user record, the friends who also
// play, the invitation dialog and friends' profile pictures. The client answers on its own
// threads; results reach FacebookLibCallback (FacebookMonitor), which keeps the states under
// its lock for the game to poll. Player ids are unsigned 64-bit; e-mail addresses and ids
// never go to the log.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/HashMap.h"
#include "Tessam/Platform.h"

#include <condition_variable>
#include <mutex>

class ITexture;

namespace plat {
class ISocialProvider;
}

struct FacebookUser {
    u64 uId = ~0ull;
    i32 score = -1;
    CString<wchar_t> firstName, middleName, lastName, userName, birthDate, email;

    u64 GetId() const { return uId; }
    const wchar_t* GetFirstName() const { return firstName.GetBuffer(); }
    const wchar_t* GetLastName() const { return lastName.GetBuffer(); }
    const wchar_t* GetEmail() const { return email.GetBuffer(); }
};

class FacebookLibCallback {
public:
    virtual ~FacebookLibCallback() {}
    virtual void OnLoggedOut() = 0;
    virtual void OnLoggedIn() = 0;
    virtual void OnUserInfo() = 0;
    virtual void OnScore() = 0;
    virtual void OnLeaderboard() = 0;
    virtual void OnFriends() = 0;
};

class FacebookMonitor : public FacebookLibCallback {
public:
    void OnLoggedOut() override;
    void OnLoggedIn() override;
    void OnUserInfo() override;
    void OnScore() override;
    void OnLeaderboard() override;
    void OnFriends() override;

    i32 GetLoginState();
    i32 GetFriendsState();
    i32 GetLeaderboardState();

    CriticalSection cs;
    i32 loginState = 0;        // 0 logged out, 2 logged in with the user record
    i32 friendsState = 0;      // 0 none, 1 requested, 2 received
    i32 leaderboardState = 0;  // 0, or 2 received
    u8 scoreReceived = 0;
};

// Makes a texture from a downloaded picture (256 x 256 RGBA, premultiplied), on the calling
// (loader) thread: the graphics side makes its loading context current around the upload.
// Null when the texture cannot be made.
class IPictureTextureMaker {
public:
    virtual ~IPictureTextureMaker() {}
    virtual ITexture* MakePictureTexture(const u8* rgba, i32 width, i32 height) = 0;
};

class FacebookLib : public Singleton<FacebookLib> {
public:
    void CreateNewSession();
    void Login(bool allowUI, FacebookLibCallback* callback);
    void EndSession();
    void RequestFriends();
    FacebookUser* RefUser();
    FacebookUser* RefFriend(i32 i);
    i32 GetFriendCount();
    void SendRequestTo(const Array<u64>& ids, const CString<wchar_t>& message);
    bool IsLoggedIn();
    // Downloads the user's 256 x 256 picture on this thread and makes its texture. A failed
    // download leaves *out as it was; a texture that cannot be made leaves it null.
    void FetchPicture(u64 userId, ITexture** out);
    // The download and decoding part of FetchPicture: 256 * 256 * 4 bytes into rgba.
    bool FetchPicturePixels(u64 userId, Array<u8>& rgba);

    // Not owned. Returns once no fetch is making a texture with the maker it replaces.
    void SetTextureMaker(IPictureTextureMaker* maker);
    // Tests: the client to talk to (null = the process's own); also empties the bridge's data.
    void ResetForTests(plat::ISocialProvider* provider);
    // At exit, before the game's callbacks go: what was asked gets a moment to be answered,
    // then the client answers no more (an answer being given ends first) and the bridge
    // forgets its callbacks.
    void StopAnswers();
};

// The platform-side half: drives the client and holds the user and the friends.
class FacebookIOS {
public:
    static FacebookIOS* sharedInstance();
    FacebookIOS();
    void init();

    CriticalSection lock;  // guards the records below against the client's threads
    FacebookLibCallback* pCallback = nullptr;
    FacebookUser user;
    ArrayFixed<FacebookUser> friends;
    ArrayFixed<FacebookUser*> leaderBoard;
    bool bHasReqWritePermissions = false;
    HashMap<u64, i32> friendIndex{256};
    plat::ISocialProvider* provider = nullptr;
    // The maker is called without `lock` held, from downloading threads. It is guarded by its
    // own lock with a count of the calls inside it: SetTextureMaker waits until none is, so a
    // maker that was replaced (and may then be destroyed) is never in use.
    std::mutex makerLock;
    std::condition_variable makerIdle;
    i32 makerCalls = 0;
    IPictureTextureMaker* textureMaker = nullptr;

    plat::ISocialProvider* Client();
    FacebookLibCallback* Callback();
    // URLs handed back to the application are not used on this platform.
    bool handleOpenURL(const char* url, const char* sourceApplication);
};
