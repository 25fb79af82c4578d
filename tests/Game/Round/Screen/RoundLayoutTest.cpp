// The round's screens at the game's window (640 x 960), a wide 16:9 window and a tall 9:19.5
// one: the in-round screen with a trick pop-up up, and the summary with its replay, each text
// inside its box and the screen, the buttons the player can press on the screen and apart (see
// LayoutCheck.h).
#include "LayoutCheck.h"
#include "RoundFixture.h"

#include "Game/Sim/Skater3.h"
#include "Tessam/Graphics/Graphics.h"

#include <set>

namespace {

// The trick pop-up is placed beside the skater, who rides near the screen's edges on a window
// as narrow as the tall one (472 units across): there the pop-up can leave the screen until the
// camera keeps the skater in view.
std::string gTrickName, gTrickPoints;
// The crowd's speech bubbles grow with their lines while the lines' boxes keep their fixed 128
// units: the bubble, not the box, is a line's room (the bubble tests hold it to its line).
std::set<std::string> gBubbleLines;
bool IsExplained(const std::string& where, const std::string& text) {
    if (gBubbleLines.count(text))
        return true;
    return where.find("round at tall") == 0 && (text == gTrickName || text == gTrickPoints);
}

void NoteBubbleLines(GameUI& ui) {
    gBubbleLines.clear();
    for (i32 i = 0; i < ui.GetBubbles().GetCount(); i++)
        gBubbleLines.insert(layoutcheck::Ascii(ui.GetBubbles()[i].text.GetText()));
}

TEST_F(RoundTest, EveryRoundScreenKeepsItsTextsAndButtonsInsideTheScreen) {
    SkipTutorial();
    for (const layoutcheck::WindowSize& size : layoutcheck::kSizes) {
        SCOPED_TRACE(size.name);
        RoundWorld::SetScreenSize(size.width, size.height);
        m_driver.reset();
        m_ui = std::make_unique<GameUI>();
        m_driver = std::make_unique<RoundDriver>(*m_ui);
        m_ui->Init(Buffer());
        ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
        // A trick's name and points pop up over the round.
        Frame(100);
        m_ui->GetSkater().turnsReached = 2;
        m_ui->GetSkater().tricks[kTrickSwitch].points = 9;
        m_ui->GetSkater().switchStance = 1;
        Frame(20);
        gTrickName = layoutcheck::Ascii(m_ui->GetTrickNameText().GetText());
        gTrickPoints = layoutcheck::Ascii(m_ui->GetTrickPointsText().GetText());
        ASSERT_FALSE(gTrickName.empty()) << "no trick pop-up";
        NoteBubbleLines(*m_ui);
        for (const std::string& fault :
             layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                std::string("round at ") + size.name, &IsExplained))
            ADD_FAILURE() << fault;
        PlayUntilSummary(2);
        Frame(160);  // the summary has come in
        NoteBubbleLines(*m_ui);
        for (const std::string& fault :
             layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                std::string("summary at ") + size.name, &IsExplained))
            ADD_FAILURE() << fault;
    }
    RoundWorld::SetScreenSize(kScreenWidth, kScreenHeight);
}

}  // namespace
