// MenuBackground::Back: what lies behind every screen. The selected skin's two-layer backdrop,
// or the animated stadium for the stadium skin (the last of the list). The choice is made at
// every draw, so a skin change shows at once. The backdrop ignores the camera's translation.
#pragma once

#include "Game/UI/Stadium.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/VertexBuffer.h"

namespace MenuBackground {

class Back : public Renderable {
public:
    static constexpr i32 kVertexCount = 2048;

    Back();
    Back(const Back&) = delete;
    Back& operator=(const Back&) = delete;

    // vb: a shared buffer to draw from, or null to use (and on the first set-up create) its own.
    void Setup(VertexBuffer* vb = nullptr);
    void Draw(Renderer* renderer) override;
    void DrawBackLayer(Renderer* renderer);
    void DrawFrontLayer(Renderer* renderer);
    void Update(f32 dt);
    void PostUpdate();

    // True when the selected skin is the stadium (the last skin of the list).
    static bool IsStadiumSelected();

    Stadium& GetStadium() { return m_stadium; }
    VertexBuffer* GetVertexBuffer() const { return m_vb; }

private:
    // The buffer the background made itself; declared first so that it goes last, after every
    // sprite that holds a region of it.
    struct OwnedBuffer {
        ~OwnedBuffer();
        VertexBuffer* vb = nullptr;
    };

    void DrawLayer(Renderer* renderer, i32 layer);

    OwnedBuffer m_owned;
    VertexBuffer* m_vb;
    Sprite m_backLayer;
    Sprite m_frontLayer;
    Stadium m_stadium;
    Vector3 m_corners[2];
};

}  // namespace MenuBackground
