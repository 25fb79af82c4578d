// GameCenterPage: the high-score screen's game-network page, shown while the player is being
// signed in to the game network: a background picture, the text "Connecting" and a turning
// loading icon, fading in while wanted and out when not. (The game-network service itself is
// the bridge's GameCenter class; this is only the waiting page.)
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Effects/LoadingIcon.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;

class GameCenterPage : public Effect {
public:
    GameCenterPage();
    ~GameCenterPage() override;

    void Init(VertexBuffer* vb, const Vector<float, 3>& topLeft, f32 width, f32 height);
    // Centres the page in another place and width (a resized window).
    void Place(const Vector<float, 3>& topLeft, f32 width, f32 height);

    void Draw(Renderer* renderer) override;
    void Update(f32 dt) override;
    void PostUpdate() override;

    // The page is wanted: its message fades in while set, out while clear.
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }

    LoadingIcon& GetLoadingIcon() { return m_loadingIcon; }
    const TextBox& GetMessage() const { return m_message; }
    const Sprite& GetBackground() const { return m_background; }

private:
    LoadingIcon m_loadingIcon;
    TextBox m_message;
    Sprite m_background;
    bool m_shown;
};
