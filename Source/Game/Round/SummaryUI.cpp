// SummaryUI: set-up, opening (the round's statistics, the new best score, "RoundComplete"),
// the two buttons' entrance, input and the tick that runs a requested share.
#include "Game/Round/SummaryUI.h"

#include "Game/Round/RoundArt.h"
#include "Game/Round/RoundRules.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"

namespace {

constexpr u32 kFlashColor = 0xFFFFFFFF;
constexpr u32 kDimColor = 0xFF000000;
constexpr f32 kDimAlpha = 0.65f;
constexpr f32 kLogoScale = 0.65f;
constexpr i32 kPlainShader = 10;
// For more than this many seconds of ticks the dim and the "CreatingGif" text stay on screen
// before Share runs, so the message shows before the GIF's frames are drawn.
constexpr f32 kMessageSeconds = 0.15f;
// The share button's centre; the play button is stacked from it in Show.
constexpr f32 kButtonsY = 56.0f;
// The buttons are drawn smaller than their art (the play button's art is the main menu's): the
// play button's lower edge must stay above the crowd's lines at the fall, which stand at least
// 164 units below the screen's centre (the back rows from 254 down, the first line 90 above
// its speaker), while the share button keeps clear of the replay inset's rim above it.
constexpr f32 kShareButtonScale = 0.75f;
constexpr f32 kPlayButtonScale = 0.6f;

}  // namespace

SummaryUI::SummaryUI()
    : m_vertexBuffer(nullptr),
      m_shareView(nullptr),
      m_state(kShareIdle),
      m_timer(0.0f),
      m_open(false),
      m_newBest(false),
      m_lastGifSize(0),
      m_lastShared(false) {}

// Detaches itself so the parent keeps no pointer to a destroyed child.
SummaryUI::~SummaryUI() {
    ClearChildren();
    if (GetParent())
        GetParent()->RemoveChild(this);
}

// Must run before Open. It measures the visible area that the share's camera is clamped to and
// resets the share state and the open and best flags.
void SummaryUI::Init(VertexBuffer* vb, ShareView* view) {
    m_vertexBuffer = vb;
    m_shareView = view;
    GetVisibleScreenRect(gViewTransform, m_visibleMin, m_visibleMax);
    m_flash.Setup(vb, kPlainShader, kFlashColor, 0.0f);
    SetupRoundSprite(m_logo, vb, "logo", 1, 0.5f, 0.0f);
    m_logo.SetSize(m_logo.GetSize()[0] * kLogoScale, m_logo.GetSize()[1] * kLogoScale);
    m_dim.Setup(vb, kPlainShader, kDimColor, kDimAlpha);

    SetupRoundText(m_scoreText, vb, "white_text_74", 12, -128, 6, 256, 64, 1.5f);
    SetupRoundText(m_creatingText, vb, "white_text_74", 36, -128, -32, 256, 64, 1.0f);
    // Overrides the position given by SetupRoundText.
    m_creatingText.SetPosition(Vector3(0.0f, -128.0f, 0.0f));
    m_creatingText.SetText(GameStrings::Instance()->Get(L"CreatingGif").GetBuffer());

    m_shareButton.Setup(vb, GetSpriteRect("share_button"), Vector3(0.0f, 0.0f, 0.0f), kShareButtonId);
    m_playButton.Setup(vb, GetSpriteRect("play_button"), Vector3(0.0f, 0.0f, 0.0f), kPlayButtonId);
    m_shareButton.SetSize(m_shareButton.GetWidth() * kShareButtonScale,
                          m_shareButton.GetHeight() * kShareButtonScale);
    m_playButton.SetSize(m_playButton.GetWidth() * kPlayButtonScale,
                         m_playButton.GetHeight() * kPlayButtonScale);

    m_state = kShareIdle;
    m_timer = 0.0f;
    m_open = false;
    m_newBest = false;
}

// Removing before adding keeps a reopened summary from being a child twice. RecordRound runs
// first, so the statistics are saved before the analytics event.
void SummaryUI::Open(UIElement* parent) {
    if (parent) {
        parent->RemoveChild(this);
        parent->AddChild(this, kUIAll);
    }
    RecordRound();
    m_open = true;

    SaveState* save = SaveState::Instance();
    RoundData round = *save->GetRoundData();
    i32 skin = save->GetUserData()->skin;
    LogEventRoundComplete(skin, round.time, round.coins, round.rampCount, round.flips, round.perfectCount,
                          round.perfectChain);
    Show();
}

// Works on copies of the round and statistics, and writes only the statistics back. The game is
// saved every time, but the score monitor and the cloud upload see only a new best.
void SummaryUI::RecordRound() {
    SaveState* save = SaveState::Instance();
    RoundData round = *save->GetRoundData();
    StatData stat = *save->GetStatData();
    m_newBest = ApplyRoundStats(round, stat);
    if (m_newBest)
        gScoreMonitor.SetScore(round.score);
    save->SetStatData(stat);
    SaveGame();
    if (m_newBest)
        UploadUserData();
}

void SummaryUI::Show() {
    ClearChildren();
    ClearRenderables();

    m_shareButton.SetPosition(Vector3(0.0f, kButtonsY, 0.0f), 0.5f, 0.5f);
    Tween shareIn;
    shareIn.SetRotation(Vector3(0.0f, 0.0f, 0.3141593f), Vector3(0.0f, 0.0f, 0.0f),
                        SpringCurve(96.0f, 1.0f, 4.0f), 3.0f, 1.5f);
    shareIn.SetScale(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), SpringCurve(160.0f, 0.0f, 10.0f),
                     1.5f, 1.5f);
    m_shareButton.SetTween(shareIn);

    // The play button sits below the share button with a 4-unit gap between their edges. For
    // example, with scaled heights of 75 and 60, playY = 56 + 67.5 + 4 = 127.5, the share button
    // ends at 93.5 and the play button starts at 97.5.
    f32 playY = kButtonsY + (m_shareButton.GetHeight() + m_playButton.GetHeight()) / 2.0f + 4.0f;
    m_playButton.SetPosition(Vector3(0.0f, playY, 0.0f), 0.5f, 0.5f);
    Tween playIn;
    playIn.SetScale(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f), ExponentialCurve(6.0f), 1.0f,
                    1.75f);
    m_playButton.SetTween(playIn);

    AddChild(&m_shareButton, kUIAll);
    AddChild(&m_playButton, kUIAll);
    m_state = kShareShown;
    m_timer = 0.0f;
    // A zero step leaves the flash's alpha unchanged; Update fits the view to the current game
    // area.
    Tick(0.0f);
    Update();
}

void SummaryUI::Draw(Renderer* /*r*/) {}

void SummaryUI::Update() {
    // A resized window: the replay's square keeps to the new game area.
    FollowGameArea(m_visibleMin, m_visibleMax);
}

// A share click only requests the share, and Tick does the work. Any clicked button returns true.
// Otherwise every event is swallowed while the summary is open.
bool SummaryUI::OnInput(const UIInputEvent* /*e*/) {
    if (m_shareButton.GetClicked() != 0) {
        m_shareButton.ResetClick();
        m_state = kShareRequested;
        return true;
    }
    if (m_playButton.GetClicked() != 0) {
        m_playButton.ResetClick();
        if (GetParent())
            GetParent()->RemoveChild(this);
        m_open = false;
        return true;
    }
    return m_open;
}

// The share runs in order: requested, then message (dim and text added, timer reset), then after
// kMessageSeconds the overlay is removed, Share runs and the state is done. Clicking share again
// from done starts another share.
void SummaryUI::Tick(f32 step) {
    m_timer += step;
    if (m_state == kShareRequested) {
        m_state = kShareMessage;
        m_timer = 0.0f;
        AddAfter(&m_dim);
        AddAfter(&m_creatingText);
    } else if (m_state == kShareMessage && m_timer > kMessageSeconds) {
        RemoveRenderable(&m_dim);
        RemoveRenderable(&m_creatingText);
        Share();
        m_state = kShareDone;
    }
    f32 alpha = m_flash.GetAlpha();
    // Alpha moves toward -0.01 rather than 0, so it crosses zero in finite time and the flash is
    // removed. For example, with alpha 1 and a step of 0.1, alpha becomes 1 - 1.01 × 0.1 = 0.899.
    alpha += (-0.01f - alpha) * step;
    if (alpha < 0.0f) {
        RemoveRenderable(&m_flash);
        alpha = 0.0f;
    }
    m_flash.SetAlpha(alpha);
}
