// Sprite: the game's basic drawable. One textured quad of four vertices in a shared vertex
// buffer, placed by a transform, sized by a size, a scale and an anchor, tinted per corner,
// showing one frame of a SpriteAnimation. Vertices are rewritten only when a setter made the
// sprite dirty or its region had to be allocated again.
// Depends on: Renderer, VertexBuffer, SpriteAnimation, Transform.
#pragma once

#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Graphics/VertexBuffer.h"

// The sprite vertex layout: position x, y, z; colour bytes; u, v (stride 24).
const VertexFormat& SpriteVertexFormat();

class Sprite : public Renderable {
public:
    Sprite();
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite& other);
    ~Sprite() override;

    // A buffer of another vertex layout is refused: the sprite keeps its previous one.
    void SetVertexBuffer(VertexBuffer* vb);
    VertexBuffer* GetVertexBuffer() const { return m_vb; }

    void SetAnimation(const SpriteAnimation& animation);
    const SpriteAnimation& GetAnimation() const { return m_animation; }

    void SetColor(u32 argb);
    void SetCornerColor(i32 corner, u32 argb);
    u32 GetColor(i32 corner = 0) const { return m_color[corner & 3]; }
    void SetAlpha(f32 alpha);
    void SetCornerAlpha(i32 corner, f32 alpha);
    f32 GetAlpha() const { return m_alpha[0]; }

    void SetShader(i32 preset);
    i32 GetShader() const { return m_shader; }
    void SetFrame(i32 frame);
    i32 GetFrame() const { return m_frame; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    void SetAnchor(f32 x, f32 y);
    void SetScale(f32 x, f32 y);
    void SetSize(f32 width, f32 height);
    void SetUVOffset(f32 u, f32 v);
    void SetUVExtent(f32 u, f32 v);
    const f32* GetAnchor() const { return m_anchor; }
    const f32* GetScale() const { return m_scale; }
    const f32* GetSize() const { return m_size; }

    void SetPosition(const Vector<float, 3>& position);
    Vector<float, 3> GetPosition() const;
    void SetTransform(const Transform& transform);
    const Transform& GetTransform() const { return m_transform; }

    bool IsDirty() const { return m_dirty; }
    const VertexBufferMap& GetMap() const { return m_map; }

    void Draw(Renderer* renderer) override;

private:
    void WriteQuad();

    VertexBuffer* m_vb;
    VertexBufferMap m_map;
    SpriteAnimation m_animation;
    Transform m_transform;
    u32 m_color[4];
    f32 m_alpha[4];
    i32 m_shader;
    f32 m_anchor[2];
    f32 m_scale[2];
    f32 m_size[2];
    f32 m_flipX, m_flipY;
    f32 m_uvOffset[2];
    f32 m_uvExtent[2];
    i32 m_frame;
    bool m_dirty;
};
