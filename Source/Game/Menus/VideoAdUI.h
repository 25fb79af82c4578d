// VideoAdUI: the offer of free cash for watching a rewarded video. One button; a tap asks the
// player in a popup, a "yes" shows the incentivized video of the "cash-menu" placement through
// the advertisement bridge, or, when none is ready, requests one and says so. The reward comes
// back later through the bridge and is credited by the main menu.
#pragma once

#include "Game/Effects/Tween.h"
#include "Game/UI/Button.h"
#include "Game/UI/Popup.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Vector.h"

class VertexBuffer;

// The only advertisement placement the game requests and shows (incentivized video).
extern const wchar_t* const kRewardPlacement;
// Advertisement type of an incentivized video for QelAdKit::FetchAd.
constexpr i32 kAdTypeIncentivized = 3;

class VideoAdUI : public UIElement {
public:
    enum { kStateIdle = 1, kStateAsking = 5 };
    enum { kButtonId = 6 };

    VideoAdUI();
    ~VideoAdUI() override;

    // The button "play_video_button" at the point for the anchor, appearing by the tween.
    void Init(VertexBuffer* vb, const Tween& appear, const Vector3& position, f32 anchorX, f32 anchorY);
    void SetPosition(const Vector3& position, f32 anchorX, f32 anchorY);

    void Open(UIElement* parent) override;
    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* event) override;

    i32 GetState() const { return m_state; }
    Button& GetButton() { return m_button; }
    // The question "watch a video?" and the message "no video ready".
    Popup& GetQuestion() { return m_popup; }
    Popup& GetNoVideoMessage() { return m_noVideoPopup; }

private:
    void Ask();
    void Answer(i32 result);

    VertexBuffer* m_vertexBuffer;
    UIElement* m_returnElement;
    Button m_button;
    Popup m_popup;
    // A popup of its own for the "no video" message: the question's popup is still inside its
    // own input handling when the answer arrives, so it is not set up again from there.
    Popup m_noVideoPopup;
    i32 m_state;
};
