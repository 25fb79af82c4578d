// Advertisement bridge: one record per placement tag (banner, interstitial, video,
// incentivized video) with its state, and a queue of rewards earned by completed
// incentivized videos. The mediation client answers on its own threads; its answers are
// queued and applied on the main thread, at the start of every QelAdKit call (the game polls
// every frame) and in QelAdKit::Update. Main thread only.
#pragma once

#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Platform.h"

#include <memory>

namespace plat {
class IAdProvider;
struct AdBannerView;
}  // namespace plat

struct Advert {
    i32 type = 1;  // 0 banner, 1 interstitial, 2 video, 3 incentivized
    i32 state =
        0;  // 0 none/failed, 1 fetching/showing, 2 ready, 3 banner shown, 4 banner hidden, 5 shown/completed
    CString<wchar_t> name;
    i32 x = 0, y = 0, w = 0, h = 0;
};

struct AdReward {
    CString<wchar_t> name;
    CString<wchar_t> detail;  // left empty
    bool flag = false;        // left false
};

struct AdHostView {
    f32 x = 0, y = 0, w = 0, h = 0;
};

class QelAdKitObject;

class QelAdKit : public Singleton<QelAdKit> {
public:
    bool IsAdReady(const CString<wchar_t>& name);
    void FetchAd(i32 type, const CString<wchar_t>& name);
    void ShowAd(const CString<wchar_t>& name);
    void ShowAd(const CString<wchar_t>& name, i32 position);
    void HideAd(const CString<wchar_t>& name);
    Advert GetAd(const CString<wchar_t>& name);
    bool ClaimReward(AdReward* out);
    bool IsAdShowing();
    // Applies the client's answers that arrived since the last call.
    void Update();
    // An incentivized video of the game's own is being shown (its placement in *name, when
    // given): the mediation client has no player of its own, the game draws the video.
    bool IsOwnVideoPlaying(CString<wchar_t>* name = nullptr);
    // The game's own video ended: watched to the end, its placement completes and earns its
    // reward; left before, it fails to complete. Either way it is hidden.
    void EndOwnVideo(bool watchedToEnd);
    // At exit: what was asked gets a moment to be answered, then the client answers no more
    // (an answer being given ends first).
    void StopAnswers();
};

// The platform-side half: talks to the mediation client and holds the records.
class QelAdKitObject {
public:
    static QelAdKitObject* sharedInstance();
    QelAdKitObject();

    // Host view of the banners and the application key; the provider is the process's
    // mediation client unless one is given (tests).
    void Initialize(const AdHostView& hostView, const char* appKey, plat::IAdProvider* provider = nullptr);

    bool IsAdReady(const CString<wchar_t>& name);
    void FetchAd(i32 type, const CString<wchar_t>& name);
    void ShowAd(const CString<wchar_t>& name, i32 position);
    void HideAd(const CString<wchar_t>& name);
    Advert GetAd(const CString<wchar_t>& name);
    bool ClaimReward(AdReward* out);
    bool IsAdShowing();
    void ShowMediation();
    bool IsOwnVideoPlaying(CString<wchar_t>* name);
    void EndOwnVideo(bool watchedToEnd);

    // Main thread: applies queued answers.
    void Drain();
    // Forgets every record and reward (tests).
    void Reset();
    void StopAnswers();

    // Called on the client's threads: queued for the main thread.
    struct Event;
    void Post(const Event& e);

private:
    struct AdMap {
        Advert advert;
        CString<char> tag;
        std::shared_ptr<plat::AdBannerView> banner;
    };
    i32 RefMap(const CString<char>& tag) const;
    plat::IAdProvider* Provider();
    void Apply(const Event& e);

    AdHostView m_adView;
    bool m_adShowing = false;
    ArrayFixed<AdMap> m_ads;
    ArrayFixed<AdReward> m_rewards;

    plat::IAdProvider* m_provider = nullptr;
    class Listener;
    Listener* m_listener = nullptr;
    CriticalSection m_inboxLock;
    ArrayFixed<Event>* m_inbox = nullptr;
};
