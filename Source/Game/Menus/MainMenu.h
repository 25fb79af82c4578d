// MainMenu: the screen between rounds. Logo, last and best scores, the cash held, the current
// skin's button (opens the skin chooser), the play button, the reward-video panel and a row of
// option buttons (high scores, rating page, publisher page, sound on/off). It owns the screens
// it opens over itself: the skin menu, the high-score screen, the new-skin popup and one
// message popup. The menu scene calls Init on every entry and starts a round once IsDone.
#pragma once

#include "Game/Effects/Tween.h"
#include "Game/Menus/HighScores.h"
#include "Game/Menus/NewSkinPopup.h"
#include "Game/Menus/RewardVideo.h"
#include "Game/Menus/SkinMenu.h"
#include "Game/Menus/VideoAdUI.h"
#include "Game/UI/Button.h"
#include "Game/UI/MenuBackground.h"
#include "Game/UI/Popup.h"
#include "Game/UI/UIElement.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;

class MainMenu : public UIElement {
public:
    // Option-button ids (the play, skin and reset buttons are told apart by member).
    // The menu's music starts again: on every entry and when a full-screen advert ends.
    static constexpr u32 kSoundMenuEntry = 0x4047554F;
    // Cash paid for a reward video watched to the end.
    static constexpr i32 kRewardCash = 250;

    enum {
        kButtonMember = 1,
        kButtonSound = 11,
        kButtonLeaderboard = 19,
        kButtonRate = 21,
        kButtonPublisher = 24,
    };

    MainMenu();
    ~MainMenu() override;

    // Builds the whole screen again; called on every entry to the menu state.
    void Init(VertexBuffer* vb);
    // The player asked for a round.
    bool IsDone() const { return m_done == 1; }
    // Logs the unlock and announces the newly affordable skin.
    void ShowNewSkin();

    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;

    // Read by tests and the scene.
    bool IsAdShowing() const { return m_adShowing; }
    bool HasBestScore() const { return m_hasBestScore; }
    f32 GetElapsed() const { return m_elapsed; }
    const CString<wchar_t>& GetCashString() const { return m_cashString; }
    Button& GetPlayButton() { return m_playButton; }
    Button& GetSkinButton() { return m_skinButton; }
    Button& GetResetButton() { return m_resetButton; }
    // The option button of the given id, or null.
    Button* FindOptionButton(i32 id);
    i32 GetOptionButtonCount() const { return m_optionButtons.GetCount(); }
    VideoAdUI& GetVideoPanel() { return m_videoPanel; }
    RewardVideo& GetRewardVideo() { return m_rewardVideo; }
    SkinMenu& GetSkinMenu() { return m_skinMenu; }
    HighScores& GetHighScores() { return m_highScores; }
    NewSkinPopup& GetNewSkinPopup() { return m_newSkinPopup; }
    Popup& GetPopup() { return m_popup; }
    const Sprite& GetNewTag() const { return m_newTag; }
    const Sprite& GetLogo() const { return m_logo; }

private:
    void BuildTexts();
    void BuildButtons();
    void BuildOptionGrid();
    // Skin fall-back, unlock announcement, reward-video fetch and the game-network sign-in.
    void EnterChecks();
    // Announces a skin that became affordable and was not yet shown (affordable = a).
    void CheckUnlock(i32 affordable);
    void ClaimRewards();
    void FollowAdvertShowing();
    void CountFirstSocialLogin();
    void PlaceSkinWidgets();
    // Brings runTime up to date and saves; returns now.
    u32 CountRunTime();
    // The root's modal child when there is one, else the menu.
    UIElement* ModalOrSelf();

    VertexBuffer* m_vertexBuffer;
    MenuBackground::Back m_background;
    Popup m_popup;
    SkinMenu m_skinMenu;
    HighScores m_highScores;
    NewSkinPopup m_newSkinPopup;
    ArrayFixed<Button> m_optionButtons;
    Button m_playButton, m_resetButton, m_skinButton;
    VideoAdUI m_videoPanel;
    // The video of the game's own, played when the advertisement stand-in shows its video.
    RewardVideo m_rewardVideo;
    Sprite m_logo, m_selectCircle, m_newTag, m_cashIcon;
    CString<wchar_t> m_cashString;
    CString<char> m_skinSpriteName;
    TextBox m_lastScoreHeader, m_lastScoreText, m_bestScoreHeader, m_bestScoreText, m_cashText,
        m_chooseSkinLabel;
    Tween m_newTagWobble, m_logoBeat;
    Vector3 m_screenMin, m_screenMax;
    Vector3 m_home;
    Vector3 m_skinOffset;
    bool m_hasBestScore;
    bool m_adShowing;
    f32 m_elapsed;
    i32 m_done;
};
