// StatsFrame: the framed, clipped window shared by the statistics and friends lists: the
// frame picture behind the list, two invisible quads above and below it that write only
// depth (so list pieces outside the window fail the depth test), and the shadow edges drawn
// over the list's top and bottom.
#pragma once

#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Vector.h"

class Renderer;
class VertexBuffer;

class StatsFrame {
public:
    // The masks lie this much nearer the eye than the list, along the rays through the window's
    // edges: they cover the same pixels the list would there, whatever the view's scroll, scale
    // or the window's shape.
    static constexpr f32 kMaskDepth = -10.0f;

    // origin: the window's top-left; maskWidthExtra: how much wider than the window the masks
    // reach (they start 8 units left of it).
    void Init(VertexBuffer* vb, const Vector3& origin, f32 width, f32 height, f32 maskWidthExtra);

    // The frame picture at alpha.
    void DrawBack(Renderer* renderer, f32 alpha);
    // Depth testing on, then the two masks, fitted to the renderer's view (the game's view
    // without a renderer): the list drawn next is clipped.
    void DrawMasks(Renderer* renderer);
    // Depth testing off again.
    static void EndClip(Renderer* renderer);
    // The two shadow edges at alpha.
    void DrawShadows(Renderer* renderer, f32 alpha);

    // The masks as last drawn, in the view's space (the eye at its origin).
    const Sprite& GetTopMask() const { return m_topMask; }
    const Sprite& GetBottomMask() const { return m_bottomMask; }
    const Sprite& GetFrame() const { return m_frame; }

private:
    Sprite m_topMask, m_bottomMask;
    Sprite m_frame, m_topShadow, m_bottomShadow;
    // The areas the masks cover at the list's depth: corners a (top left) and b (bottom right).
    Vector3 m_topArea[2], m_bottomArea[2];
};
