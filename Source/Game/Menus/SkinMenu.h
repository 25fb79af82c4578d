// SkinMenu: the skater's skin chooser. It lies one screen to the right of the main menu (768
// units, or the window's width where that is more) and slides in by panning gViewTransform. One card per skin
// in three columns, the last skin alone and centred below; a turning circle marks the current skin. A tapped
// card is worn at once; a skin the player cannot afford yet is only tried on and taken back when the menu
// closes. Closing marks every affordable skin as seen.
#pragma once

#include "Game/Effects/Tween.h"
#include "Game/Menus/VideoAdUI.h"
#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Game/UI/WindowQuad.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;

struct SkinCard {
    Sprite picture;  // two frames side by side: 0 available, 1 locked
    Sprite priceIcon;
    TextBox nameText;  // set up but not drawn: the pictures tell the skins apart
    TextBox priceText;
    Vector3 position;
    bool locked = false;
};

class SkinMenu : public UIElement {
public:
    enum { kStateClosed = 0, kStateOpen = 1, kStateClosing = 2, kStateChosen = 3 };

    SkinMenu();
    ~SkinMenu() override;

    void Init(VertexBuffer* vb);
    void Open(UIElement* parent) override;
    void Close();

    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;

    i32 GetState() const { return m_state; }
    i32 GetSelection() const { return m_selection; }
    i32 GetCardCount() const { return m_cards.GetCount(); }
    const SkinCard& GetCard(i32 i) const { return m_cards[i]; }
    const Vector3& GetScroll() const { return m_scroll; }
    Button& GetBackButton() { return m_backButton; }
    VideoAdUI& GetVideoPanel() { return m_videoPanel; }
    const Sprite& GetDimmer() const { return m_dimmer; }

    // Whether skin i of n counts as locked with the given cash: the first and the last skin
    // never are.
    static bool IsSkinLocked(i32 i, i32 count, i32 cash);

private:
    void AddCard(i32 i, i32 count);
    // The pan towards target (x), y and z towards 0.
    void Pan(f32 targetX, f32 step);
    void MoveScreen(f32 units);
    // Where the video panel's bottom-right corner goes: the window's, moved in a little.
    Vector3 VideoPanelCorner() const;
    // Takes back a tried-on skin that the player cannot afford.
    void TakeBackTriedSkin();

    VertexBuffer* m_vertexBuffer;
    UIElement* m_previousModal;
    VideoAdUI m_videoPanel;
    ArrayFixed<SkinCard> m_cards;
    Button m_backButton;
    TextBox m_header;
    WindowQuad m_dimmer;  // over the whole window
    Sprite m_selectCircle;
    Sprite m_cashIcon;
    TextBox m_cashText;
    CString<wchar_t> m_cashString;
    Tween m_lastCardPulse;
    Vector3 m_screenMin, m_screenMax;  // the game area
    Vector3 m_windowMin, m_windowMax;  // the whole window
    Vector3 m_slideOffset;
    Vector3 m_scroll;
    f32 m_slidePixels = 0;  // the slide's length the scroll was made for
    i32 m_selection;
    i32 m_state;
    f32 m_stateTime;
    f32 m_elapsed;
};
