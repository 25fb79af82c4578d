// Shared fixture of the high-score screen tests (implementation).
#include "ScoresTestSupport.h"
#include "ScoresStandIns.h"
#include "../../../Support/TempFolder.h"

#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/Reachability.h"
#include "Platform/Services/ServiceLog.h"
#include "Services/FacebookLib.h"
#include "Services/QelCloud.h"
#include "Services/QelGameCenter.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/XML.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <thread>

// Raised by each FakeTexture constructor and lowered by each destructor, so a test can compare it
// before and after to see every texture deleted.
std::atomic<int> FakeTexture::s_live{0};

// Casts each wide character to char, so only characters below 128 come out unchanged.
std::string Narrow(const CString<wchar_t>& text) {
    std::string out;
    for (i32 i = 0; i < text.GetLength(); i++)
        out += static_cast<char>(text[i]);
    return out;
}

void ScoresTest::SetUp() {
    m_base = MakeTempDir("skarvo-scores");
    ASSERT_FALSE(m_base.empty());
    m_dir = m_base + "/data";
    // The override comes before Ensure so the folder is made inside the fresh temporary directory.
    plat::DataFolder_SetOverride(m_dir);
    plat::DataFolder_Ensure();
    plat::Reachability_SetMode(plat::ReachMode::Online);
    plat::SysLog_SetCapture([this](const std::string& line) {
        std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.push_back(line);
    });
    plat::Analytics_SetSink(&m_analytics);

    Graphics::SetScreenSize(kScreenW, kScreenH);
    // The scene director's view: the camera at z = -640, one world unit a pixel at this height.
    gViewTransform = Transform::Identity();
    gViewTransform.e43 = 640.0f;

    // The save records are reset before the settings load, so no values carry over from an earlier
    // test.
    SaveState::Instance()->Reset();
    ASSERT_TRUE(LoadScoresSettings());
    AddScoresStandInPictures();

    // Both databases live in the fresh data folder, so every test starts them empty.
    m_store = std::make_unique<plat::ObjectStore>(DataPath("cloud.db"));
    m_network = std::make_unique<plat::LocalGameNetwork>(DataPath("network.db"));
    FacebookLib::Instance()->ResetForTests(&m_social);
    QelCloud::Instance()->ResetForTests(m_store.get());
    QelGameCenter::Instance()->ResetForTests(m_network.get());
    QelGameCenter::Instance()->SetLeaderboardView(nullptr, nullptr);
    gCloudMonitor.ResetQuery();
    gFacebookMonitor.OnLoggedOut();
}

void ScoresTest::TearDown() {
    bgwait::Idle(m_social);
    bgwait::Idle(m_store);
    bgwait::Idle(m_network);
    FacebookLib::Instance()->EndSession();
    bgwait::Idle(m_social);
    FacebookLib::Instance()->SetTextureMaker(nullptr);
    FacebookLib::Instance()->ResetForTests(nullptr);
    QelCloud::Instance()->ResetForTests(nullptr);
    QelGameCenter::Instance()->ResetForTests(nullptr);
    QelGameCenter::Instance()->SetLeaderboardView(nullptr, nullptr);
    gCloudMonitor.ResetQuery();
    gFacebookMonitor.OnLoggedOut();
    m_store.reset();
    m_network.reset();
    plat::Analytics_SetSink(nullptr);
    plat::SysLog_SetCapture(nullptr);
    plat::DataFolder_SetOverride("");
    plat::Reachability_SetMode(plat::ReachMode::Auto);
    // Removed last, after everything that uses files in it has been released.
    RemoveTree(m_base);
}

void ScoresTest::WriteFile(const std::string& name, const std::string& content) const {
    // Binary mode so the content's bytes are written unchanged.
    std::ofstream f(DataPath(name), std::ios::binary);
    f << content;
}

bool ScoresTest::LogContains(const std::string& text) {
    return LogCount(text) > 0;
}

// Counts log lines that contain the text anywhere, each line at most once; the lock is the same
// one the capture callback takes.
int ScoresTest::LogCount(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_logMutex);
    int n = 0;
    for (const std::string& l : m_log)
        if (l.find(text) != std::string::npos)
            n++;
    return n;
}

// Checks the condition every 2 ms; after the deadline it checks once more, so a timeout of 0 still
// gives one check.
bool ScoresTest::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Copies both records, changes only the given fields and stores them back, so every other field
// keeps its value.
void ScoresTest::SetRecords(i32 bestScore, i32 cash, i32 skin, i32 roundsPlayed) {
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.bestScore = bestScore;
    stat.roundsPlayed = roundsPlayed;
    SaveState::Instance()->SetStatData(stat);
    UserData user = *SaveState::Instance()->GetUserData();
    user.cash = cash;
    user.skin = skin;
    SaveState::Instance()->SetUserData(user);
}

void ScoresTest::Touch(f32 x, f32 y, u8 motion) {
    // Scene point to screen pixels: the inverse of the hit tests' mapping.
    Transform m;
    MakeScreenView(gViewTransform, kCameraDepth, m);
    // Solves x = sx*e11 + sy*e21 + e41, y = sx*e12 + sy*e22 + e42 for the screen point (sx, sy) by
    // the 2 x 2 inverse; without rotation this reduces to (x - e41) / e11.
    f32 det = m.e11 * m.e22 - m.e21 * m.e12;
    f32 dx = x - m.e41, dy = y - m.e42;
    UITouchSample now;
    now.x = static_cast<i32>(std::lround((dx * m.e22 - dy * m.e21) / det));
    now.y = static_cast<i32>(std::lround((dy * m.e11 - dx * m.e12) / det));
    now.motion = motion;
    now.cancelled = false;
    // A release keeps the previous position, which is why Release can pass 0, 0.
    if (motion == 0) {
        now.x = m_last.x;
        now.y = m_last.y;
    }
    // The previous sample goes with the new one; m_last is only updated afterwards.
    m_root.DispatchTouch(now, m_last);
    m_last = now;
}

void ScoresTest::Press(f32 x, f32 y) {
    Touch(x, y, 4);
}

void ScoresTest::MoveTo(f32 x, f32 y) {
    Touch(x, y, 3);
}

void ScoresTest::Release() {
    Touch(0, 0, 0);
}

void ScoresTest::Tap(f32 x, f32 y) {
    Press(x, y);
    Release();
}

// Each frame is one fixed tick of 0.0125 s followed by one update, so 8 frames make 0.1 s.
void ScoresTest::Frames(UIElement& element, int frames) {
    for (int i = 0; i < frames; i++) {
        element.TickTree(kStep);
        element.UpdateTree();
    }
}
