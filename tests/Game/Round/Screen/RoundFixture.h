// The round tests' fixture: the headless world on the real pack once per suite, and per test a
// fresh data folder (save file, shared GIFs), fresh records, seeded random generators, an
// analytics recorder, the desktop share sheet, and a GameUI with its driver.
#pragma once

#include "Game/Round/GameUI.h"
#include "Platform/Services/AnalyticsLog.h"
#include "RoundDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class RoundTest : public ::testing::Test {
public:
    static constexpr i32 kScreenWidth = RoundWorld::kScreenWidth;
    static constexpr i32 kScreenHeight = RoundWorld::kScreenHeight;
    static constexpr f32 kStep = RoundWorld::kStep;

    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // A player who has made two ramp passes before: no tutorial holds the first jump.
    void SkipTutorial();
    // The screen built and played into the round until a trick's name and points pop up (a
    // switch landed after two turns); false when the round does not start.
    bool PopUpATrick();
    void Frame(i32 ticks = 1, bool draw = false) { m_driver->Frame(ticks, draw); }
    void Draw() { m_driver->Draw(); }
    void AutoTap() { m_driver->AutoTap(); }
    void TapButton(Button& button) {
        ASSERT_TRUE(m_driver->TapButton(button)) << "the tap would miss the button";
    }
    void PlayUntilSummary(i32 landings, i32 drawEvery = 0) {
        ASSERT_TRUE(m_driver->PlayUntilSummary(landings, drawEvery))
            << "no summary (state " << m_ui->GetState() << ")";
    }
    bool RunUntilState(i32 state, i32 frameLimit) { return m_driver->RunUntilState(state, frameLimit); }
    // A window of another size and a fresh screen (not yet built) with its driver.
    void NewScreenAt(i32 width, i32 height);

    std::vector<plat::RecordingAnalytics::Record> Events(const char* name) const;
    static std::string Param(const plat::RecordingAnalytics::Record& r, const char* key);

    static VertexBuffer* Buffer() { return RoundWorld::GetVertexBuffer(); }

    std::string m_dataDir;
    void RemoveDataDir();
    plat::RecordingAnalytics m_analytics;
    std::unique_ptr<GameUI> m_ui;
    std::unique_ptr<RoundDriver> m_driver;
};
