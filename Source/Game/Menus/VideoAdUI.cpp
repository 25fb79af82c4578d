// VideoAdUI: the reward-video button, its question and the request or show of the video.
#include "Game/Menus/VideoAdUI.h"

#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/QelAdKit.h"

// The placement name used for the readiness check, the fetch and the show in Answer, so all three
// refer to the same video slot.
const wchar_t* const kRewardPlacement = L"cash-menu";

namespace {
// Popup answers (the button kinds are also their ids).
const i32 kAnswerDismissed = 0;
// The question offers No and Yes; only Yes goes on to the video, while No, Ok or any other result
// just leaves the screen idle in Answer.
const i32 kAnswerYes = 2;
const i32 kAnswerNo = 3;
const i32 kAnswerOk = 4;
}  // namespace

VideoAdUI::VideoAdUI() : m_vertexBuffer(nullptr), m_returnElement(nullptr), m_state(kStateIdle) {}

VideoAdUI::~VideoAdUI() {}

void VideoAdUI::Init(VertexBuffer* vb, const Tween& appear, const Vector3& position, f32 anchorX,
                     f32 anchorY) {
    m_vertexBuffer = vb;
    ClearChildren();
    m_button.Setup(vb, GetSpriteRect("play_video_button"), Vector3(0, 0, 0), kButtonId);
    m_button.SetPosition(position, anchorX, anchorY);
    m_button.SetTween(appear);
    // The button takes tick, update and input, so its click becomes visible to OnInput below.
    AddChild(&m_button, kUITick | kUIUpdate | kUIInput);
    m_popup.Clear();
    m_popup.Setup(vb);
    m_noVideoPopup.Clear();
    m_noVideoPopup.Setup(vb);
    m_state = kStateIdle;
}

void VideoAdUI::SetPosition(const Vector3& position, f32 anchorX, f32 anchorY) {
    m_button.SetPosition(position, anchorX, anchorY);
}

void VideoAdUI::Open(UIElement* parent) {
    if (!parent)
        return;
    parent->AddChild(this, kUIAll);
    m_returnElement = GetModal();
}

void VideoAdUI::Draw(Renderer* renderer) {
    m_button.Draw(renderer);
}

void VideoAdUI::Ask() {
    m_popup.Setup(m_vertexBuffer);
    m_popup.Clear();
    const i32 buttons[] = {kAnswerNo, kAnswerYes};
    m_popup.AddPage(GameStrings::Instance()->Get(L"AskVideo").GetBuffer(), buttons, 2);
    m_popup.SetListener(this);
    m_popup.Open(this);
    // From here OnInput reads the question's result instead of the button.
    m_state = kStateAsking;
}

void VideoAdUI::Answer(i32 result) {
    // Idle is set first, so every answer, No included, ends the asking state before anything else
    // happens.
    m_state = kStateIdle;
    if (result != kAnswerYes)
        return;
    const CString<wchar_t> placement(kRewardPlacement);
    // Readiness decides between showing now and requesting a video with a "no video" message, and
    // the same flag is logged below.
    bool ready = QelAdKit::Instance()->IsAdReady(placement);
    if (!ready) {
        QelAdKit::Instance()->FetchAd(kAdTypeIncentivized, placement);
        m_noVideoPopup.Setup(m_vertexBuffer);
        m_noVideoPopup.Clear();
        const i32 buttons[] = {kAnswerOk};
        m_noVideoPopup.AddPage(GameStrings::Instance()->Get(L"NoVideo").GetBuffer(), buttons, 1);
        m_noVideoPopup.Open(this);
    } else {
        QelAdKit::Instance()->ShowAd(placement);
    }
    // The attempt is logged for both outcomes, with a copy of the user data taken after the ad
    // call.
    const UserData user = *SaveState::Instance()->GetUserData();
    LogEventRewardVideoAttempt(GameData::Instance()->FindAffordableSkin(), user.roundCash, user.videoCash,
                               ready);
}

bool VideoAdUI::OnInput(const UIInputEvent* event) {
    (void)event;
    if (m_state == kStateIdle) {
        // A click counts only once the button is no longer pressed; it is reset before asking so
        // one tap opens one question.
        if (!m_button.IsPressed() && m_button.GetClicked() != 0) {
            m_button.ResetClick();
            Ask();
        }
        return false;
    }
    if (m_state != kStateAsking)
        return false;
    i32 result = m_popup.GetResult();
    // Reset right after reading, so the same result is not handled again at the next input step.
    m_popup.ResetButtons();
    if (result == kAnswerDismissed) {
        // Dismissed by a tap outside; the release of that tap brings us here.
        if (GetModal() != &m_popup)
            m_state = kStateIdle;
        return true;
    }
    Answer(result);
    return true;
}
