// Advertisement mediation on the desktop (implementation).
#include "Platform/Services/AdProvider.h"

#include "Platform/Services/ServiceLog.h"
#include "Platform/Services/UserDefaults.h"

#include <cstdio>

namespace plat {

std::string IAdProvider::BannerDimensions(const AdBannerView& b) {
    char buf[128];
    snprintf(buf, sizeof buf, "%f %f %f %f", b.frame.x, b.frame.y, b.frame.w, b.frame.h);
    return buf;
}

// Only the listener is kept, under the lock Show and EndOwnVideo read it under; key and number are
// ignored.
void LocalAdProvider::Start(const std::string&, int, IAdListener* listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = listener;
}

// Only incentivized ads fill, and only while the user default under kFillKey is anything but
// kFillOff.
bool LocalAdProvider::Fills(int kind) {
    return kind == kAdIncentivized && UserDefaults_Get(kFillKey) != kFillOff;
}

bool LocalAdProvider::IsAvailable(int kind, const std::string&) {
    return Fills(kind);
}

// Answers at once, on the caller's thread, before returning.
void LocalAdProvider::Fetch(int kind, const std::string&, Done done) {
    if (Fills(kind))
        done(true, std::string());
    else
        done(false, kind == kAdIncentivized ? "no fill (reward_video=off)" : "no fill (no advertising)");
}

void LocalAdProvider::RequestBanner(const std::string&, BannerDone done) {
    done(nullptr, "no fill (no advertising)");
}

void LocalAdProvider::Show(int kind, const std::string& tag, Done done) {
    IAdListener* listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_listener;
        // Without a callback, with a fill and no video playing, the own video starts: only marked
        // here, its end reported by EndOwnVideo.
        if (!done && Fills(kind) && !m_playing) {
            m_playing = true;
            m_playingTag = tag;
            SysLog("ADS: the game's own video for %s starts", tag.c_str());
            return;
        }
    }
    // Callbacks run after the lock is released; a refused show without a callback reports failed
    // then hidden at once.
    if (done) {
        done(false, "no advertisement to show");
    } else if (listener) {
        listener->OnAdFailedToComplete(tag);
        listener->OnAdHidden(tag);
    }
}

bool LocalAdProvider::IsOwnVideoPlaying(std::string* tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_playing && tag)
        *tag = m_playingTag;
    return m_playing;
}

void LocalAdProvider::EndOwnVideo(bool watchedToEnd) {
    IAdListener* listener;
    std::string tag;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second end, or one with nothing playing, tells no one.
        if (!m_playing)
            return;
        m_playing = false;
        tag.swap(m_playingTag);
        listener = m_listener;
    }
    SysLog("ADS: the game's own video for %s %s", tag.c_str(),
           watchedToEnd ? "was watched to the end" : "was left before its end");
    // The listener is called outside the lock, hidden always after completed or failed.
    if (!listener)
        return;
    if (watchedToEnd)
        listener->OnAdCompleted(tag);
    else
        listener->OnAdFailedToComplete(tag);
    listener->OnAdHidden(tag);
}

// From here until ReleaseAnswers, answers are kept in m_held instead of posted.
void ScriptedAdProvider::HoldAnswers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
}

// Posts the held answers in the order they were asked, outside the lock.
void ScriptedAdProvider::ReleaseAnswers() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        held.swap(m_held);
    }
    for (auto& job : held)
        m_queue.Post(std::move(job));
}

// Every scripted answer goes through here, posted to m_queue at once or held.
void ScriptedAdProvider::Answer(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hold) {
            m_held.push_back(std::move(job));
            return;
        }
    }
    m_queue.Post(std::move(job));
}

// A later script replaces the tag's earlier one; answers already asked keep the script they were
// asked with.
void ScriptedAdProvider::SetScript(const std::string& tag, const Script& script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[tag] = script;
}

// A copy, or a default Script for a tag never scripted.
ScriptedAdProvider::Script ScriptedAdProvider::ScriptFor(const std::string& tag) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_scripts.find(tag);
    return it == m_scripts.end() ? Script() : it->second;
}

void ScriptedAdProvider::Start(const std::string& appKey, int, IAdListener* listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = listener;
    m_key = appKey;
}

// True only after a fetch answer for the tag filled and before a show answer has taken it.
bool ScriptedAdProvider::IsAvailable(int, const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ready.find(tag);
    return it != m_ready.end() && it->second;
}

void ScriptedAdProvider::Fetch(int, const std::string& tag, Done done) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fetches[tag]++;
    }
    Script s = ScriptFor(tag);
    // The job holds this, so the provider must outlive every posted or held answer.
    Answer([this, s, tag, done]() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ready[tag] = s.fills;
        }
        done(s.fills, s.fills ? std::string() : "no fill");
    });
}

void ScriptedAdProvider::RequestBanner(const std::string& tag, BannerDone done) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fetches[tag]++;
    }
    Script s = ScriptFor(tag);
    Answer([s, done]() {
        if (!s.fills) {
            done(nullptr, "no fill");
            return;
        }
        auto banner = std::make_shared<AdBannerView>();
        banner->frame = s.bannerFrame;
        done(banner, std::string());
    });
}

void ScriptedAdProvider::Show(int, const std::string& tag, Done done) {
    IAdListener* listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shows[tag]++;
        listener = m_listener;
    }
    Script s = ScriptFor(tag);
    // The listener is the one set when Show was called, not when the answer runs.
    Answer([this, s, tag, done, listener]() {
        bool ready;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ready = m_ready[tag];
            // The fill is used up: a second Show without a new Fetch is not shown.
            m_ready[tag] = false;
        }
        // With NoAnswer the fill is still spent but nothing is reported.
        if (s.outcome == ShowOutcome::NoAnswer)
            return;
        // Ready with Complete: done(true, "") or completed then hidden; not ready or
        // FailToComplete: failed then hidden; ready otherwise: hidden alone.
        bool shown = ready && s.outcome != ShowOutcome::FailToComplete;
        if (done) {
            done(shown, shown ? std::string() : "advertisement not shown");
            return;
        }
        if (!listener)
            return;
        if (shown && s.outcome == ShowOutcome::Complete)
            listener->OnAdCompleted(tag);
        else if (!shown)
            listener->OnAdFailedToComplete(tag);
        listener->OnAdHidden(tag);
    });
}

int ScriptedAdProvider::FetchCount(const std::string& tag) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_fetches.find(tag);
    return it == m_fetches.end() ? 0 : it->second;
}

int ScriptedAdProvider::ShowCount(const std::string& tag) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_shows.find(tag);
    return it == m_shows.end() ? 0 : it->second;
}

std::string ScriptedAdProvider::StartedKey() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_key;
}

namespace {
std::mutex gMutex;
IAdProvider* gProvider = nullptr;
}  // namespace

// With no provider set, one LocalAdProvider, made on first use and never freed, is returned every
// time; setting nullptr goes back to it.
IAdProvider* AdProvider_Shared() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gProvider) {
        static LocalAdProvider* local = new LocalAdProvider;
        return local;
    }
    return gProvider;
}

// The provider is not owned; the caller keeps it alive while it is set.
void AdProvider_Set(IAdProvider* provider) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProvider = provider;
}

}  // namespace plat
