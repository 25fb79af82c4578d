// NewSkinPopup: announces that the player's cash now buys a new skin. A panel, the skin's
// picture, the title "SkinUnlocked" and an OK button; OK puts the new skin on the skater and
// fades the popup out. Opened by the main menu over whatever screen is modal.
#pragma once

#include "Game/UI/Button.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

class VertexBuffer;

class NewSkinPopup : public UIElement {
public:
    enum { kStateClosed = 0, kStateShown = 1, kStateAccepted = 2, kStateFading = 3 };

    NewSkinPopup();
    ~NewSkinPopup() override;

    void Init(VertexBuffer* vb);
    void Open(UIElement* parent) override;
    void Close();

    void Draw(Renderer* renderer) override;
    // Never consumes the event.
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;

    i32 GetState() const { return m_state; }
    bool IsVisible() const { return m_visible; }
    f32 GetAlpha() const { return m_alpha; }
    Button& GetOkButton() { return m_okButton; }
    const Sprite& GetSkinPicture() const { return m_skinPicture; }

private:
    UIElement* m_previousModal;
    Sprite m_panel;
    Sprite m_skinPicture;
    TextBox m_title;
    Button m_okButton;
    i32 m_state;
    f32 m_stateTime;
    f32 m_alpha;
    bool m_visible;
};
