// Shared fixture of the high-score screen tests: a fresh data folder, the save records and the
// text table reset, a 768 x 1024 screen with the game's view, and the service stand-ins (social
// provider, cloud store, game network, analytics recorder) on that folder; the service log is
// captured. Touches are given at scene points and go through a widget-tree root.
#pragma once

#include "../../../Support/BackgroundWait.h"
#include "../../../Support/BuiltDecoder.h"
#include "ScoresStandIns.h"

#include "Game/UI/UIElement.h"
#include "Platform/Services/AnalyticsLog.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/ObjectStore.h"
#include "Platform/Services/SocialProvider.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/ITexture.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// ASCII text of a wide string (the tests' texts are ASCII).
std::string Narrow(const CString<wchar_t>& text);

// A texture with a size and nothing else; counts the live ones so tests see every delete.
class FakeTexture : public ITexture {
public:
    FakeTexture(u32 w = 256, u32 h = 256) : ITexture("avatar"), m_w(w), m_h(h) { s_live++; }
    ~FakeTexture() override { s_live--; }
    u32 GetWidth() const override { return m_w; }
    u32 GetHeight() const override { return m_h; }
    void CopyPixels(u32, i32, void*) override {}
    static std::atomic<int> s_live;

private:
    u32 m_w, m_h;
};

class ScoresTest : public ::testing::Test {
protected:
    static constexpr f32 kStep = 0.0125f;
    static constexpr i32 kScreenW = 768, kScreenH = 1024;

    void SetUp() override;
    void TearDown() override;

    std::string DataPath(const std::string& name) const { return m_dir + "/" + name; }
    void WriteFile(const std::string& name, const std::string& content) const;
    bool LogContains(const std::string& text);
    int LogCount(const std::string& text);
    // Polls the condition for up to timeoutMs; by default until it holds (see BackgroundWait.h).
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = bgwait::kNoLimitMs);

    // Sets the player's records.
    void SetRecords(i32 bestScore, i32 cash, i32 skin, i32 roundsPlayed = 0);

    // Touches of the first finger at scene points (through the current view), routed by the root.
    void Press(f32 x, f32 y);
    void MoveTo(f32 x, f32 y);
    void Release();
    // Press and release at one point.
    void Tap(f32 x, f32 y);

    // Fixed ticks and one update of the tree.
    void Frames(UIElement& element, int frames);

    MemoryVertexBuffer m_vb{16384};
    UIElement m_root;
    plat::LocalSocialProvider m_social;
    std::unique_ptr<plat::ObjectStore> m_store;
    std::unique_ptr<plat::LocalGameNetwork> m_network;
    plat::RecordingAnalytics m_analytics;

private:
    void Touch(f32 x, f32 y, u8 motion);

    std::string m_base, m_dir;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    UITouchSample m_last{0, 0, 0, false};
    BuiltDecoder m_decoder;
};
