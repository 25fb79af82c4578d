// The social-network client on the desktop: a local provider read from <data>/social.json.
// The file names the player, the friends, the login outcome and a folder of pictures:
//   { "login": "success" | "failed" | "cancelled" | "closed",
//     "user": { "id": "<unsigned 64-bit decimal>", "first_name": ..., "middle_name": ...,
//               "last_name": ..., "email": ..., "birthday": ... },
//     "friends": [ { "id": ..., "first_name": ..., ... }, ... ],
//     "pictures": "<folder, relative to the data folder>",       (files <id>.png/.jpg/...)
//     "publish_actions": false, "request_result": "sent" | "cancelled" | "error" }
// Without the file the player stays logged out; a login that may show its view (allowUI) then
// tells the player in an alert where the file goes and what it holds. The file is read again at
// each login.
// Answers arrive on the provider's worker thread.
#pragma once

#include "Platform/Programs/HelperPrograms.h"
#include "Platform/Services/WorkQueue.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Session states the client reports when a login completes.
enum SocialSessionState {
    kSocialCreated = 0,
    kSocialOpening = 1,
    kSocialLoginFailed = 2,
    kSocialOpen = 16,
    kSocialClosed = 257,
    kSocialCancelled = 258,
};

struct SocialUser {
    std::string id;  // unsigned 64-bit decimal text
    std::string firstName, middleName, lastName, email, birthday;
};

class ISocialProvider {
public:
    virtual ~ISocialProvider() {}
    virtual bool HasActiveSession() = 0;
    virtual void CreateSession() = 0;
    virtual bool IsSessionOpen() = 0;
    // Closes the active session, clears its token and leaves no active session.
    virtual void CloseSession() = 0;
    virtual void OpenSession(bool allowUI, const std::vector<std::string>& permissions,
                             std::function<void(int state)> done) = 0;
    virtual void RequestMe(std::function<void(bool ok, SocialUser user, std::string error)> done) = 0;
    virtual void RequestPermissions(std::function<void(bool ok, bool publish, std::string error)> done) = 0;
    virtual void RequestFriends(
        std::function<void(std::vector<SocialUser> friends, std::string error)> done) = 0;
    // result: 0 sent, 1 cancelled (error non-empty on failure).
    virtual void PresentRequestDialog(const std::string& message, const std::string& suggestions,
                                      std::function<void(int result, std::string error)> done) = 0;
    virtual std::string GraphBase() = 0;
    // A plain synchronous request; returns the status (200, 404, ...).
    virtual int FetchSync(const std::string& address, std::vector<unsigned char>* data) = 0;
    // At exit: what was asked gets a moment (kStopGraceMs) to be answered, then no answer
    // comes after this returns (one being given ends first; the rest are dropped).
    virtual void StopAnswering() = 0;
};

class LocalSocialProvider : public ISocialProvider {
public:
    bool HasActiveSession() override;
    void CreateSession() override;
    bool IsSessionOpen() override;
    void CloseSession() override;
    void OpenSession(bool allowUI, const std::vector<std::string>& permissions,
                     std::function<void(int state)> done) override;
    void RequestMe(std::function<void(bool ok, SocialUser user, std::string error)> done) override;
    void RequestPermissions(std::function<void(bool ok, bool publish, std::string error)> done) override;
    void RequestFriends(
        std::function<void(std::vector<SocialUser> friends, std::string error)> done) override;
    void PresentRequestDialog(const std::string& message, const std::string& suggestions,
                              std::function<void(int result, std::string error)> done) override;
    std::string GraphBase() override { return "local-social://graph"; }
    int FetchSync(const std::string& address, std::vector<unsigned char>* data) override;
    void StopAnswering() override { m_queue.Stop(kStopGraceMs); }

    bool WaitIdle(int timeoutMs) { return m_queue.WaitIdle(timeoutMs); }
    // What the last request dialog was given (tests).
    std::string LastSuggestions();
    // While held, answers wait; releasing sends them in order (tests).
    void HoldAnswers(bool hold);

private:
    struct Config {
        bool present = false;
        std::string problem;  // why the file is not there or not used, when it is not
        std::string login;
        SocialUser user;
        bool userValid = false;
        std::vector<SocialUser> friends;
        std::string pictures;
        bool publish = false;
        std::string requestResult;
    };
    static Config Load();
    void Post(std::function<void()> job);
    std::mutex m_mutex;
    bool m_hold = false;
    std::vector<std::function<void()>> m_held;
    bool m_hasActive = false;
    bool m_open = false;
    Config m_config;
    std::string m_lastSuggestions;
    WorkQueue m_queue;
};

// The id the game keeps for "no user"; no real user may have it.
constexpr unsigned long long kNoSocialUserId = 18446744073709551615ULL;

// Strict unsigned 64-bit decimal: digits only, no sign, no overflow, and not the "no user" id.
bool ParseUserId(const std::string& text, unsigned long long* out);

ISocialProvider* SocialProvider_Shared();
void SocialProvider_Set(ISocialProvider* provider);  // not owned; null = the local provider

// Decodes a picture (PNG, JPEG, BMP, TGA, ...) and scales its centre part of the target's shape
// (a square's for a square target: a wide picture loses its sides, a tall one its top and
// bottom, none is squeezed) to w x h RGBA, 8 bits per channel, alpha premultiplied. The decoder is a program
// of its own (it is not hardened against hostile data), started for each picture with nothing of the game's
// but its pipes, and ended once it has used 10 s of processor time or 120 s have passed; a PNG is also
// checked with zlib and bounded to 4096 x 4096 first.
bool DecodePictureRGBA(const unsigned char* data, size_t size, int w, int h, std::vector<unsigned char>* rgba,
                       std::string* error);
// (Which decoder is started, and the wait: PictureDecoderChoice.h.)

}  // namespace plat
