// Advertisement bridge (implementation).
#include "Services/QelAdKit.h"

#include "Platform/Services/AdProvider.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/AppLayer.h"

#include <cstdio>
#include <string>

// Keeps one record per placement tag in m_ads and sends each request to Provider(), with an answer
// lambda that captures this object and the record's index. The client answers on its own threads,
// either through those lambdas or through Listener's tag-based messages, and every answer becomes
// an Event posted to the locked inbox. Drain, called first by nearly every public method, moves
// the queued events out under the lock and hands each to Apply. Apply changes record states,
// banners, the showing flag and the reward queue on the calling thread. Records are only appended
// and only Reset clears them, so until then a captured index names the same record.
enum AdEventKind { kEvFetched, kEvBanner, kEvShown, kEvHidden, kEvCompleted, kEvFailedToComplete };

// One answer from the client, carried across threads: lambda answers to our own requests are
// addressed by index, and delegate messages by tag.
struct QelAdKitObject::Event {
    i32 kind = kEvFetched;
    i32 index = -1;     // record, for answers to our own requests
    CString<char> tag;  // for the client's delegate messages
    bool ok = false;
    CString<char> error;
    // Set only by a banner answer; null there means the request failed and error holds the reason.
    std::shared_ptr<plat::AdBannerView> banner;
};

// Turns the client's delegate messages into queued events instead of touching m_ads, because the
// records are changed only on the thread that drains.
class QelAdKitObject::Listener : public plat::IAdListener {
public:
    explicit Listener(QelAdKitObject* owner) : m_owner(owner) {}
    void OnAdHidden(const std::string& tag) override { Send(kEvHidden, tag); }
    void OnAdCompleted(const std::string& tag) override { Send(kEvCompleted, tag); }
    void OnAdFailedToComplete(const std::string& tag) override { Send(kEvFailedToComplete, tag); }

private:
    // The tag is copied into the event's own CString, so the event stays valid after the client's
    // string goes away.
    void Send(i32 kind, const std::string& tag) {
        Event e;
        e.kind = kind;
        e.tag = tag.c_str();
        m_owner->Post(e);
    }
    // Points at the object that created this listener; the shared instance is never freed.
    QelAdKitObject* m_owner;
};

QelAdKitObject::QelAdKitObject() {
    m_listener = new Listener(this);
    m_inbox = new ArrayFixed<Event>;
}

QelAdKitObject* QelAdKitObject::sharedInstance() {
    // Never freed: the client may answer after exit has begun.
    static QelAdKitObject* instance = new QelAdKitObject;
    return instance;
}

// Sets the provider before Start, so the listener is registered with the injected provider when
// one is given; a null appKey is sent as an empty string.
void QelAdKitObject::Initialize(const AdHostView& hostView, const char* appKey, plat::IAdProvider* provider) {
    m_adView = hostView;
    m_adShowing = false;
    m_provider = provider;
    Provider()->Start(appKey ? appKey : "", 1, m_listener);
}

// With no injected provider, every call goes to the process's shared mediation client.
plat::IAdProvider* QelAdKitObject::Provider() {
    return m_provider ? m_provider : plat::AdProvider_Shared();
}

// Runs on client threads. The lock orders it with Drain, and a null inbox drops the event.
void QelAdKitObject::Post(const Event& e) {
    ScopedLock lock(m_inboxLock);
    if (m_inbox)
        m_inbox->Add(e);
}

// Copies and empties the inbox under the lock, then applies the events outside it in arrival
// order. A client thread posting meanwhile is not blocked, and its event waits for the next Drain.
void QelAdKitObject::Drain() {
    ArrayFixed<Event> now;
    {
        ScopedLock lock(m_inboxLock);
        if (!m_inbox || m_inbox->IsEmpty())
            return;
        now = *m_inbox;
        m_inbox->RemoveAll();
    }
    for (i32 i = 0; i < now.GetCount(); i++)
        Apply(now[i]);
}

// Drains first, so answers already queued land on the old records. A later answer whose index is
// beyond the new record count is dropped by Apply's range check.
void QelAdKitObject::Reset() {
    Drain();
    m_ads.Clear();
    m_rewards.Clear();
    m_adShowing = false;
}

void QelAdKitObject::StopAnswers() {
    Provider()->StopAnswering();
}

// Linear search that returns the first record with the tag, or -1. FetchAd adds a record only when
// this finds none, so tags stay unique.
i32 QelAdKitObject::RefMap(const CString<char>& tag) const {
    for (i32 i = 0; i < m_ads.GetCount(); i++)
        if (m_ads[i].tag == tag)
            return i;
    return -1;
}

namespace {
CString<char> TagOf(const CString<wchar_t>& name) {
    return CString<char>(WideToNSString(name).c_str());
}
}  // namespace

// Answers to our own requests are checked against the record count and applied by index. Delegate
// messages are applied by tag, and a message for an unknown tag is ignored, except that a hide
// always clears the showing flag.
void QelAdKitObject::Apply(const Event& e) {
    if (e.kind == kEvFetched || e.kind == kEvBanner || e.kind == kEvShown) {
        if (e.index < 0 || e.index >= m_ads.GetCount())
            return;
        AdMap& m = m_ads[e.index];
        if (e.kind == kEvFetched) {
            // A fetch answer makes the record ready (2) or failed (0).
            m.advert.state = e.ok ? 2 : 0;
        } else if (e.kind == kEvBanner) {
            if (e.banner) {
                m.advert.state = 2;
                m.banner = e.banner;
                // A received banner stays hidden until ShowAd places it.
                m.banner->hidden = true;
            } else {
                m.advert.state = 0;
                plat::SysLog("ADS: Error = %s", e.error.c_str());
            }
        } else {
            // Example: an interstitial shown leaves showing true and state 5, while a refusal
            // leaves showing false and state 0, logging the error text when there is one.
            m_adShowing = e.ok;
            m.advert.state = e.ok ? 5 : 0;
            if (e.error.IsEmpty())
                plat::SysLog("ADS: Ad shown: %s", e.ok ? "TRUE" : "FALSE");
            else
                plat::SysLog("ADS: Ad show failed: %s", e.error.c_str());
        }
        return;
    }
    if (e.kind == kEvHidden) {
        m_adShowing = false;
        // A show that ended without completing or failing leaves the placement usable again.
        i32 i = RefMap(e.tag);
        // Only a non-banner record still in state 1 is reset. One that a shown, completed or
        // failed answer already set to 5 or 0 keeps that state.
        if (i >= 0 && m_ads[i].advert.type != 0 && m_ads[i].advert.state == 1)
            m_ads[i].advert.state = 0;
        return;
    }
    i32 i = RefMap(e.tag);
    if (i < 0)
        return;
    // Completion marks the record 5 and queues a reward named after the placement; its detail and
    // flag keep their defaults.
    if (e.kind == kEvCompleted) {
        m_ads[i].advert.state = 5;
        AdReward r;
        r.name = m_ads[i].advert.name;
        m_rewards.Add(r);
    } else {
        m_ads[i].advert.state = 0;
    }
}

// A banner counts as ready once a view is held, whatever its state. Types 1 to 3 ask the client
// directly instead of trusting the record's state, and any other type is never ready.
bool QelAdKitObject::IsAdReady(const CString<wchar_t>& name) {
    Drain();
    i32 i = RefMap(TagOf(name));
    if (i < 0)
        return false;
    const AdMap& m = m_ads[i];
    if (m.advert.type == 0)
        return m.banner != nullptr;
    if (m.advert.type >= 1 && m.advert.type <= 3)
        return Provider()->IsAvailable(m.advert.type, m.tag.c_str());
    return false;
}

void QelAdKitObject::FetchAd(i32 type, const CString<wchar_t>& name) {
    Drain();
    CString<char> tag = TagOf(name);
    i32 i = RefMap(tag);
    // First use of a tag creates its record with the given type. A later call with another type
    // keeps the first type, and i becomes the new record's index (count - 1).
    if (i < 0) {
        AdMap m;
        m.advert.type = type;
        m.advert.name = name;
        m.tag = tag;
        m_ads.Add(m);
        i = m_ads.GetCount() - 1;
    }
    AdMap& m = m_ads[i];
    // While a fetch or show is in progress (state 1), no second request is sent.
    if (m.advert.state == 1)
        return;
    m.advert.state = 1;
    // The lambdas capture a raw pointer and the index, so this object must outlive the answer, and
    // they only post, never apply.
    QelAdKitObject* self = this;
    std::string t = tag.c_str();
    switch (m.advert.type) {
        case 0:
            // A banner already held is ready at once, without a new request.
            if (m.banner) {
                m.advert.state = 2;
                return;
            }
            Provider()->RequestBanner(
                t, [self, i](std::shared_ptr<plat::AdBannerView> banner, std::string error) {
                    Event e;
                    e.kind = kEvBanner;
                    e.index = i;
                    e.banner = banner;
                    e.error = error.c_str();
                    self->Post(e);
                });
            break;
        case 1:
        case 2:
        case 3:
            Provider()->Fetch(m.advert.type, t, [self, i](bool ok, std::string) {
                Event e;
                e.kind = kEvFetched;
                e.index = i;
                e.ok = ok;
                self->Post(e);
            });
            break;
        default:
            break;
    }
}

void QelAdKitObject::ShowAd(const CString<wchar_t>& name, i32 position) {
    Drain();
    i32 i = RefMap(TagOf(name));
    if (i < 0)
        return;
    AdMap& m = m_ads[i];
    // Refused while a fetch or show is in progress, and for types outside 0 to 3.
    if (m.advert.state == 1 || m.advert.type > 3 || m.advert.type < 0)
        return;
    QelAdKitObject* self = this;
    std::string t = m.tag.c_str();
    if (m.advert.type == 0) {
        plat::AdRect frame;
        if (m.banner)
            frame = m.banner->frame;
        // Position 1 places the banner at the bottom: with a host height of 800 and a banner
        // height of 50, y becomes 750. Any other position uses the host view's y.
        frame.y = position == 1 ? m_adView.h - frame.h : m_adView.y;
        if (m.banner) {
            m.banner->frame = frame;
            m.banner->hidden = false;
            std::string dims = Provider()->BannerDimensions(*m.banner);
            float x = 0, y = 0, w = 0, h = 0;
            // The client reports the banner's dimensions as four numbers in text. The record's x,
            // y, w and h change only when all four parse.
            if (sscanf(dims.c_str(), "%f %f %f %f", &x, &y, &w, &h) == 4) {
                m.advert.x = (i32)x;
                m.advert.y = (i32)y;
                m.advert.w = (i32)w;
                m.advert.h = (i32)h;
            }
        }
        // A banner shows without waiting for any answer.
        m.advert.state = 3;
        return;
    }
    m.advert.state = 1;
    m_adShowing = true;
    // Incentivized videos pass an empty Done. Their outcome arrives as the completed, failed or
    // hidden messages, which are matched by tag.
    if (m.advert.type == 3) {
        Provider()->Show(3, t, plat::IAdProvider::Done());
        return;
    }
    Provider()->Show(m.advert.type, t, [self, i](bool shown, std::string error) {
        Event e;
        e.kind = kEvShown;
        e.index = i;
        e.ok = shown;
        e.error = error.c_str();
        self->Post(e);
    });
}

void QelAdKitObject::HideAd(const CString<wchar_t>& name) {
    Drain();
    i32 i = RefMap(TagOf(name));
    if (i < 0 || !m_ads[i].banner)
        return;
    m_ads[i].banner->hidden = true;
    m_ads[i].advert.state = 4;
}

// Matches on the wide placement name instead of the tag. An unknown name yields a default Advert
// (type 1, state 0).
Advert QelAdKitObject::GetAd(const CString<wchar_t>& name) {
    Drain();
    for (i32 i = 0; i < m_ads.GetCount(); i++)
        if (m_ads[i].advert.name == name)
            return m_ads[i].advert;
    return Advert();
}

// Last in, first out: the newest reward is claimed first. A null out still consumes it.
bool QelAdKitObject::ClaimReward(AdReward* out) {
    Drain();
    if (m_rewards.IsEmpty())
        return false;
    if (out)
        *out = m_rewards.Last();
    m_rewards.RemoveLast();
    return true;
}

bool QelAdKitObject::IsAdShowing() {
    Drain();
    return m_adShowing;
}

bool QelAdKitObject::IsOwnVideoPlaying(CString<wchar_t>* name) {
    Drain();
    std::string tag;
    if (!Provider()->IsOwnVideoPlaying(&tag))
        return false;
    if (name)
        NSStringToWide(tag, *name);
    return true;
}

void QelAdKitObject::EndOwnVideo(bool watchedToEnd) {
    Provider()->EndOwnVideo(watchedToEnd);
}

void QelAdKitObject::ShowMediation() {
    plat::SysLog("ADS: no mediation test screen on this platform");
}

// Each QelAdKit call forwards to the shared instance, so the drain inside it applies pending
// answers first. The one-argument ShowAd uses position 0, which is the top.
bool QelAdKit::IsAdReady(const CString<wchar_t>& name) {
    return QelAdKitObject::sharedInstance()->IsAdReady(name);
}

void QelAdKit::FetchAd(i32 type, const CString<wchar_t>& name) {
    QelAdKitObject::sharedInstance()->FetchAd(type, name);
}

void QelAdKit::ShowAd(const CString<wchar_t>& name) {
    QelAdKitObject::sharedInstance()->ShowAd(name, 0);
}

void QelAdKit::ShowAd(const CString<wchar_t>& name, i32 position) {
    QelAdKitObject::sharedInstance()->ShowAd(name, position);
}

void QelAdKit::HideAd(const CString<wchar_t>& name) {
    QelAdKitObject::sharedInstance()->HideAd(name);
}

Advert QelAdKit::GetAd(const CString<wchar_t>& name) {
    return QelAdKitObject::sharedInstance()->GetAd(name);
}

bool QelAdKit::ClaimReward(AdReward* out) {
    return QelAdKitObject::sharedInstance()->ClaimReward(out);
}

bool QelAdKit::IsAdShowing() {
    return QelAdKitObject::sharedInstance()->IsAdShowing();
}

void QelAdKit::Update() {
    QelAdKitObject::sharedInstance()->Drain();
}

bool QelAdKit::IsOwnVideoPlaying(CString<wchar_t>* name) {
    return QelAdKitObject::sharedInstance()->IsOwnVideoPlaying(name);
}

void QelAdKit::EndOwnVideo(bool watchedToEnd) {
    QelAdKitObject::sharedInstance()->EndOwnVideo(watchedToEnd);
}

void QelAdKit::StopAnswers() {
    QelAdKitObject::sharedInstance()->StopAnswers();
}
