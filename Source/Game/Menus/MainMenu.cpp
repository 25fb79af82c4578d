// MainMenu: construction and Init, the rebuild on every entry (texts, buttons, option grid, the
// sub-screens) with the checks that follow it (skin fall-back, unlock, next reward video, sign-in).
#include "Game/Menus/MainMenu.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Menus/MenuArt.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/QelAdKit.h"
#include "Services/QelGameCenter.h"
#include "Services/Sound.h"
#include "Tessam/Platform.h"

namespace {

// The logo hangs 48 units below the top edge; the skin button sits 28 below the logo.
const f32 kLogoTopMargin = 48.0f;
const f32 kSkinButtonGap = 28.0f;
// The score columns lie 88 units either side of the centre, their dividing line 32 above it.
const f32 kScoreColumnX = 88.0f;
const f32 kScoreLineY = -32.0f;
// The hidden reset button's inset from the top-left corner.
const f32 kResetInset = 16.0f;

// The option grid: 4 slots across, 2 down, 116 units apart, its top row 281 above the bottom.
const i32 kGridColumns = 4;
const f32 kGridSpacing = 116.0f;
const f32 kGridTopFromBottom = 281.0f;
const f32 kOptionPopSeconds = 2.0f;

struct OptionSlot {
    i32 slot;
    const char* sprite;
    i32 id;
    f32 delay;  // of the scale pop-in, seconds
};

const OptionSlot kOptionSlots[] = {
    {4, "leaderboard_button", MainMenu::kButtonLeaderboard, 0.05f},
    {5, "rate_button", MainMenu::kButtonRate, 0.10f},
    {6, "thumbsup_button", MainMenu::kButtonPublisher, 0.15f},
    {7, "sound_button", MainMenu::kButtonSound, 0.20f},
};
const i32 kPlaySlot = 1;
const i32 kVideoSlot = 3;

}  // namespace

MainMenu::MainMenu()
    : m_vertexBuffer(nullptr),
      m_optionButtons(0),
      m_hasBestScore(false),
      m_adShowing(false),
      m_elapsed(0),
      m_done(1) {}

MainMenu::~MainMenu() {
    // The option buttons leave the child list before the pool destroys them.
    ClearChildren();
}

UIElement* MainMenu::ModalOrSelf() {
    UIElement* modal = GetModal();
    return modal ? modal : this;
}

Button* MainMenu::FindOptionButton(i32 id) {
    for (i32 i = 0; i < m_optionButtons.GetCount(); i++)
        if (m_optionButtons[i].GetId() == id)
            return &m_optionButtons[i];
    return nullptr;
}

void MainMenu::Init(VertexBuffer* vb) {
    // A visit starts with nothing open over the menu, whatever the last one left behind.
    SetModal(this);
    m_popup.Clear();

    UserData user = *SaveState::Instance()->GetUserData();
    user.menuShown = 1;
    SaveState::Instance()->SetUserData(user);

    ClearChildren();
    m_vertexBuffer = vb;
    GetVisibleScreenRect(gViewTransform, m_screenMin, m_screenMax);
    m_home = Vector3(0, m_screenMin.y + kLogoTopMargin, 0);

    m_background.Setup();
    AddBefore(&m_background);

    SetupSprite(m_logo, vb, "logo", 0.5f, 0.5f);
    m_logo.SetAlpha(0);

    BuildTexts();
    m_hasBestScore = SaveState::Instance()->GetStatData()->bestScore > 0;
    BuildButtons();
    BuildOptionGrid();

    m_skinMenu.Init(vb);
    m_highScores.Init(vb);
    m_popup.Setup(vb);
    m_newSkinPopup.Init(vb);
    m_rewardVideo.Init(vb, kRewardCash);

    m_elapsed = 0;
    m_adShowing = false;
    m_done = 0;

    EnterChecks();
}

void MainMenu::BuildTexts() {
    VertexBuffer* vb = m_vertexBuffer;
    const StatData stat = *SaveState::Instance()->GetStatData();

    // Two columns either side of the centre line: a header above its line, the score below.
    // They start transparent and fade in half a second after every entry.
    auto column = [vb](TextBox& header, TextBox& score, const wchar_t* key, i32 value, f32 x) {
        const Vector3 at(x, kScoreLineY, 0);
        SetupText(header, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_BOTTOM, -256, -64, 512, 64);
        header.SetText(GameStrings::Instance()->Get(key).GetBuffer());
        header.SetPosition(at);
        SetupText(score, vb, "white_text_74", TEXTALIGN_CENTER | TEXTALIGN_TOP, -256, 4, 512, 80);
        CString<wchar_t> number;
        FormatGroupedNumber(value, number, L",");
        score.SetText(number.GetBuffer());
        score.SetPosition(at);
        header.SetAlpha(0);
        score.SetAlpha(0);
    };
    column(m_lastScoreHeader, m_lastScoreText, L"LastScoreHeader", stat.lastScore, -kScoreColumnX);
    column(m_bestScoreHeader, m_bestScoreText, L"BestScoreHeader", stat.bestScore, kScoreColumnX);

    SetupText(m_cashText, vb, "white_text_74", TEXTALIGN_LEFT | TEXTALIGN_MIDDLE, 0, -38, 256, 64);
    m_cashText.SetScale(0.7f);

    // Built as a label for the skin button, but the button's picture says enough: not drawn.
    SetupText(m_chooseSkinLabel, vb, "white_text_38", TEXTALIGN_CENTER | TEXTALIGN_MIDDLE, -256, -32, 512,
              64);
    m_chooseSkinLabel.SetText(GameStrings::Instance()->Get(L"ChooseSkinMenu").GetBuffer());

    SetupSprite(m_cashIcon, vb, "cash", 1, 0.5f);
}

void MainMenu::BuildButtons() {
    VertexBuffer* vb = m_vertexBuffer;
    m_playButton.Setup(vb, GetSpriteRect("play_button"), Vector3(0, 0, 0), kButtonMember);
    m_playButton.SetTween(PopInTween());
    AddChild(&m_playButton, kUIAll);

    // The hidden progress reset: built, but never in the child list, so no touch reaches it.
    m_resetButton.Setup(vb, GetSpriteRect("trophy_button"), Vector3(0, 0, 0), kButtonMember);
    m_resetButton.SetPosition(Vector3(m_screenMin.x + kResetInset, m_screenMin.y + kResetInset, 0), 0, 0);
    m_resetButton.SetAlpha(0);

    SpriteAnimation location = GetSpriteRect("location0");
    m_skinButton.Setup(vb, TwoFrameAnimation(location), Vector3(0, 0, 0), kButtonMember);
    m_skinOffset = Vector3(0, m_logo.GetAnimation().height + kSkinButtonGap + location.height * 0.5f, 0);
    m_skinButton.SetPosition(m_home + m_skinOffset, 0.5f, 0.5f);
    m_skinButton.SetAlpha(0);
    if (SaveState::Instance()->GetUserData()->cash > 0) {
        m_skinButton.SetAlpha(1);
        // Ticked, updated and routed; the menu draws it itself.
        AddChild(&m_skinButton, kUITick | kUIUpdate | kUIInput);
    }

    SetupSprite(m_selectCircle, vb, "selecting_circle", 0.5f, 0.5f);
    m_selectCircle.SetAlpha(0);
    m_selectCircle.SetPosition(m_home + m_skinOffset);
    SetupSprite(m_newTag, vb, "tag_new", 0.5f, 0.5f);
    m_newTag.SetAlpha(0);

    Parametric wobble;
    wobble.MakeSpring(64, 0, 3, kSpringStep);
    Path turn;
    turn.AddPoint(0, 0, 0);
    turn.AddPoint(0, 0, -0.31415927f);
    turn.AddPoint(0, 0, 0);
    m_newTagWobble.Reset();
    m_newTagWobble.SetRotationPath(turn, wobble, 2.0f, 0);
    m_logoBeat = BeatTween(1.06f);
}

void MainMenu::BuildOptionGrid() {
    VertexBuffer* vb = m_vertexBuffer;
    auto slotCentre = [this](i32 slot) {
        return Vector3(((slot % kGridColumns) - 1.5f) * kGridSpacing,
                       m_screenMax.y - kGridTopFromBottom + (slot / kGridColumns) * kGridSpacing, 0);
    };
    Parametric pop;
    pop.MakeSpring(200, 1, 10, kSpringStep);
    Tween optionTween;
    optionTween.SetScale(Vector3(0, 0, 1), Vector3(1, 1, 1), pop, kOptionPopSeconds, 0);

    m_optionButtons.Clear();
    m_playButton.SetPosition(slotCentre(kPlaySlot), 0.18f, 0.5f);
    m_videoPanel.Init(vb, optionTween, slotCentre(kVideoSlot), 0.5f, 0.5f);

    const UserData user = *SaveState::Instance()->GetUserData();
    const bool options = SaveState::Instance()->GetStatData()->bestRampCount > 0;
    for (const OptionSlot& o : kOptionSlots) {
        Button& button = m_optionButtons.AddDefault();
        SpriteAnimation picture = GetSpriteRect(o.sprite);
        if (o.id == kButtonSound)
            picture = TwoFrameAnimation(picture);
        button.Setup(vb, picture, Vector3(0, 0, 0), o.id);
        button.SetPosition(slotCentre(o.slot), 0.5f, 0.5f);
        if (o.id == kButtonSound) {
            i32 frame = user.soundOnA == 0 ? 1 : 0;
            button.SetNormalFrame(frame);
            button.SetPressedFrame(frame);
        }
        optionTween.SetScaleTimes(kOptionPopSeconds, o.delay);
        button.SetTween(optionTween);
        if (options)
            AddChild(&button, kUIAll);
    }
    if (options)
        m_videoPanel.Open(this);
}

void MainMenu::EnterChecks() {
    GameData* data = GameData::Instance();
    const i32 affordable = data->FindAffordableSkin();
    UserData user = *SaveState::Instance()->GetUserData();
    const i32 last = data->GetSkinCount() - 1;
    if (user.skin != last && affordable < user.skin) {
        // Cash was lost (a reset or a cloud merge): back to the best skin the player can have.
        user.skin = affordable;
        SaveState::Instance()->SetUserData(user);
        SaveGame();
        LoadSkinTextures();
    }
    CheckUnlock(affordable);

    const CString<wchar_t> placement(kRewardPlacement);
    if (!QelAdKit::Instance()->IsAdReady(placement))
        QelAdKit::Instance()->FetchAd(kAdTypeIncentivized, placement);

    QelGameCenter::Instance()->AuthenticateLocalPlayer();
    Sound::PostEvent(kSoundMenuEntry, 0);
}

void MainMenu::CheckUnlock(i32 affordable) {
    const UserData user = *SaveState::Instance()->GetUserData();
    const bool wearsLast = user.skin == GameData::Instance()->GetSkinCount() - 1;
    if (affordable > user.skinSeen && (affordable > user.skin || wearsLast))
        ShowNewSkin();
}

u32 MainMenu::CountRunTime() {
    const u32 now = Time_GetSeconds();
    UserData user = *SaveState::Instance()->GetUserData();
    if (now > user.activeSince) {
        user.runTime += now - user.activeSince;
        user.activeSince = now;
    }
    SaveState::Instance()->SetUserData(user);
    SaveGame();
    return now;
}

void MainMenu::ShowNewSkin() {
    const i32 affordable = GameData::Instance()->FindAffordableSkin();
    const u32 now = CountRunTime();
    const UserData user = *SaveState::Instance()->GetUserData();
    const StatData stat = *SaveState::Instance()->GetStatData();
    LogEventUnlock(affordable, user.runTime, user.installTime, now, stat.roundsPlayed, user.roundCash,
                   user.videoCash);
    m_newSkinPopup.Open(ModalOrSelf());
}
