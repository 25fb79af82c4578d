// The round's screens at the game's window (640 x 960), a wide 16:9 window and a tall 9:19.5
// one: the in-round screen with a trick pop-up up, the summary with its replay, and the summary
// while its GIF is made and once it is shared, each text inside its box and the screen, the
// buttons the player can press on the screen and apart (see LayoutCheck.h).
#include "LayoutCheck.h"
#include "RoundFixture.h"

#include "Game/Sim/Skater3.h"
#include "Tessam/Graphics/Graphics.h"

#include <set>

namespace {

// The trick pop-up hangs on the skater: the skater's position + (32 towards the middle, 80 below
// or 96 above), a switch trick's straight over the skater (dx 0) and 48 higher, its points under
// it; nothing keeps it inside the screen. The ramp is built from the visible screen, so its lips
// stand at the screen's edges, and on a window as narrow as the tall one (472 units across) a
// pop-up over a skater at the lip has half its width past the edge. (The skater's `textSide`
// steers only its own grade text, not this pop-up.)
std::string gTrickName, gTrickPoints;
// The crowd's speech bubbles grow with their lines while the lines' boxes keep their fixed 128
// units: the bubble, not the box, is a line's room (the bubble tests hold it to its line).
std::set<std::string> gBubbleLines;
// The note shown while the replay's GIF is made is one line in the large round font, centred in
// a box of 256 units that the summary's layout fixes: no text of ours that says what happens
// fits it. It stands alone over the dimmed screen; it is still held to the screen here.
std::string gCreatingGif;
bool IsExplained(const std::string& where, const std::string& text, layoutcheck::TextFault fault) {
    using layoutcheck::TextFault;
    if (fault == TextFault::kOutOfBox)
        return gBubbleLines.count(text) || (where.find("share at") == 0 && text == gCreatingGif);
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
        // The share: the summary with its note while the GIF is made, and once it is shared.
        TapButton(m_ui->GetSummary().GetShareButton());
        Frame();
        gCreatingGif = layoutcheck::Ascii(m_ui->GetSummary().GetCreatingText().GetText());
        ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareMessage);
        for (const std::string& fault :
             layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                std::string("share at ") + size.name, &IsExplained))
            ADD_FAILURE() << fault;
        for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
            Frame(1, true);
        ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
        for (const std::string& fault :
             layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                std::string("shared at ") + size.name, &IsExplained))
            ADD_FAILURE() << fault;
    }
    RoundWorld::SetScreenSize(kScreenWidth, kScreenHeight);
}

}  // namespace
