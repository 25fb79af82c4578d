// The round tests' fixture: the world once per suite, fresh records and data folder per test.
#include "RoundFixture.h"

#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/Services/DataFolder.h"
#include "Services/AppLayerImpl.h"
#include "Tessam/Platform.h"

#include <cstdlib>
#include <filesystem>

void RoundTest::SetUpTestSuite() {
    std::string error;
    // The world is built once for the whole suite, and a failure stops the suite with the loader's
    // message.
    ASSERT_TRUE(RoundWorld::Create(&error)) << error;
}

void RoundTest::TearDownTestSuite() {
    RoundWorld::Destroy();
}

void RoundTest::SetUp() {
    // This requires that Create succeeded. The driver is reset before the UI because it holds a
    // reference to the UI.
    ASSERT_NE(Buffer(), nullptr);
    // A test that starts afresh for each of its cases calls this again: the last case's
    // round goes first, then its folder.
    m_driver.reset();
    m_ui.reset();
    RemoveDataDir();
    // mkdtemp rewrites the X's in place, which is why the pattern is a writable array.
    char pattern[] = "/tmp/skarvo-round-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dataDir = pattern;
    plat::DataFolder_SetOverride(m_dataDir);
    SetDocumentsPath(m_dataDir.c_str());
    m_analytics.Clear();
    plat::Analytics_SetSink(&m_analytics);
    SetGameAppLayer(&gAppLayerImpl);
    SaveState::Instance()->Reset();
    SaveState::Instance()->SetRoundData(RoundData::Defaults());
    // Fixed seeds make each test's rounds repeat the same way.
    gGameRNG.Seed(1234);
    gFastRNG.Seed(1234);
    gScoreMonitor.SetScore(0);
    ShakeClock = 10.0f;
    SetGamePaused(false);
    // The UI and driver are made last, after the folder, records and seeds they read.
    m_ui = std::make_unique<GameUI>();
    m_driver = std::make_unique<RoundDriver>(*m_ui);
}

void RoundTest::TearDown() {
    // The driver goes first, since it refers to the UI.
    m_driver.reset();
    m_ui.reset();
    // A test that resized the window leaves the next one the game's window.
    RoundWorld::SetScreenSize(kScreenWidth, kScreenHeight);
    plat::Analytics_SetSink(nullptr);
    SetGameAppLayer(nullptr);
    RemoveDataDir();
}

void RoundTest::RemoveDataDir() {
    if (m_dataDir.empty())
        return;
    std::error_code ignored;
    // Errors are ignored. Clearing the path turns a second call into a no-op.
    std::filesystem::remove_all(m_dataDir, ignored);
    m_dataDir.clear();
}

void RoundTest::NewScreenAt(i32 width, i32 height) {
    RoundWorld::SetScreenSize(width, height);
    // The old driver refers to the old UI, so it is dropped before the UI is replaced.
    m_driver.reset();
    m_ui = std::make_unique<GameUI>();
    m_driver = std::make_unique<RoundDriver>(*m_ui);
}

void RoundTest::SkipTutorial() {
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.bestRampCount = 2;
    SaveState::Instance()->SetStatData(stat);
}

bool RoundTest::PopUpATrick() {
    m_ui->Init(Buffer());
    if (!RunUntilState(GameUI::kStatePlaying, 10))
        return false;
    // The 100 frames let the round run before a switch with 9 points after two turns is set. The
    // 20 frames after that let it pop up.
    Frame(100);
    m_ui->GetSkater().turnsReached = 2;
    m_ui->GetSkater().tricks[kTrickSwitch].points = 9;
    m_ui->GetSkater().switchStance = 1;
    Frame(20);
    return true;
}

std::vector<plat::RecordingAnalytics::Record> RoundTest::Events(const char* name) const {
    std::vector<plat::RecordingAnalytics::Record> out;
    for (const auto& r : m_analytics.Records())
        if (r.type == "event" && r.name == name)
            out.push_back(r);
    return out;
}

std::string RoundTest::Param(const plat::RecordingAnalytics::Record& r, const char* key) {
    for (const auto& p : r.params)
        if (p.first == key)
            return p.second;
    // A missing key yields a marker naming the key, so a failed comparison shows which one was
    // absent.
    return "<missing " + std::string(key) + ">";
}
