// GameUI: the screen that runs one round. It owns everything on screen during a round (the
// in-round backdrop, both crowd halves, the skater, the fever title and its light overlay, the
// speech bubbles, the head-up display, the back button and the summary), decides when the
// round ends, what the crowd says and how it grows, when slow motion starts, and writes the
// round's results into the saved records. As a ShareView it replays the recorded frames, for
// the end-of-round inset and for the summary's GIF.
// Depends on: widget tree, effects, skater, crowd, speech, saved state, sound.
#pragma once

#include "Game/Effects/EffectList.h"
#include "Game/Effects/Fever.h"
#include "Game/Effects/Overlay.h"
#include "Game/Effects/Tween.h"
#include "Game/Round/ShareView.h"
#include "Game/Round/SummaryUI.h"
#include "Game/Sim/Crowd.h"
#include "Game/Sim/Skater3.h"
#include "Game/Sim/Speech.h"
#include "Game/State/SaveState.h"
#include "Game/UI/Button.h"
#include "Game/UI/MenuBackground.h"
#include "Game/UI/UIElement.h"
#include "Game/UI/WindowQuad.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

class GameUI : public UIElement, public ShareView {
public:
    // Screen states.
    enum {
        kStateStarting = 2,
        kStatePlaying = 3,
        kStateEnding = 4,
        kStateSummary = 5,
        kStateDone = 6,
    };
    // Crowd lists of the text table.
    enum { kExclaimPass = 0, kExclaimFlip2 = 1, kExclaimFlip3 = 2, kExclaimFlip4 = 3, kExclaimBummer = 4 };
    static constexpr i32 kExclaimLists = 5;
    static constexpr i32 kBubbleCount = 8;
    static constexpr i32 kBackButtonId = 1;
    // A trick pop-up is drawn at 0.75 of its text's size, growing in from 1.15 times that.
    static constexpr f32 kPopupScale = 0.75f;
    static constexpr f32 kPopupBounce = 1.15f;

    GameUI();
    ~GameUI() override;

    // Builds the screen for a new round and starts it (called by the menu scene for each round).
    void Init(VertexBuffer* vb);
    // Starts a new round.
    void Reset();
    // True once the round and its summary are over; the menu scene then leaves the screen.
    bool IsDone() const { return m_state == kStateDone; }

    void Draw(Renderer* r) override;
    bool OnInput(const UIInputEvent* e) override;
    void Tick(f32 step) override;
    void Update() override;

    void Seek(f32 t) override;
    void DrawFrame(Renderer* r) override;
    void GetPosition(Vector<float, 3>& out) override;

    // Read by tests and the replay.
    i32 GetState() const { return m_state; }
    i32 GetSubState() const { return m_subState; }
    f32 GetRoundTime() const { return m_roundTime; }
    f32 GetShownScore() const { return m_shownScore; }
    i32 GetFeverCount() const { return m_feverCount; }
    const Fever& GetFever() const { return m_fever; }
    const Overlay& GetOverlay() const { return m_overlay; }
    i32 GetReplayIndex() const { return m_replayIndex; }
    f32 GetReplayClock() const { return m_replayClock; }
    f32 GetTrickPopupTime() const { return m_trickPopup.GetClock(); }
    Skater3& GetSkater() { return m_skater; }
    Crowd& GetCrowd(i32 i) { return m_crowd[i & 1]; }
    SummaryUI& GetSummary() { return m_summary; }
    Button& GetBackButton() { return m_backButton; }
    EffectList<Speech>& GetBubbles() { return m_bubbles; }
    const ArrayFixed<CString<wchar_t>>& GetExclaims(i32 list) const { return m_exclaims[list]; }
    const TextBox& GetTitleText() const { return m_titleText; }
    const TextBox& GetScoreText() const { return m_scoreText; }
    const TextBox& GetCashText() const { return m_cashText; }
    const Sprite& GetCashIcon() const { return m_cashIcon; }
    const TextBox& GetTrickNameText() const { return m_trickNameText; }
    TextBox& GetTrickNameText() { return m_trickNameText; }
    const TextBox& GetTrickPointsText() const { return m_trickPointsText; }
    const Sprite& GetFlash() const { return m_flash; }

private:
    GameUI(const GameUI&) = delete;
    GameUI& operator=(const GameUI&) = delete;

    void EndRound();
    void InitSprites();
    void InitTexts();
    void LoadTexts();
    void UpdateState();
    void UpdateEnding();
    void WriteResults();
    void UpdateFever();
    void OnRampPass();
    void ShowTrickPopups();
    Vector3 PlaceTrickPopup(const Vector3& at, f32 tilt) const;
    void UpdateFlash();
    void PlaceBackButton();
    void PlaceHud();
    // True when the window reaches above the game area: the head-up display, kept at the window's
    // top, then stands on the window's frame and is drawn over it.
    bool HudOnFrame() const { return m_windowMin.y < m_visibleMin.y; }
    // Lays the screen out again when the game area or the window changed (a resized window).
    void FitGameArea();
    // The first person of the back crowd, from a random start and cyclically, whose x lies
    // strictly between minX and maxX; -1 when none (or the crowd is empty).
    i32 FindSpeaker(f32 minX, f32 maxX);
    // Says a line in the first idle bubble at the person's position plus offset; false when
    // every bubble is busy.
    bool Say(const wchar_t* line, i32 person, const Vector3& offset, bool mirrored, f32 hold, f32 delay);
    void DrawBubbles(Renderer* r);
    void DrawHud(Renderer* r);
    void DrawTrickPopup(Renderer* r);
    void DrawReplayInset(Renderer* r);
    i32 CrowdSize() const;
    bool HasModalChild();

    VertexBuffer* m_vertexBuffer;
    MenuBackground::Back m_background;
    Button m_backButton;
    SummaryUI m_summary;
    Skater3 m_skater;
    Crowd m_crowd[2];
    Fever m_fever;
    Overlay m_overlay;
    Sprite m_replayFrame;
    Sprite m_cashIcon;
    WindowQuad m_flash;  // the slow motion's tint, over the whole window
    TextBox m_cashText;
    TextBox m_titleText;
    TextBox m_scoreText;
    TextBox m_streakText;
    TextBox m_trickNameText;
    TextBox m_trickPointsText;
    Tween m_streakPulse;
    Tween m_trickPopup;
    CString<wchar_t> m_text;
    EffectList<Speech> m_bubbles;
    ArrayFixed<CString<wchar_t>> m_exclaims[kExclaimLists];
    ArrayFixed<CString<wchar_t>> m_frontTricks;
    ArrayFixed<CString<wchar_t>> m_backTricks;
    Array<Effect*> m_effects;
    i32 m_state;
    Vector<float, 3> m_visibleMin;
    Vector<float, 3> m_visibleMax;
    // The whole window: the back button and the head-up display keep to its edges.
    Vector<float, 3> m_windowMin;
    Vector<float, 3> m_windowMax;
    f32 m_roundTime;
    f32 m_shownScore;
    i32 m_subState;
    f32 m_timer;
    i32 m_lastRampCount;
    i32 m_feverCount;
    i32 m_replayIndex;
    f32 m_replaySeekTime;
    f32 m_replayClock;
};
