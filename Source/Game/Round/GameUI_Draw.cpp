// GameUI drawing: the camera shake, the layers around the skater, the streak label, the trick
// pop-up, the title, the score and the cash of the head-up display.
#include "Game/Round/GameUI.h"

#include "Game/Round/RoundRules.h"
#include "Game/State/GameData.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/ValueFunctions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 kPopupSeconds = 2.0f;
constexpr f32 kPopupFadeSeconds = 0.15f;
constexpr u32 kSlowMotionScoreColor = 0xFF3ACF00;
constexpr u32 kScoreColor = 0xFFFFFFFF;
constexpr f32 kScorePulseRate = 18.84956f;  // 6 pi

// The transform's three axis rows scaled by f.
void ScaleAxes(Transform& t, f32 f) {
    for (i32 row = 0; row < 3; ++row)
        for (i32 col = 0; col < 3; ++col)
            t.At(row, col) *= f;
}

}  // namespace

void GameUI::Draw(Renderer* r) {
    Transform savedView = r->GetTransform(TRANSFORM_VIEW);
    const Vector3 shake = CameraShakeOffset(ShakeClock);
    if (shake.x != 0.0f || shake.y != 0.0f) {
        Transform shaken = savedView;
        shaken.e41 += shake.x;
        shaken.e42 += shake.y;
        r->SetTransform(TRANSFORM_VIEW, shaken);
    }

    m_background.DrawBackLayer(r);
    m_overlay.Draw(r);
    m_fever.Draw(r);
    m_crowd[1].Draw(r);
    m_background.DrawFrontLayer(r);
    // While it rides, the skater the player times the taps by stands over what the crowd says;
    // once it has fallen, the fall's lines stand over it.
    const bool fallen = m_state == kStateEnding || m_state == kStateSummary;
    if (!fallen)
        DrawBubbles(r);

    // Under the skater while it stands in the game area; over the window's frame where it
    // stands on it (a window taller than the area), which the skater never reaches.
    const bool hudOnFrame = HudOnFrame();
    if (!hudOnFrame)
        DrawHud(r);

    m_skater.Draw(r);
    m_crowd[0].Draw(r);
    if (fallen)
        DrawBubbles(r);
    // Over the skater and the front crowd it names a trick of, never hidden by them.
    DrawTrickPopup(r);
    // The window's frame hides whatever of the stage reaches beside the game area (the stadium's
    // crowd there is its own); it shakes with the stage, one picture. The tint covers the whole
    // window.
    m_background.DrawWindowFrame(r, shake);
    if (hudOnFrame)
        DrawHud(r);
    m_flash.Draw(r);

    r->SetTransform(TRANSFORM_VIEW, savedView);
    r->Flush();

    if (m_state == kStateEnding || m_state == kStateSummary)
        DrawReplayInset(r);
}

// The bubbles back to front, every box before any line: the crowd's lines are anchored to their
// speakers, and two speakers close together give overlapping bubbles.
void GameUI::DrawBubbles(Renderer* r) {
    m_bubbles.BuildDrawList();
    const Array<Speech*>& list = m_bubbles.GetDrawList();
    for (i32 i = 0; i < list.GetCount(); ++i)
        list[i]->DrawBubble(r);
    for (i32 i = 0; i < list.GetCount(); ++i)
        list[i]->DrawLine(r);
}

// The trick pop-up: the name with its points below it, scaled and turned by its tween.
void GameUI::DrawTrickPopup(Renderer* r) {
    const f32 popupTime = m_trickPopup.GetClock();
    if (popupTime >= kPopupSeconds)
        return;
    f32 f = kPopupScale * std::min(1.0f, (kPopupSeconds - popupTime) / kPopupFadeSeconds);
    Transform t = m_trickPopup.GetTransform();
    ScaleAxes(t, f);
    Vector3 at;
    m_trickNameText.GetPosition(at);
    t.e41 = at.x;
    t.e42 = at.y;
    t.e43 = at.z;
    f32 axis = std::sqrt(t.e11 * t.e11 + t.e12 * t.e12 + t.e13 * t.e13);
    m_trickPointsText.SetScale(0.85f * axis);
    m_trickPointsText.SetPosition(
        Vector3(at.x, at.y + static_cast<f32>(m_trickNameText.GetTextHeight()) * 0.5f + 10.0f, at.z));
    m_trickPointsText.Draw(r);
    m_trickNameText.SetTransform(t);
    m_trickNameText.Draw(r);
}

void GameUI::DrawHud(Renderer* r) {
    SaveState* save = SaveState::Instance();
    RoundData round = *save->GetRoundData();

    i32 chain = m_skater.streak;
    if (chain >= 5 && m_skater.move <= 8) {
        chain = std::min(chain, 10);
        Transform t = m_streakPulse.GetTransform();
        ScaleAxes(t, 0.5f + static_cast<f32>(chain) / 100.0f);
        Vector3 at;
        m_streakText.GetPosition(at);
        t.e41 = at.x;
        t.e42 = at.y;
        t.e43 = at.z;
        m_text.Format(L"+%d", chain);
        m_streakText.SetText(m_text.GetBuffer());
        m_streakText.SetTransform(t);
        m_streakText.Draw(r);
    }

    const wchar_t* title = save->GetStatData()->bestScore < round.score ? L"NewHighScore" : L"Score";
    m_titleText.SetText(GameStrings::Instance()->Get(title).GetBuffer());
    m_titleText.Draw(r);

    if (SlowMotionState == 1) {
        m_scoreText.SetShader(19);
        m_scoreText.SetTextColor(kSlowMotionScoreColor);
        m_scoreText.SetScale(1.75f + 0.25f * std::sin(kScorePulseRate * m_roundTime));
    } else {
        m_scoreText.SetShader(1);
        m_scoreText.SetTextColor(kScoreColor);
        m_scoreText.SetScale(1.5f);
    }
    FormatGroupedNumber(static_cast<i32>(m_shownScore), m_text, L",");
    m_scoreText.SetText(m_text.GetBuffer());
    m_scoreText.Draw(r);

    FormatGroupedNumber(round.coins, m_text, L",");
    m_cashText.SetText(m_text.GetBuffer());
    f32 w = static_cast<f32>(m_cashText.GetTextWidth());
    f32 iconWidth = m_cashIcon.GetSize()[0];
    Vector3 scoreAt;
    m_scoreText.GetPosition(scoreAt);
    Vector3 cashAt(iconWidth * 0.25f - w * 0.5f, scoreAt.y + 88.0f, 0.0f);
    m_cashText.SetPosition(cashAt);
    m_cashIcon.SetPosition(cashAt);
    m_cashIcon.Draw(r);
    m_cashText.Draw(r);
}
