// Social-network bridge (implementation).
#include "Services/FacebookLib.h"

#include "Platform/Services/AlertService.h"
#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/AppLayer.h"

#include <algorithm>
#include <string>
#include <vector>

// All four states go back to zero, so a later login starts with nothing requested or received.
void FacebookMonitor::OnLoggedOut() {
    ScopedLock l(cs);
    loginState = 0;
    friendsState = 0;
    leaderboardState = 0;
    scoreReceived = 0;
}

// The login state moves only when the user record arrives, in OnUserInfo.
void FacebookMonitor::OnLoggedIn() {}

// The states are set inside the block, and RequestFriends is called only after the lock is
// released; OnFriends later takes the same lock when the answer comes.
void FacebookMonitor::OnUserInfo() {
    {
        ScopedLock l(cs);
        loginState = 2;
        friendsState = 1;
    }
    FacebookLib::Instance()->RequestFriends();
}

void FacebookMonitor::OnScore() {
    ScopedLock l(cs);
    scoreReceived = 1;
}

void FacebookMonitor::OnLeaderboard() {
    ScopedLock l(cs);
    leaderboardState = 2;
}

void FacebookMonitor::OnFriends() {
    ScopedLock l(cs);
    friendsState = 2;
}

i32 FacebookMonitor::GetLoginState() {
    ScopedLock l(cs);
    return loginState;
}

i32 FacebookMonitor::GetFriendsState() {
    ScopedLock l(cs);
    return friendsState;
}

i32 FacebookMonitor::GetLeaderboardState() {
    ScopedLock l(cs);
    return leaderboardState;
}

FacebookIOS* FacebookIOS::sharedInstance() {
    // Never freed: client answers may still arrive while the process ends.
    static FacebookIOS* instance = new FacebookIOS;
    return instance;
}

FacebookIOS::FacebookIOS() {
    init();
}

// This runs from the constructor and from ResetForTests. It leaves provider and the texture maker
// untouched.
void FacebookIOS::init() {
    ScopedLock l(lock);
    pCallback = nullptr;
    bHasReqWritePermissions = false;
    leaderBoard.RemoveAll();
    friends.Clear();
    friendIndex.RemoveAll();
    user = FacebookUser();
}

plat::ISocialProvider* FacebookIOS::Client() {
    // A provider set by a test takes precedence over the platform's shared one.
    return provider ? provider : plat::SocialProvider_Shared();
}

FacebookLibCallback* FacebookIOS::Callback() {
    // The callback is read under the lock, so an answer arriving on a client thread sees either
    // the old callback or the one Login or StopAnswers set.
    ScopedLock l(lock);
    return pCallback;
}

bool FacebookIOS::handleOpenURL(const char*, const char*) {
    return false;
}

namespace {
FacebookIOS* FB() {
    return FacebookIOS::sharedInstance();
}

void ToWide(const std::string& s, CString<wchar_t>& out) {
    NSStringToWide(s, out);
}

// Each field goes through NSStringToWide, so it stops at its first zero character. userName is
// left empty and score stays -1.
FacebookUser UserFrom(const plat::SocialUser& s, u64 id) {
    FacebookUser u;
    u.uId = id;
    ToWide(s.firstName, u.firstName);
    ToWide(s.middleName, u.middleName);
    ToWide(s.lastName, u.lastName);
    ToWide(s.birthday, u.birthDate);
    ToWide(s.email, u.email);
    return u;
}

void RequestUserRecord() {
    FB()->Client()->RequestMe([](bool ok, plat::SocialUser su, std::string error) {
        unsigned long long id = 0;
        // An id that ParseUserId rejects turns a successful answer into a failure, so it ends the
        // same way a failed request does: the session closes and the callback hears OnLoggedOut.
        if (ok && !plat::ParseUserId(su.id, &id)) {
            ok = false;
            error = "user id is not an unsigned 64-bit number";
        }
        FacebookLibCallback* cb = FB()->Callback();
        if (!ok) {
            plat::SysLog("SOCIAL: user request failed: %s", error.c_str());
            FB()->Client()->CloseSession();
            if (cb)
                cb->OnLoggedOut();
            return;
        }
        {
            // The user is stored before OnUserInfo fires, so the friend request the monitor then
            // makes starts after the record is in place.
            ScopedLock l(FB()->lock);
            FB()->user = UserFrom(su, id);
        }
        plat::SysLog("SOCIAL: user record received");
        if (cb)
            cb->OnUserInfo();
    });
    // The permission answer arrives independently of the record; a failed answer leaves
    // bHasReqWritePermissions as it was.
    FB()->Client()->RequestPermissions([](bool ok, bool publish, std::string) {
        if (!ok)
            return;
        ScopedLock l(FB()->lock);
        FB()->bHasReqWritePermissions = publish;
    });
}
}  // namespace

void FacebookLib::CreateNewSession() {
    plat::ISocialProvider* c = FB()->Client();
    // Does nothing when a session is already active.
    if (!c->HasActiveSession())
        c->CreateSession();
}

void FacebookLib::Login(bool allowUI, FacebookLibCallback* callback) {
    {
        ScopedLock l(FB()->lock);
        // The callback is stored before OpenSession, so the session's answer can reach it.
        FB()->pCallback = callback;
    }
    std::vector<std::string> perms;
    // Without UI no permissions are asked for, and perms stays empty.
    if (allowUI)
        perms = {"email", "public_profile", "user_friends"};
    FB()->Client()->OpenSession(allowUI, perms, [](int state) {
        FacebookLibCallback* cb = FB()->Callback();
        // Only the open state is a login; every other outcome logs the player out.
        if (state != plat::kSocialOpen) {
            plat::SysLog("SOCIAL: Facebook login failed");
            FB()->Client()->CloseSession();
            if (cb)
                cb->OnLoggedOut();
            return;
        }
        plat::SysLog("SOCIAL: Facebook login success");
        // OnLoggedIn follows the record request immediately; loginState only becomes 2 later, when
        // the record answers.
        RequestUserRecord();
        if (cb)
            cb->OnLoggedIn();
    });
}

void FacebookLib::EndSession() {
    plat::ISocialProvider* c = FB()->Client();
    // Without an active session, no OnLoggedOut is sent.
    if (!c->HasActiveSession())
        return;
    c->CloseSession();
    FacebookLibCallback* cb = FB()->Callback();
    if (cb)
        cb->OnLoggedOut();
}

void FacebookLib::RequestFriends() {
    FB()->Client()->RequestFriends([](std::vector<plat::SocialUser> list, std::string error) {
        // An error is only logged: the list, possibly empty, is still merged and OnFriends still
        // fires, so friendsState reaches 2 either way.
        if (!error.empty())
            plat::SysLog("SOCIAL: friend request failed: %s", error.c_str());
        i32 added = 0;
        {
            ScopedLock l(FB()->lock);
            for (const plat::SocialUser& s : list) {
                unsigned long long id;
                // Unparseable ids and ids already in friendIndex are skipped, so repeated requests
                // add only new friends. The index maps an id to its position in friends.
                if (!plat::ParseUserId(s.id, &id) || FB()->friendIndex.Find((u64)id) != -1)
                    continue;
                FB()->friends.Add(UserFrom(s, id));
                FB()->friends.Last().email.Clear();
                FB()->friendIndex.Insert((u64)id, FB()->friends.GetCount() - 1);
                added++;
            }
        }
        plat::SysLog("SOCIAL: friends received, %d new", added);
        FacebookLibCallback* cb = FB()->Callback();
        if (cb)
            cb->OnFriends();
    });
}

FacebookUser* FacebookLib::RefUser() {
    return &FB()->user;
}

FacebookUser* FacebookLib::RefFriend(i32 i) {
    // The bounds are checked under the lock, but the returned pointer is used after the lock is
    // released.
    ScopedLock l(FB()->lock);
    if (i < 0 || i >= FB()->friends.GetCount())
        return nullptr;
    return &FB()->friends[i];
}

i32 FacebookLib::GetFriendCount() {
    ScopedLock l(FB()->lock);
    return FB()->friends.GetCount();
}

namespace {
// Names listed in the outcome of an invitation; the rest are counted.
constexpr size_t kNamesListed = 5;

void TellInvitation(const std::string& message) {
    plat::AlertRequest alert;
    alert.title = "Invite friends";
    alert.message = message;
    alert.buttons.push_back("OK");
    alert.cancelIndex = 0;
    plat::AlertService_Show(alert);
}

// "Bo Berg, Cleo Dahl and 3 more": the invited friends the bridge knows, by their names.
std::string InviteeNames(const Array<u64>& ids) {
    std::vector<std::string> names;
    {
        ScopedLock l(FB()->lock);
        for (i32 i = 0; i < ids.GetCount(); i++) {
            const i32 h = FB()->friendIndex.Find(ids[i]);
            // Find gives a handle or -1, and Get turns the handle into a position in friends;
            // positions out of range are skipped like unknown ids.
            const i32 at = h == -1 ? -1 : FB()->friendIndex.Get(h);
            if (at < 0 || at >= FB()->friends.GetCount())
                continue;
            const FacebookUser& f = FB()->friends[at];
            std::string name = WideToNSString(f.firstName);
            std::string last = WideToNSString(f.lastName);
            // The first and last names are joined with a space only when both are non-empty; when
            // both are empty the friend is called "a friend".
            if (!last.empty())
                name += name.empty() ? last : " " + last;
            names.push_back(name.empty() ? "a friend" : name);
        }
    }
    // others counts unknown ids plus names beyond five. With 8 ids of which 7 are known: 8 -
    // min(7, 5) = 3.
    const size_t others = ids.GetCount() - std::min<size_t>(names.size(), kNamesListed);
    if (names.size() > kNamesListed)
        names.resize(kNamesListed);
    std::string text;
    for (size_t i = 0; i < names.size(); i++) {
        if (i)
            text += i + 1 == names.size() && others == 0 ? " and " : ", ";
        text += names[i];
    }
    // When no name is known the text is "1 friend" or "4 friends"; after names it becomes " and N
    // more".
    if (others)
        text += (text.empty() ? "" : " and ") + std::to_string(others) +
                (!names.empty() ? " more"
                 : others == 1  ? " friend"
                                : " friends");
    return text;
}
}  // namespace

// The request dialog answers in the log; the player is told the outcome in an alert: who was
// invited, or why nobody was.
void FacebookLib::SendRequestTo(const Array<u64>& ids, const CString<wchar_t>& message) {
    // An empty list never opens the dialog.
    if (ids.GetCount() == 0) {
        TellInvitation("Nobody was invited: none of your friends is in your friend list here.");
        return;
    }
    std::string joined;
    // Ids are written in decimal and joined with commas: {12, 34} gives "12,34".
    for (i32 i = 0; i < ids.GetCount(); i++) {
        if (i)
            joined += ",";
        joined += std::to_string((unsigned long long)ids[i]);
    }
    // The names are computed before the dialog opens and captured by value, so the alert reports
    // the friends as they were known at that moment.
    const std::string names = InviteeNames(ids);
    FB()->Client()->PresentRequestDialog(
        WideToNSString(message), joined, [names](int result, std::string error) {
            if (!error.empty()) {
                plat::SysLog("SOCIAL: Error sending request.");
                TellInvitation("The invitation could not be sent (" + error + "). Nobody was invited.");
            } else if (result == 1) {
                plat::SysLog("SOCIAL: User canceled request.");
                TellInvitation("The invitation was cancelled. Nobody was invited.");
            } else {
                plat::SysLog("SOCIAL: Request Sent.");
                TellInvitation("Invitation sent to " + names + ".");
            }
        });
}

bool FacebookLib::IsLoggedIn() {
    return FB()->Client()->IsSessionOpen();
}

bool FacebookLib::FetchPicturePixels(u64 userId, Array<u8>& rgba) {
    plat::ISocialProvider* c = FB()->Client();
    std::string address =
        c->GraphBase() + "/" + std::to_string((unsigned long long)userId) + "/picture?width=256&height=256";
    std::vector<unsigned char> data;
    // The download is synchronous on the calling thread. A non-200 status or an empty body returns
    // false without a log line, while decode errors are logged.
    int status = c->FetchSync(address, &data);
    if (status != 200 || data.empty())
        return false;
    std::vector<unsigned char> pixels;
    std::string error;
    if (!plat::DecodePictureRGBA(data.data(), data.size(), 256, 256, &pixels, &error)) {
        plat::SysLog("SOCIAL: %s", error.c_str());
        return false;
    }
    // rgba is replaced only after a successful decode, so any failure leaves the caller's array
    // unchanged.
    rgba.Clear();
    rgba.Reserve((i32)pixels.size());
    for (unsigned char b : pixels)
        rgba.Add(b);
    return true;
}

void FacebookLib::FetchPicture(u64 userId, ITexture** out) {
    Array<u8> rgba;
    if (!FetchPicturePixels(userId, rgba))
        return;
    // Pixels are fetched before out is checked. Once past these checks, *out is nulled before the
    // maker is looked up, so a missing maker leaves it null.
    if (!out)
        return;
    *out = nullptr;
    FacebookIOS* fb = FB();
    IPictureTextureMaker* maker;
    {
        // The maker is read and the call count raised under makerLock; the lock is then released
        // for the call itself.
        std::lock_guard<std::mutex> l(fb->makerLock);
        maker = fb->textureMaker;
        if (!maker)
            return;
        fb->makerCalls++;
    }
    // The destructor lowers the count even if MakePictureTexture throws, and wakes SetTextureMaker
    // when the last call leaves.
    struct Done {
        FacebookIOS* fb;
        ~Done() {
            std::lock_guard<std::mutex> l(fb->makerLock);
            if (--fb->makerCalls == 0)
                fb->makerIdle.notify_all();
        }
    } done{fb};
    *out = maker->MakePictureTexture(rgba.GetData(), 256, 256);
}

void FacebookLib::SetTextureMaker(IPictureTextureMaker* maker) {
    FacebookIOS* fb = FB();
    std::unique_lock<std::mutex> l(fb->makerLock);
    fb->textureMaker = maker;
    // The new maker is set before the wait, and the wait lasts while any fetch is inside a maker,
    // including fetches that began with the new one.
    fb->makerIdle.wait(l, [fb] { return fb->makerCalls == 0; });
}

void FacebookLib::StopAnswers() {
    // The client is stopped before the callback is cleared.
    FB()->Client()->StopAnswering();
    ScopedLock l(FB()->lock);
    FB()->pCallback = nullptr;
}

void FacebookLib::ResetForTests(plat::ISocialProvider* provider) {
    // init takes the lock itself, so provider is set under a second, separate lock.
    FB()->init();
    ScopedLock l(FB()->lock);
    FB()->provider = provider;
}
