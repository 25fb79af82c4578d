// MenuBackground::Back: what lies behind every screen. The selected skin's two-layer backdrop,
// or the animated stadium for the stadium skin (the last of the list), and the window's frame
// around it (FrameOnShow). The choice is made at every draw, so a skin change shows at once. The
// backdrop ignores the camera's translation.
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
    // The window's frame on show, with this backdrop's stadium crowd beside the area, moved by
    // shift with the rest of the picture (see Frame::Draw).
    void DrawWindowFrame(Renderer* renderer, const Vector3& shift = Vector3());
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
    Vector3 m_window[2];
};

// The frame around the game area, where the window is wider or taller than the area (see
// GetVisibleScreenRect). Beside a wider area the skin's band: its scene drawn on beyond the art,
// hills, roofs, sky and ramp deck meeting the art's at its edges (the stadium, which has no band,
// stretches its pictures' plain outer columns). Above and below a taller one, the backdrop's
// top row and the front layer's bottom row stretched out to the window's edges. Drawn over the
// round's stage, it also hides whatever of it would reach out of the area (FrameOnShow). The
// pieces are looked up at every draw, so a skin change or a resized window shows at once.
class Frame {
public:
    static constexpr i32 kStripCount = 10;
    static constexpr i32 kVertexCount = 8 * kStripCount;

    // Draws the frame from vb (null: nothing); strips of a backdrop not loaded yet are left out.
    // Beside a wider area with the stadium selected, the stadium's crowd beside the area (when
    // one is given) stands on the stretched stands, behind the stretched ramp front. A picture
    // moved by shift (the round's camera shake) takes the frame with it, one picture: the frame
    // then reaches that much beyond the window's edges, over and under the area too where the
    // window is no taller than it, so that no edge of the window is left bare.
    void Draw(Renderer* renderer, VertexBuffer* vb, Stadium* stadium = nullptr,
              const Vector3& shift = Vector3());
    // The strips of the last draw (for tests): their count, and each one's world rectangle.
    i32 GetStripCount() const { return m_stripCount; }
    void GetStripRect(i32 i, Vector3& a, Vector3& b) const;

private:
    void AddStrip(VertexBuffer* vb, const SpriteAnimation& picture, const Vector3& a, const Vector3& b);
    // A strip from a to b showing one row of picture p (its left edge at pictureLeft) above or
    // below the area: the row itself where the picture is, its end texels on beyond.
    void AddRow(VertexBuffer* vb, const SpriteAnimation& p, i32 row, f32 pictureLeft, const Vector3& a,
                const Vector3& b);

    Sprite m_strips[kStripCount];
    i32 m_stripCount = 0;
    i32 m_wingsAfter = -1;  // the strip the stadium's wings are drawn before (-1: none)
};

// The frame the scene puts on show while it draws its screens, one drawing at a time. A screen
// draws it where it belongs in its own order (DrawWindowFrame): the backdrop right after its
// pictures, so that whatever a menu draws over it reaches the window's edges (a slide, a popup's
// dim); the round after its stage, whose crowd must not show beside the game area, moved with
// the stage by its camera shake. Layers over the whole window (dims, flashes, the loading
// picture) go over it.
class FrameOnShow {
public:
    FrameOnShow(Frame& frame, VertexBuffer* vb);
    ~FrameOnShow();
    FrameOnShow(const FrameOnShow&) = delete;
    FrameOnShow& operator=(const FrameOnShow&) = delete;

private:
    Frame* m_previous;
    VertexBuffer* m_previousVb;
};

// Draws the frame on show (nothing when none is), with the stadium's crowd beside the area when
// a stadium is given and selected, moved by shift with the picture.
void DrawWindowFrame(Renderer* renderer, Stadium* stadium = nullptr, const Vector3& shift = Vector3());

// The selected backdrop's pictures: [0] the back one (centred on the world's origin), [1] the
// front one (its bottom edge on the game area's bottom edge), [2] its band (all zeros for the
// stadium).
void GetBackdropPictures(SpriteAnimation out[3]);

}  // namespace MenuBackground
