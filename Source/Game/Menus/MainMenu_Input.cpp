// MainMenu: the player's taps: play, the skin chooser, the hidden reset and the option buttons
// (sound on/off, high scores, rating and publisher pages).
#include "Game/Menus/MainMenu.h"

#include "Game/State/Analytics.h"
#include "Game/State/GameData.h"
#include "Game/State/GameLayer.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/AppLayer.h"
#include "Services/Sound.h"
#include "Tessam/Platform.h"

namespace {

// Sound options: the events that switch each bus off and on.
const u32 kSoundAOff = 0x9F4ECA07;
const u32 kSoundAOn = 0x982806E0;
const u32 kSoundBOff = 0x8A13F4BF;
const u32 kSoundBOn = 0xBE259190;

// 0 becomes 1, and any non-zero value becomes 0.
u8 Flip(u8 option) {
    return option == 0 ? 1 : 0;
}

// Does nothing when there is no app layer. The address is looked up in the string table under the
// given key.
void OpenAddress(const wchar_t* key) {
    if (AppLayer* app = GetAppLayer())
        app->OpenURL(GameStrings::Instance()->Get(key));
}

}  // namespace

// The event itself is not read; only the buttons' click flags are. The play, skin and reset
// buttons are checked in that order, and the first one clicked is handled and consumes the input.
bool MainMenu::OnInput(const UIInputEvent* event) {
    (void)event;
    if (m_playButton.GetClicked() != 0) {
        m_playButton.ResetClick();
        // While a full-screen advert shows, the press is taken and nothing starts.
        if (!m_adShowing) {
            m_done = 1;
            const UserData* user = SaveState::Instance()->GetUserData();
            // Logged with the session's round count and the skin in use at the moment play is
            // pressed.
            LogEventRoundStart(user->sessionRounds, user->skin);
        }
        return true;
    }
    if (m_skinButton.GetClicked() != 0) {
        m_skinButton.ResetClick();
        m_skinMenu.Open(this);
        return true;
    }
    if (m_resetButton.GetClicked() != 0) {
        m_resetButton.ResetClick();
        // The reset takes two taps. While the button is below full alpha, a tap only raises it to
        // 1; the next tap resets the save.
        if (m_resetButton.GetAlpha() < 1) {
            m_resetButton.SetAlpha(1);
            return true;
        }
        SaveState::Instance()->Reset();
        // After the reset, both the install time and activeSince are set to the current time and
        // saved.
        UserData user = *SaveState::Instance()->GetUserData();
        user.installTime = Time_GetSeconds();
        user.activeSince = user.installTime;
        SaveState::Instance()->SetUserData(user);
        SaveGame();
        return true;
    }
    // Every clicked option button is handled. A sound toggle breaks out of the switch and the loop
    // goes on; the other buttons return at once.
    for (i32 i = 0; i < m_optionButtons.GetCount(); i++) {
        Button& button = m_optionButtons[i];
        if (button.GetClicked() == 0)
            continue;
        button.ResetClick();
        switch (button.GetId()) {
            case kButtonSound: {
                UserData user = *SaveState::Instance()->GetUserData();
                const bool wasOn = user.soundOnA != 0;
                user.soundOnA = Flip(user.soundOnA);
                user.soundOnB = Flip(user.soundOnB);
                // Both events are chosen from soundOnA's old value: on means both buses get their
                // off event.
                Sound::PostEvent(wasOn ? kSoundAOff : kSoundAOn, 0);
                Sound::PostEvent(wasOn ? kSoundBOff : kSoundBOn, 0);
                SaveState::Instance()->SetUserData(user);
                SaveGame();
                break;
            }
            case kButtonLeaderboard:
                m_highScores.Open(this);
                return true;
            case kButtonRate:
                OpenAddress(L"AppRating_URL");
                return true;
            case kButtonPublisher:
                OpenAddress(L"Publisher_URL");
                return true;
            default:
                break;
        }
    }
    // Also returned after a sound toggle, which does not consume the input.
    return false;
}
