// MainMenu: the fixed tick (logo beat, new-tag wobble, score fade-in), the once-a-frame update
// (reward videos, full-screen adverts, the first social login, the skin button and its marks)
// and the drawing.
#include "Game/Menus/MainMenu.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/QelAdKit.h"
#include "Services/Sound.h"

#include <algorithm>

namespace {

// Posted once, when an advert starts showing; when it ends, FollowAdvertShowing posts the
// menu-entry sound instead.
const u32 kSoundAdShowing = 0x02C843D5;
// The logo beats every 0.932 s; the new tag wobbles 2 s and rests 1 s.
const f32 kLogoBeatSeconds = 0.932f;
const f32 kNewTagCycleSeconds = 3.0f;
// The scores wait half a second, then fade in over 0.3 s.
const f32 kScoreFadeDelay = 0.5f;
// After the delay, each tick adds step / 0.3 to the alpha. With a step of 0.1 s that is a third
// per tick, so the scores are fully shown three ticks later.
const f32 kScoreFadeSeconds = 0.3f;
// Social login state "logged in with the user record".
const i32 kLoggedIn = 2;

// Advances the tween, then rewinds its clock to 0 once it passes the period. Any overshoot is
// dropped, not carried over: with a period of 0.932, a clock of 0.9 and a step of 0.05, the clock
// reaches 0.95 and restarts at 0.
void Loop(Tween& tween, f32 step, f32 period) {
    tween.Advance(step);
    if (tween.GetClock() > period)
        tween.SetClock(0);
}

}  // namespace

// The clock and the background keep running under a modal element, so the score delay also counts
// time spent under a popup. The logo, the new tag and the score fade all stop while something is
// modal.
void MainMenu::Tick(f32 step) {
    m_elapsed += step;
    m_background.Update(step);
    if (GetModal())
        return;

    Loop(m_logoBeat, step, kLogoBeatSeconds);
    // Keeps the beat's scale but replaces its translation with the home position, shifted along y
    // by half the logo's animation height.
    Transform logo = m_logoBeat.GetTransform();
    logo.e41 = m_home.x;
    logo.e42 = m_home.y + m_logo.GetAnimation().height * 0.5f;
    logo.e43 = m_home.z;
    m_logo.SetTransform(logo);
    // The logo's alpha rises by 2 per second, so it goes from 0 to full in 0.5 s; std::min caps it
    // at 1.
    m_logo.SetAlpha(std::min(1.0f, m_logo.GetAlpha() + 2 * step));

    Loop(m_newTagWobble, step, kNewTagCycleSeconds);

    if (m_elapsed > kScoreFadeDelay) {
        // The new alpha is taken from the last-score header's own alpha and copied to all four
        // texts, so they always fade together.
        f32 alpha = std::min(1.0f, m_lastScoreHeader.GetAlpha() + step / kScoreFadeSeconds);
        m_lastScoreHeader.SetAlpha(alpha);
        m_lastScoreText.SetAlpha(alpha);
        m_bestScoreHeader.SetAlpha(alpha);
        m_bestScoreText.SetAlpha(alpha);
    }
}

// Runs once a frame. A reward is claimed before the advert state is followed. The skin widgets are
// placed again every frame from the saved skin and m_elapsed, and the background's PostUpdate
// comes last.
void MainMenu::Update() {
    ClaimRewards();
    FollowAdvertShowing();
    CountFirstSocialLogin();
    PlaceSkinWidgets();
    if (Button* sound = FindOptionButton(kButtonSound)) {
        // Frame 1 when soundOnA is 0, otherwise frame 0. The same frame is used for normal and
        // pressed, so pressing the button does not change its look.
        i32 frame = SaveState::Instance()->GetUserData()->soundOnA == 0 ? 1 : 0;
        sound->SetNormalFrame(frame);
        sound->SetPressedFrame(frame);
    }
    m_background.PostUpdate();
}

// ClaimReward returning false means no reward is waiting. A reward for another placement is still
// taken off the queue by this call.
void MainMenu::ClaimRewards() {
    AdReward reward;
    if (!QelAdKit::Instance()->ClaimReward(&reward))
        return;
    if (reward.name != kRewardPlacement)
        return;  // not ours: taken from the queue, nothing credited

    // User data is changed on a copy and written back with SetUserData, then saved.
    UserData user = *SaveState::Instance()->GetUserData();
    user.AddCash(kRewardCash, &UserData::videoCash);
    SaveState::Instance()->SetUserData(user);
    SaveGame();
    // Once a reward has been credited, the next incentivized ad for the same placement is
    // requested.
    QelAdKit::Instance()->FetchAd(kAdTypeIncentivized, CString<wchar_t>(kRewardPlacement));
    // Computed after the cash is added, so both the event and CheckUnlock see the skin the new
    // balance can buy.
    const i32 affordable = GameData::Instance()->FindAffordableSkin();
    LogEventRewardVideo(user.cash, user.roundCash, user.videoCash, user.sessionRounds, affordable);
    CheckUnlock(affordable);

    CString<wchar_t> amount;
    FormatGroupedNumber(kRewardCash, amount, L",");
    GameStrings::Instance()->Set(L"RewardCash", amount.GetBuffer());
    // A thank-you still open from an earlier reward is replaced, not given a second page.
    m_popup.Clear();
    m_popup.Setup(m_vertexBuffer);
    // A single OK button, hence the count of 1 passed to AddPage.
    const i32 ok[] = {Popup::kOk};
    m_popup.AddPage(GameStrings::Instance()->Get(L"RewardThanks").GetBuffer(), ok, 1);
    m_popup.Open(ModalOrSelf());
}

void MainMenu::FollowAdvertShowing() {
    // Acts only when the showing state changes, so each sound is posted once per advert rather
    // than every frame.
    const bool showing = QelAdKit::Instance()->IsAdShowing();
    if (showing && !m_adShowing) {
        m_adShowing = true;
        Sound::PostEvent(kSoundAdShowing, 0);
    } else if (!showing && m_adShowing) {
        m_adShowing = false;
        // The logo's beat starts over from the beginning when the advert closes.
        m_logoBeat.SetClock(0);
        Sound::PostEvent(kSoundMenuEntry, 0);
    }
    // The advertisement stand-in has no player of its own: its video is the game's to draw.
    if (showing && !m_rewardVideo.IsPlaying() && QelAdKit::Instance()->IsOwnVideoPlaying())
        m_rewardVideo.Open(this);
}

// Runs only in login state 2. socialLoginSeen is saved as 1 before the event is logged, so the
// event fires only once.
void MainMenu::CountFirstSocialLogin() {
    if (gFacebookMonitor.GetLoginState() != kLoggedIn)
        return;
    if (SaveState::Instance()->GetUserData()->socialLoginSeen != 0)
        return;
    UserData user = *SaveState::Instance()->GetUserData();
    user.socialLoginSeen = 1;
    SaveState::Instance()->SetUserData(user);
    const u32 now = CountRunTime();
    // User data is read again after CountRunTime, so the logged runTime and installTime are the
    // saved values as they stand after that call.
    user = *SaveState::Instance()->GetUserData();
    LogEventFacebookFirstConnect(SaveState::Instance()->GetStatData()->roundsPlayed, user.runTime,
                                 user.installTime, now);
}

void MainMenu::PlaceSkinWidgets() {
    const UserData user = *SaveState::Instance()->GetUserData();
    m_skinSpriteName = SkinPictureName(user.skin);
    m_skinButton.SetAnimation(TwoFrameAnimation(GetSpriteRect(m_skinSpriteName.GetBuffer())));
    const Vector3 centre = m_home + m_skinOffset;
    m_skinButton.SetPosition(centre, 0.5f, 0.5f);

    Transform circle = m_skinButton.GetTransform();
    // Starts from the skin button's transform and turns about z by m_elapsed × π radians: half a
    // turn a second, a full turn every 2 s.
    Transform::RotateAxis(circle, Vector3(0, 0, 1), m_elapsed * kPi);
    m_selectCircle.SetTransform(circle);
    m_selectCircle.SetAlpha(m_skinButton.GetAlpha());

    m_chooseSkinLabel.SetAlpha(m_skinButton.GetAlpha());
    // The label sits half the button's height from the centre along y.
    m_chooseSkinLabel.SetPosition(centre - Vector3(0, m_skinButton.GetHeight() * 0.5f, 0));

    Transform tag = m_newTagWobble.GetTransform();
    // The tag keeps the wobble's rotation and scale but is moved 52 units from the centre in both
    // x and y.
    tag.e41 = centre.x + 52;
    tag.e42 = centre.y + 52;
    tag.e43 = centre.z;
    m_newTag.SetTransform(tag);
    // The tag uses the logo's alpha, so it fades in together with the logo.
    m_newTag.SetAlpha(m_logo.GetAlpha());
    // Shader 1 when the affordable skin's index is above skinSeen, otherwise 0. SkinMenu::Close
    // sets skinSeen to the affordable skin, so the mark changes once the chooser has been closed.
    m_newTag.SetShader(GameData::Instance()->FindAffordableSkin() > user.skinSeen ? 1 : 0);
}

void MainMenu::Draw(Renderer* renderer) {
    m_logo.Draw(renderer);
    // Until bestRampCount reaches 2, only the logo is drawn.
    if (SaveState::Instance()->GetStatData()->bestRampCount < 2)
        return;
    m_selectCircle.Draw(renderer);
    m_skinButton.Draw(renderer);
    m_newTag.Draw(renderer);

    const i32 cash = SaveState::Instance()->GetUserData()->cash;
    m_cashString.Clear();
    // At zero or negative cash the string stays empty. Text and icon are still positioned, but
    // neither is drawn.
    if (cash >= 1)
        FormatGroupedNumber(cash, m_cashString, L",");
    m_cashText.SetText(m_cashString.GetBuffer());
    Vector3 scoreAt;
    m_lastScoreText.GetPosition(scoreAt);
    const f32 w = static_cast<f32>(m_cashText.GetTextWidth());
    const f32 iw = m_cashIcon.GetSize()[0];
    // Centres the text and icon pair at x = -(w - iw) / 2, for example -(200 - 60) / 2 = -70. The
    // pair sits 128 units from the last score text along y.
    const Vector3 cashAt((w - iw) * -0.5f, scoreAt.y + 128, 0);
    m_cashText.SetPosition(cashAt);
    m_cashIcon.SetPosition(cashAt);
    if (!m_cashString.IsEmpty()) {
        m_cashIcon.Draw(renderer);
        m_cashText.Draw(renderer);
    }
    if (m_hasBestScore) {
        m_lastScoreHeader.Draw(renderer);
        m_lastScoreText.Draw(renderer);
        m_bestScoreHeader.Draw(renderer);
        m_bestScoreText.Draw(renderer);
    }
}
