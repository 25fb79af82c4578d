// GameUI: building the screen, starting a round, the fixed tick, the once-a-frame state work
// (start, the end-of-round bookkeeping, the summary), the crowd's reactions and the input.
#include "Game/Round/GameUI.h"

#include "Game/Round/RoundArt.h"
#include "Game/Round/RoundRules.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Services/Sound.h"

#include <algorithm>
#include <cmath>

namespace {

// In slow motion each step is scaled down; a 0.016 s step advances the round by 0.0048 s.
constexpr f32 kSlowMotionRate = 0.3f;
// The shown score moves at max(15, gap) points a second. With score 100, shown 40 and a 0.02 s
// step it gains 1.2; with a gap of 5 it gains 0.3, and the clamp stops it at the score.
constexpr f32 kMinScoreCountRate = 15.0f;  // points a second
constexpr f32 kStreakPulsePeriod = 0.932f;
// Alpha added or removed per tick: from 0 the tint reaches 0.35 after 16 ticks, and it fades from
// 0.35 back to 0 in 16 more.
constexpr f32 kFlashStep = 0.021875f;  // alpha a tick
constexpr f32 kFlashMaxAlpha = 0.35f;
constexpr u32 kFlashColor = 0x00FF12;
// Update compares the score with == while slow motion is off, so slow motion starts in a frame
// where the score equals this value.
constexpr i32 kSlowMotionScore = 420;
// EndRound sets the replay clock to minus this, so it reaches 0 after 1.5 s of unpaused time.
constexpr f32 kReplayDelay = 1.5f;
// A streak of at least this many starts the fever title, as long as the skater's move is 8 or
// below.
constexpr i32 kFeverChain = 5;
// Hold times for the bubbles: pass lines stay 2.25 s, the lines said at a fall 6 s.
constexpr f32 kBubbleHold = 2.25f;
constexpr f32 kFallBubbleHold = 6.0f;
// Radians, since it goes through cos and sin; its sign is chosen by the side of x = 0 the skater
// is on.
constexpr f32 kTrickTilt = 0.2199115f;
// The fallen-skater moves: 9 fallen, 10 knocked down.
constexpr i32 kMoveRoundOver = 9;
// Passed to ShuffleIndices when the fall lines are ordered.
constexpr i32 kShuffleRounds = 7;
// Beyond any screen coordinate: an open end of a speaker's x range.
constexpr f32 kNoLimit = 1.0e30f;

// The order must follow kExclaimPass through kExclaimBummer, because m_exclaims is indexed by
// those values.
const wchar_t* const kExclaimKeys[GameUI::kExclaimLists] = {L"Exclaim", L"Exclaim_Flip_2", L"Exclaim_Flip_3",
                                                            L"Exclaim_Flip_4", L"Exclaim_Bummer"};
// Indexed by trick number, like m_skater.tricks; the back list differs only in the spin, quick and
// plant keys.
const wchar_t* const kFrontTrickKeys[kTrickCount] = {L"Trick_FrontSpin", L"Trick_FrontQuick",
                                                     L"Trick_FrontPlant", L"Trick_Fakie", L"Trick_Grind"};
const wchar_t* const kBackTrickKeys[kTrickCount] = {L"Trick_BackSpin", L"Trick_BackQuick", L"Trick_BackPlant",
                                                    L"Trick_Fakie", L"Trick_Grind"};

// Splits a crowd text at "|", trims each piece and keeps the non-empty ones.
void SplitLines(const CString<wchar_t>& text, ArrayFixed<CString<wchar_t>>& out) {
    out.Clear();
    const wchar_t* s = text.GetBuffer();
    i32 n = text.GetLength();
    i32 start = 0;
    // The loop runs to i == n, so the text after the last "|" is also a piece; "a | |b" gives "a"
    // and "b", and the blank middle piece is dropped.
    for (i32 i = 0; i <= n; ++i) {
        if (i < n && s[i] != L'|')
            continue;
        CString<wchar_t> piece(s + start, i - start);
        piece.TrimLeft();
        piece.TrimRight();
        if (piece.GetLength() > 0)
            out.Add(piece);
        // The next piece starts after the separator.
        start = i + 1;
    }
}

void PostSound(u32 eventId) {
    Sound::PostEvent(eventId, 0);
}

}  // namespace

GameUI::GameUI()
    : m_vertexBuffer(nullptr),
      m_state(kStateDone),
      m_roundTime(0.0f),
      m_shownScore(0.0f),
      m_subState(0),
      m_timer(0.0f),
      m_lastRampCount(0),
      m_feverCount(0),
      m_replayIndex(0),
      m_replaySeekTime(0.0f),
      m_replayClock(0.0f) {}

GameUI::~GameUI() {
    RemoveChild(&m_summary);
    RemoveChild(&m_backButton);
}

void GameUI::Init(VertexBuffer* vb) {
    ClearRenderables();
    m_vertexBuffer = vb;
    m_state = kStateDone;
    m_roundTime = 0.0f;
    m_timer = 0.0f;
    m_replayClock = 0.0f;
    // Both rectangles are taken from the current view here; FitGameArea keeps them current
    // afterwards.
    GetVisibleScreenRect(gViewTransform, m_visibleMin, m_visibleMax);
    GetWindowRect(CameraView(gViewTransform), m_windowMin, m_windowMax);
    m_effects.RemoveAll();

    m_background.Setup(nullptr);
    InitSprites();
    m_summary.Init(vb, this);

    m_backButton.Setup(vb, GetSpriteRect("back_button"), Vector3(0.0f, 0.0f, 0.0f), kBackButtonId);
    PlaceBackButton();
    // The back button slides in from 320 units away on y and grows from half size to full with a
    // spring.
    Tween entrance;
    entrance.SetPosition(Vector3(0.0f, 320.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), ExponentialCurve(8.0f),
                         0.25f, 0.2f);
    entrance.SetScale(Vector3(0.5f, 0.5f, 0.5f), Vector3(1.0f, 1.0f, 1.0f), SpringCurve(200.0f, 1.0f, 10.0f),
                      2.0f, 0.2f);
    m_backButton.SetTween(entrance);

    InitTexts();

    m_skater.Init(vb);
    m_effects.Add(&m_skater);
    // Two crowd halves of three people each; speakers are always taken from half 1, and ramp
    // passes add people to both.
    for (i32 i = 0; i < 2; ++i) {
        m_crowd[i].Init(vb, i);
        m_crowd[i].AddPeople(3);
        m_effects.Add(&m_crowd[i]);
    }
    m_fever.Init(vb);
    m_overlay.Init(vb);
    m_effects.Add(&m_fever);
    m_effects.Add(&m_overlay);
    m_bubbles.Clear();
    // A fixed pool of eight bubbles; Say gives up when all of them are busy.
    m_bubbles.Spawn(kBubbleCount);
    for (i32 i = 0; i < kBubbleCount; ++i)
        m_bubbles[i].Init(vb);
    m_effects.Add(&m_bubbles);

    LoadTexts();
    // Init ends by starting the round, so a built screen is already in the starting state.
    Reset();
}

void GameUI::InitSprites() {
    VertexBuffer* vb = m_vertexBuffer;
    SetupRoundSprite(m_replayFrame, vb, "gif_frame", 1, 0.5f, 0.5f);
    // Hidden (preset 0) until slow motion tints the screen.
    m_flash.Setup(vb, 0, 0xFFFFFFFF, 0.0f);
    SetupRoundSprite(m_cashIcon, vb, "cash", 1, 1.0f, 0.5f);
    // The cash icon is drawn at 80% of its sprite size.
    m_cashIcon.SetSize(m_cashIcon.GetSize()[0] * 0.8f, m_cashIcon.GetSize()[1] * 0.8f);
}

void GameUI::InitTexts() {
    VertexBuffer* vb = m_vertexBuffer;
    SetupRoundText(m_titleText, vb, "white_text_38", 36, -128, -48, 256, 64, 1.0f);
    SetupRoundText(m_scoreText, vb, "white_text_74", 36, -128, -32, 256, 64, 1.0f);
    // PlaceHud positions the title and score, so it runs after both are set up.
    PlaceHud();
    SetupRoundText(m_streakText, vb, "white_text_74", 36, -128, -32, 256, 64, 1.0f);
    m_streakText.SetPosition(Vector3(0.0f, 0.0f, 0.0f));
    m_streakPulse.Reset();
    m_streakPulse.SetScale(Vector3(1.15f, 1.15f, 1.0f), Vector3(1.0f, 1.0f, 1.0f),
                           SpringCurve(32.0f, 0.0f, 3.0f), 0.75f, 0.0f);
    SetupRoundText(m_trickNameText, vb, "white_text_38", 164, -512, -32, 1024, 64, 1.0f);
    m_trickNameText.SetShader(19);
    m_trickNameText.SetTextColor(0xFFFFF335);
    SetupRoundText(m_trickPointsText, vb, "white_text_38", 36, -128, -32, 256, 64, 1.0f);
    m_trickPopup.Reset();
    // The clock starts at 10 s, far past the 0.75 s curves (0.15 s delay) that ShowTrickPopups
    // sets; each trick restarts it at 0.
    m_trickPopup.SetClock(10.0f);
    SetupRoundText(m_cashText, vb, "white_text_38", 33, 0, -36, 256, 64, 1.25f);
}

void GameUI::LoadTexts() {
    GameStrings* strings = GameStrings::Instance();
    for (i32 k = 0; k < kExclaimLists; ++k)
        SplitLines(strings->Get(kExclaimKeys[k]), m_exclaims[k]);
    m_frontTricks.Clear();
    m_backTricks.Clear();
    for (i32 k = 0; k < kTrickCount; ++k) {
        // The keys are stored, not their texts; ShowTrickPopups looks each up after setting
        // SpinCount.
        m_frontTricks.Add(CString<wchar_t>(kFrontTrickKeys[k]));
        m_backTricks.Add(CString<wchar_t>(kBackTrickKeys[k]));
    }
}

void GameUI::Reset() {
    // The shared slow-motion flag is cleared: 0 off, 1 slowed, 2 ending after a fall.
    SlowMotionState = 0;
    m_state = kStateStarting;
    m_roundTime = 0.0f;
    m_shownScore = 0.0f;
    m_subState = 0;
    m_timer = 0.0f;
    m_lastRampCount = 0;
    m_feverCount = 0;
    m_replayIndex = 0;
    m_replaySeekTime = 0.0f;
    m_replayClock = 0.0f;
    // Summary and back button leave the tree; the back button returns in the first starting step.
    RemoveChild(&m_summary);
    RemoveChild(&m_backButton);
    SetGamePaused(false);
    // One Update right away, so the starting state is acted on without waiting a frame.
    Update();
}

bool GameUI::HasModalChild() {
    return GetModal() != nullptr;
}

i32 GameUI::CrowdSize() const {
    return m_crowd[0].GetPeopleCount() + m_crowd[1].GetPeopleCount();
}

// The title and the score hang from the window's top edge (the cash follows the score), the
// back button stands in its bottom-left corner: in the game's own window that is the game area's.
void GameUI::PlaceHud() {
    // Title 48 units below the window's top, score 52 below the title.
    m_titleText.SetPosition(Vector3(0.0f, m_windowMin.y + 48.0f, 0.0f));
    m_scoreText.SetPosition(Vector3(0.0f, m_windowMin.y + 48.0f + 52.0f, 0.0f));
}

void GameUI::PlaceBackButton() {
    // The anchor (0, 1) puts the button's bottom-left corner 8 units inside the window's corner.
    m_backButton.SetPosition(Vector3(m_windowMin.x + 8.0f, m_windowMax.y - 8.0f, 0.0f), 0.0f, 1.0f);
}

void GameUI::FitGameArea() {
    // The area call runs first into a local, so both Follow calls always run; inside the || the
    // second would be skipped once the first is true.
    const bool area = FollowGameArea(m_visibleMin, m_visibleMax);
    if (FollowWindow(m_windowMin, m_windowMax) || area)
        PlaceHud();
    if (area)
        m_crowd[0].FitGameArea();
}

// --- The fixed tick ---

void GameUI::Tick(f32 step) {
    f32 d = SlowMotionState == 1 ? step * kSlowMotionRate : step;
    ShakeClock += d;
    m_background.Update(d);
    // The shake clock and the backdrop have already advanced; pausing stops only the timers and
    // effects below.
    if (IsGamePaused())
        d = 0.0f;
    m_timer += d;
    m_replayClock += d;

    f32 score = static_cast<f32>(SaveState::Instance()->GetRoundData()->score);
    m_shownScore += d * std::max(kMinScoreCountRate, score - m_shownScore);
    m_shownScore = std::clamp(m_shownScore, 0.0f, std::max(0.0f, score));

    ShowTrickPopups();

    // Round time counts only while playing with no modal. EndRound leaves the playing state, so it
    // runs once, when the move reaches 9.
    if (m_state == kStatePlaying && !HasModalChild()) {
        m_roundTime += d;
        if (m_skater.move >= kMoveRoundOver)
            EndRound();
    }

    m_streakPulse.Advance(d);
    // The streak pulse repeats every 0.932 s.
    if (m_streakPulse.GetClock() > kStreakPulsePeriod)
        m_streakPulse.SetClock(0.0f);
    m_trickPopup.Advance(d);

    UpdateFlash();
    for (i32 i = 0; i < m_effects.GetCount(); ++i)
        m_effects[i]->Update(d);
}

void GameUI::ShowTrickPopups() {
    for (i32 k = 0; k < kTrickCount; ++k) {
        i32 points = m_skater.tricks[k].points;
        // Points are taken and zeroed, so each trick pops once; the landing trick pops only in
        // switch stance.
        m_skater.tricks[k].points = 0;
        if (points <= 0 || (k == kTrickLanding && !m_skater.switchStance))
            continue;
        // SpinCount is set before the name is looked up; 2 turns gives "720".
        m_text.Format(L"%d", m_skater.turnsReached * 360);
        GameStrings::Instance()->Set(L"SpinCount", m_text.GetBuffer());
        const CString<wchar_t>& key = m_skater.switchStance ? m_backTricks[k] : m_frontTricks[k];
        m_trickNameText.SetText(GameStrings::Instance()->Get(key.GetBuffer()).GetBuffer());
        const Vector3& p = m_skater.pos;
        // The pop-up goes above a skater low on screen and below one high up, and is shifted
        // towards the centre in x.
        f32 dy = p.y < 0.0f ? 80.0f : -96.0f;
        f32 dx = p.x < 0.0f ? 32.0f : -32.0f;
        // The switch trick sits 48 units higher and centred on the skater's x.
        if (k == kTrickSwitch) {
            dy -= 48.0f;
            dx = 0.0f;
        }
        m_text.Format(L"+%d", points);
        m_trickPointsText.SetText(m_text.GetBuffer());
        f32 tilt = p.x < 0.0f ? kTrickTilt : -kTrickTilt;
        m_trickNameText.SetPosition(PlaceTrickPopup(Vector3(p.x + dx, p.y + dy, p.z), tilt));
        m_trickPopup.Reset();
        m_trickPopup.SetScale(Vector3(kPopupBounce, kPopupBounce, 1.0f), Vector3(1.0f, 1.0f, 1.0f),
                              SpringCurve(32.0f, 0.0f, 3.0f), 0.75f, 0.0f);
        m_trickPopup.SetRotation(Vector3(0.0f, 0.0f, tilt), Vector3(0.0f, 0.0f, 0.0f), ExponentialCurve(1.0f),
                                 0.75f, 0.15f);
        // Clock 0 restarts the bounce and untilt curves for this trick.
        m_trickPopup.SetClock(0.0f);
    }
}

// The pop-up's name at `at`, moved as little as needed to keep the name (at its largest and most
// tilted) and the points under it inside the game area; centred in it when it cannot fit.
Vector3 GameUI::PlaceTrickPopup(const Vector3& at, f32 tilt) const {
    // Worked case: tilt 0, name 200 by 40 gives largest 0.8625, half-width 86.25 and 17.25 above.
    // The space below is at least 0.5 h + 10 plus the points' height, so the points fit under the
    // name.
    const f32 largest = kPopupScale * kPopupBounce;
    const f32 c = std::cos(tilt), s = std::fabs(std::sin(tilt));
    const f32 w = static_cast<f32>(m_trickNameText.GetTextWidth());
    const f32 h = static_cast<f32>(m_trickNameText.GetTextHeight());
    const f32 pointsWidth = static_cast<f32>(m_trickPointsText.GetTextWidth()) * largest;
    const f32 pointsHeight = static_cast<f32>(m_trickPointsText.GetTextHeight()) * largest;
    const f32 halfWidth = std::max(0.5f * largest * (w * c + h * s), 0.5f * pointsWidth);
    const f32 above = 0.5f * largest * (w * s + h * c);
    const f32 below = std::max(above, 0.5f * h + 10.0f + pointsHeight);
    // When the bounds cross (the pop-up is larger than the area), their midpoint is used instead
    // of clamping.
    auto inside = [](f32 v, f32 lo, f32 hi) { return lo > hi ? (lo + hi) * 0.5f : std::clamp(v, lo, hi); };
    return Vector3(inside(at.x, m_visibleMin.x + halfWidth, m_visibleMax.x - halfWidth),
                   inside(at.y, m_visibleMin.y + above, m_visibleMax.y - below), at.z);
}

void GameUI::UpdateFlash() {
    if (SlowMotionState == 2) {
        f32 a = m_flash.GetAlpha() - kFlashStep;
        // Once faded out, the flash is hidden again with preset 0 rather than drawn at zero alpha.
        if (a <= 0.0f)
            m_flash.SetShader(0);
        else
            m_flash.SetAlpha(a);
    } else if (SlowMotionState == 1) {
        f32 a = std::min(std::max(m_flash.GetAlpha(), 0.0f) + kFlashStep, kFlashMaxAlpha);
        m_flash.SetAlpha(a);
        m_flash.SetShader(10);
    }
}

void GameUI::EndRound() {
    m_state = kStateEnding;
    m_subState = 0;
    m_timer = 0.0f;
    m_replayClock = -kReplayDelay;

    const ArrayFixed<CString<wchar_t>>& lines = m_exclaims[kExclaimBummer];
    Array<i32> order;
    // Fall lines are shuffled so the two speakers say different lines.
    ShuffleIndices(order, lines.GetCount(), kShuffleRounds, gGameRNG);
    f32 speakerX = -140.0f;
    const Vector3 offsets[2] = {Vector3(12.0f, -90.0f, 0.0f), Vector3(-20.0f, -28.0f, 0.0f)};
    for (i32 j = 0; j < 2 && j < lines.GetCount(); ++j) {
        // The first speaker is sought in (-210, -70). The window moves 200 to the right only after
        // a speaker is found, so a miss retries the same window; the second line is mirrored and
        // 0.15 s later.
        i32 person = FindSpeaker(speakerX - 70.0f, speakerX + 70.0f);
        if (person < 0)
            continue;
        speakerX += 200.0f;
        Say(lines[order[j]].GetBuffer(), person, offsets[j], j > 0, kFallBubbleHold,
            0.15f * static_cast<f32>(j));
    }
    // The cheer sound depends on the crowd's size.
    PostSound(FallCheerEvent(CrowdSize()));
}

i32 GameUI::FindSpeaker(f32 minX, f32 maxX) {
    Crowd& crowd = m_crowd[1];
    i32 count = crowd.GetPeopleCount();
    if (count < 1)
        return -1;
    // A random start spreads the lines over the crowd; the walk wraps with %, so every person is
    // checked once.
    i32 start = static_cast<i32>(gGameRNG.Range(0, static_cast<u32>(count - 1)));
    for (i32 i = 0; i < count; ++i) {
        i32 person = (start + i) % count;
        f32 x = crowd.GetPersonPosition(person).x;
        if (x > minX && x < maxX)
            return person;
    }
    return -1;
}

bool GameUI::Say(const wchar_t* line, i32 person, const Vector3& offset, bool mirrored, f32 hold, f32 delay) {
    Speech* bubble = m_bubbles.FindIdle();
    if (!bubble)
        return false;
    Vector3 p = m_crowd[1].GetPersonPosition(person);
    // The same flag mirrors the bubble on both of Say's flip arguments.
    i32 flip = mirrored ? 1 : 0;
    bubble->Say(line, Vector3(p.x + offset.x, p.y + offset.y, p.z + offset.z), flip, flip, hold, delay);
    return true;
}

// --- Once a frame ---

void GameUI::Update() {
    FitGameArea();
    PlaceBackButton();
    UpdateState();
    SetGamePaused(false);
    UpdateFever();
    // A ramp pass is handled when the saved count grew; OnRampPass records the new count, so a
    // jump of two passes is handled as one.
    if (SaveState::Instance()->GetRoundData()->rampCount > m_lastRampCount)
        OnRampPass();

    // Slow motion goes 0 to 1 when the score equals the trigger, then 1 to 2 at the fall; the tint
    // starts clear in the trigger colour.
    if (SlowMotionState == 0 && SaveState::Instance()->GetRoundData()->score == kSlowMotionScore) {
        SlowMotionState = 1;
        m_flash.SetAlpha(0.0f);
        m_flash.SetColor(kFlashColor);
    }
    if (SlowMotionState == 1 && m_skater.move >= kMoveRoundOver)
        SlowMotionState = 2;

    // PostUpdate runs for every effect after the state, fever and ramp work of this frame.
    for (i32 i = 0; i < m_effects.GetCount(); ++i)
        m_effects[i]->PostUpdate();
    m_background.PostUpdate();
}

void GameUI::UpdateState() {
    switch (m_state) {
        case kStateStarting:
            if (m_subState == 0) {
                // The round data is reset and the back button added only when no modal is open.
                if (HasModalChild())
                    break;
                SaveState::Instance()->SetRoundData(RoundData::Defaults());
                AddChild(&m_backButton, kUIAll);
                m_subState = 1;
                m_timer = 0.0f;
            } else if (m_timer > 0.0f) {
                m_state = kStatePlaying;
                m_subState = 0;
                m_timer = 0.0f;
                PostSound(kSoundRoundStart);
                PostSound(kSoundRoundSting);
            }
            break;
        case kStateEnding:
            UpdateEnding();
            break;
        case kStateSummary:
            // The summary waits two unpaused ticks, opens, and the screen is done when it closes.
            if (m_subState == 0) {
                if (m_timer > 0.0f)
                    m_subState = 1;
            } else if (m_subState == 1) {
                if (m_timer > 0.0f) {
                    m_summary.Open(this);
                    m_subState = 2;
                }
            } else if (!m_summary.IsOpen()) {
                m_state = kStateDone;
            }
            break;
        default:
            break;
    }
}

void GameUI::UpdateEnding() {
    SaveState* save = SaveState::Instance();
    switch (m_subState) {
        case 0:
            // One tick after the fall, the back button shrinks away over 1 s.
            if (m_timer > 0.0f) {
                m_subState = 1;
                m_timer = 0.0f;
                Tween shrink;
                shrink.SetScale(Vector3(1.0f, 1.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f), ExponentialCurve(4.0f),
                                1.0f, 0.0f);
                m_backButton.SetTween(shrink);
                PostSound(kSoundBack);
            }
            break;
        case 1:
            if (!HasModalChild()) {
                // Session and total round counts rise once, when no modal is open, and are saved
                // at once.
                UserData user = *save->GetUserData();
                user.sessionRounds += 1;
                user.roundCount += 1;
                save->SetUserData(user);
                m_subState = 2;
                m_timer = 0.0f;
                SaveGame();
            }
            break;
        case 2:
        // Sub-states 2 and 3 each wait one unpaused tick before going on.
        case 3:
            if (m_timer > 0.0f) {
                m_subState += 1;
                m_timer = 0.0f;
            }
            break;
        case 4:
            // WriteResults leaves the ending state, so the results are written once.
            if (m_timer > 0.0f && !HasModalChild())
                WriteResults();
            break;
        default:
            break;
    }
}

void GameUI::WriteResults() {
    SaveState* save = SaveState::Instance();
    RoundResults results;
    results.roundTime = m_roundTime;
    results.feverCount = m_feverCount;
    for (i32 k = 0; k < kTrickCount; ++k)
        results.trickCounts[k] = m_skater.tricks[k].count;
    RoundData round = *save->GetRoundData();
    StatData stat = *save->GetStatData();
    UserData user = *save->GetUserData();
    // The results are applied to copies of the three records, which are then written back and
    // saved together.
    ApplyRoundResults(results, user, stat, round);
    save->SetRoundData(round);
    save->SetStatData(stat);
    save->SetUserData(user);
    SaveGame();
    m_state = kStateSummary;
    m_subState = 0;
    m_timer = 0.0f;
}

void GameUI::UpdateFever() {
    i32 chain = m_skater.streak;
    if (chain < kFeverChain || m_skater.move > 8) {
        m_fever.Stop();
        m_overlay.Stop();
    } else if (!m_fever.IsActive()) {
        Vector3 at;
        m_streakText.GetPosition(at);
        at.y -= 64.0f;
        m_fever.Start(at, 0.0f);
        m_overlay.Start(at, 0.0f);
        // Counted only when a stopped fever starts, so one long streak counts once.
        m_feverCount += 1;
    }
    // Overlay strength 0.25 per chain step above 4: 5 gives 0.25, 8 or more gives 1, and 4 or less
    // gives 0.
    m_overlay.SetIntensity(static_cast<f32>(std::max(0, std::min(chain, 8) - 4)) * 0.25f);
}

void GameUI::OnRampPass() {
    RoundData round = *SaveState::Instance()->GetRoundData();
    m_lastRampCount = round.rampCount;
    PostSound(PassCheerEvent(CrowdSize()));

    i32 n = CrowdGrowth(LandingQuality, round.perfectChain);
    // Cleared after use, so one landing's quality grows the crowd only once.
    LandingQuality = 0;
    // A random share k goes to the front half and the rest, n - k, to the back; a half gets people
    // only when its share is at least 1.
    i32 k = static_cast<i32>(gGameRNG.Range(1, static_cast<u32>(n - 1)));
    if (k >= 1)
        m_crowd[0].AddPeople(k);
    if (n - k >= 1)
        m_crowd[1].AddPeople(n - k);

    i32 list = ChooseExclaimList(m_skater.turnsReached, round, gGameRNG);
    const ArrayFixed<CString<wchar_t>>& first = m_exclaims[list];
    i32 i = -1;
    if (first.GetCount() > 0) {
        i = static_cast<i32>(gGameRNG.Range(0, static_cast<u32>(first.GetCount() - 1)));
        // The chosen list speaks from the left (x below -88) and an ordinary pass line from the
        // right (x above 48), 0.2 s later and mirrored.
        i32 person = FindSpeaker(-kNoLimit, -88.0f);
        if (person >= 0)
            Say(first[i].GetBuffer(), person, Vector3(12.0f, -90.0f, 0.0f), false, kBubbleHold, 0.0f);
    }
    const ArrayFixed<CString<wchar_t>>& ordinary = m_exclaims[kExclaimPass];
    if (ordinary.GetCount() > 0) {
        i32 count = ordinary.GetCount();
        i32 i2 = static_cast<i32>(gGameRNG.Range(0, static_cast<u32>(count - 1)));
        // When both lines come from the pass list, a repeat is avoided: with 3 lines and both
        // picks 2, the second becomes 0.
        if (list == kExclaimPass && i2 == i)
            i2 = (i + 1) % count;
        i32 person = FindSpeaker(48.0f, kNoLimit);
        if (person >= 0)
            Say(ordinary[i2].GetBuffer(), person, Vector3(-20.0f, -28.0f, 0.0f), true, kBubbleHold, 0.2f);
    }
}

// --- Input ---

bool GameUI::OnInput(const UIInputEvent* e) {
    // While the back button is held, input goes to it alone.
    if (m_backButton.IsPressed())
        return true;
    if (m_backButton.GetClicked() != 0) {
        m_backButton.ResetClick();
        // Only a round that is starting or running can be quit; once the skater has fallen the
        // results are being written and the summary follows, so a late click changes nothing.
        if (m_state != kStateStarting && m_state != kStatePlaying)
            return true;
        // Quitting resets the round data and goes straight to done, without the ending or the
        // summary.
        SaveState::Instance()->SetRoundData(RoundData::Defaults());
        PostSound(kSoundBack);
        m_state = kStateDone;
        return true;
    }
    if (!IsGamePaused() && m_state == kStatePlaying) {
        // Each new press moves the skater to the next move.
        if (e->type == kInputPressed)
            m_skater.NextMove();
        // The first touch is down from its press through its moves until it is released.
        if (e->type == kInputPressed || e->type == kInputMoved)
            m_skater.held = 1;
        else if (e->type == kInputReleased || e->type == kInputCancelled)
            m_skater.held = 0;
    }
    return false;
}
