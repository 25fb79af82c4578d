// Advertisement mediation on the desktop. The local provider (the default) shows no advertising:
// its one fill is a video of the game's own for incentivized placements, which the game draws
// itself (a few seconds on the game clock) and reports as watched to the end or not. The
// user-defaults key "reward_video" set to "off" (a line reward_video=off in userdefaults.txt in
// the data folder) makes it fill nothing, so the game says it has no video. The scripted provider
// fills, shows and completes as a test tells it, answering on a worker thread of its own like a
// real client.
#pragma once

#include "Platform/Services/WorkQueue.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

enum AdKind { kAdBanner = 0, kAdInterstitial = 1, kAdVideo = 2, kAdIncentivized = 3 };

struct AdRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct AdBannerView {
    AdRect frame;
    bool hidden = true;
};

class IAdListener {
public:
    virtual ~IAdListener() {}
    virtual void OnAdHidden(const std::string& tag) = 0;
    virtual void OnAdCompleted(const std::string& tag) = 0;
    virtual void OnAdFailedToComplete(const std::string& tag) = 0;
};

class IAdProvider {
public:
    typedef std::function<void(bool ok, std::string error)> Done;
    typedef std::function<void(std::shared_ptr<AdBannerView> banner, std::string error)> BannerDone;

    virtual ~IAdProvider() {}
    virtual void Start(const std::string& appKey, int options, IAdListener* listener) = 0;
    virtual bool IsAvailable(int kind, const std::string& tag) = 0;
    virtual void Fetch(int kind, const std::string& tag, Done done) = 0;
    virtual void RequestBanner(const std::string& tag, BannerDone done) = 0;
    // Interstitials and videos answer through done (shown or not); incentivized ones (done
    // empty) through the listener.
    virtual void Show(int kind, const std::string& tag, Done done) = 0;
    // "x y w h" of a banner, as "%f %f %f %f".
    virtual std::string BannerDimensions(const AdBannerView& banner);
    // True while an incentivized video of the game's own is being shown (its tag in *tag): the
    // game draws it and ends it with EndOwnVideo. A client that shows its own videos has none.
    virtual bool IsOwnVideoPlaying(std::string* /*tag*/) { return false; }
    // The game's own video ended: completed when it was watched to the end, else failed to
    // complete; hidden either way. Nothing when none is playing.
    virtual void EndOwnVideo(bool /*watchedToEnd*/) {}
    // At exit: what was asked gets a moment (kStopGraceMs) to be answered, then no answer
    // comes after this returns (one being given ends first; the rest are dropped).
    virtual void StopAnswering() = 0;
};

class LocalAdProvider : public IAdProvider {
public:
    // The user-defaults key and the value that turn the game's own video off.
    static constexpr const char* kFillKey = "reward_video";
    static constexpr const char* kFillOff = "off";

    void Start(const std::string& appKey, int options, IAdListener* listener) override;
    bool IsAvailable(int kind, const std::string& tag) override;
    // Answers at once, on the calling thread: the bridge applies answers at its next call, so the
    // game sees them as from any client, and a run on the fixed step repeats exactly.
    void Fetch(int kind, const std::string& tag, Done done) override;
    void RequestBanner(const std::string& tag, BannerDone done) override;
    void Show(int kind, const std::string& tag, Done done) override;
    bool IsOwnVideoPlaying(std::string* tag) override;
    void EndOwnVideo(bool watchedToEnd) override;
    // Answers at once on the caller's thread: at exit there is nothing left to stop.
    void StopAnswering() override {}

private:
    // Whether the game's own video is on offer (the user-defaults setting, read at every ask).
    static bool Fills(int kind);
    std::mutex m_mutex;
    IAdListener* m_listener = nullptr;
    bool m_playing = false;
    std::string m_playingTag;
};

class ScriptedAdProvider : public IAdProvider {
public:
    enum class ShowOutcome { Complete, FailToComplete, ClosedEarly, NoAnswer };
    struct Script {
        bool fills = true;
        ShowOutcome outcome = ShowOutcome::Complete;
        AdRect bannerFrame{0, 0, 320, 50};
    };
    void SetScript(const std::string& tag, const Script& script);

    void Start(const std::string& appKey, int options, IAdListener* listener) override;
    bool IsAvailable(int kind, const std::string& tag) override;
    void Fetch(int kind, const std::string& tag, Done done) override;
    void RequestBanner(const std::string& tag, BannerDone done) override;
    void Show(int kind, const std::string& tag, Done done) override;
    void StopAnswering() override { m_queue.Stop(kStopGraceMs); }

    bool WaitIdle(int timeoutMs) { return m_queue.WaitIdle(timeoutMs); }
    // While held, answers wait; releasing sends them in order on the provider's thread.
    void HoldAnswers();
    void ReleaseAnswers();
    int FetchCount(const std::string& tag) const;
    int ShowCount(const std::string& tag) const;
    std::string StartedKey() const;

private:
    Script ScriptFor(const std::string& tag) const;
    void Answer(std::function<void()> job);
    bool m_hold = false;
    std::vector<std::function<void()>> m_held;
    mutable std::mutex m_mutex;
    IAdListener* m_listener = nullptr;
    std::string m_key;
    std::map<std::string, Script> m_scripts;
    std::map<std::string, bool> m_ready;
    std::map<std::string, int> m_fetches, m_shows;
    WorkQueue m_queue;
};

// The provider the bridge talks to: a LocalAdProvider unless one was set (not owned).
IAdProvider* AdProvider_Shared();
void AdProvider_Set(IAdProvider* provider);

}  // namespace plat
