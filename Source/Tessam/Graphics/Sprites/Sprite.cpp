// Sprite quads: frame grid look-up, corner positions about the anchor, per-corner colour.
#include "Tessam/Graphics/Sprites/Sprite.h"

#include "Tessam/Graphics/VertexData.h"

#include <cstring>

// A single shared layout, built on first use, that every sprite buffer is compared against.
const VertexFormat& SpriteVertexFormat() {
    static const VertexFormat format;
    return format;
}

// Starts with black corners, alpha 1, a 1024 x 1024 size and the full UV range. It starts dirty,
// so the first Draw writes the vertices.
Sprite::Sprite()
    : m_vb(nullptr),
      m_transform(Transform::Identity()),
      m_shader(0),
      m_flipX(0),
      m_flipY(0),
      m_frame(0),
      m_dirty(true) {
    for (i32 i = 0; i < 4; ++i) {
        m_color[i] = 0;
        m_alpha[i] = 1.0f;
    }
    m_anchor[0] = m_anchor[1] = 0.0f;
    m_scale[0] = m_scale[1] = 1.0f;
    m_size[0] = m_size[1] = 1024.0f;
    m_uvOffset[0] = m_uvOffset[1] = 0.0f;
    m_uvExtent[0] = m_uvExtent[1] = 1.0f;
}

Sprite::Sprite(const Sprite& other) : Sprite() {
    *this = other;
}

// The region is released and other.m_map is not copied. The copy therefore gets four vertices of
// its own on its next Draw, rather than writing into the source's.
Sprite& Sprite::operator=(const Sprite& other) {
    if (this == &other)
        return *this;
    m_map.Release();
    m_vb = other.m_vb;
    m_animation = other.m_animation;
    m_transform = other.m_transform;
    std::memcpy(m_color, other.m_color, sizeof(m_color));
    std::memcpy(m_alpha, other.m_alpha, sizeof(m_alpha));
    m_shader = other.m_shader;
    std::memcpy(m_anchor, other.m_anchor, sizeof(m_anchor));
    std::memcpy(m_scale, other.m_scale, sizeof(m_scale));
    std::memcpy(m_size, other.m_size, sizeof(m_size));
    m_flipX = other.m_flipX;
    m_flipY = other.m_flipY;
    std::memcpy(m_uvOffset, other.m_uvOffset, sizeof(m_uvOffset));
    std::memcpy(m_uvExtent, other.m_uvExtent, sizeof(m_uvExtent));
    m_frame = other.m_frame;
    m_dirty = true;
    return *this;
}

Sprite::~Sprite() {
    m_map.Release();
}

void Sprite::SetVertexBuffer(VertexBuffer* vb) {
    if (vb == m_vb)
        return;
    // The old region is dropped even when the new buffer is then refused; Draw reallocates from
    // the kept buffer.
    m_map.Release();
    if (vb && !SameLayout(vb->GetFormat(), SpriteVertexFormat()))
        return;
    m_vb = vb;
    m_dirty = true;
}

// Resets the size to one frame of the animation, replacing any earlier SetSize.
void Sprite::SetAnimation(const SpriteAnimation& animation) {
    m_animation = animation;
    m_size[0] = static_cast<f32>(animation.width);
    m_size[1] = static_cast<f32>(animation.height);
    m_dirty = true;
}

void Sprite::SetColor(u32 argb) {
    for (u32& c : m_color)
        c = argb;
    m_dirty = true;
}

// corner & 3 wraps the index, so corner 5 sets corner 1. Bit 0 selects the right side and bit 1
// the second row.
void Sprite::SetCornerColor(i32 corner, u32 argb) {
    m_color[corner & 3] = argb;
    m_dirty = true;
}

void Sprite::SetAlpha(f32 alpha) {
    for (f32& a : m_alpha)
        a = alpha;
    m_dirty = true;
}

void Sprite::SetCornerAlpha(i32 corner, f32 alpha) {
    m_alpha[corner & 3] = alpha;
    m_dirty = true;
}

void Sprite::SetShader(i32 preset) {
    m_shader = preset;
    m_dirty = true;
}

void Sprite::SetFrame(i32 frame) {
    m_frame = frame;
    m_dirty = true;
}

void Sprite::SetFlipX(bool flip) {
    // Stored as 0 or 1 so WriteQuad can use it directly in its UV arithmetic.
    m_flipX = flip ? 1.0f : 0.0f;
    m_dirty = true;
}

void Sprite::SetFlipY(bool flip) {
    m_flipY = flip ? 1.0f : 0.0f;
    m_dirty = true;
}

void Sprite::SetAnchor(f32 x, f32 y) {
    m_anchor[0] = x;
    m_anchor[1] = y;
    m_dirty = true;
}

void Sprite::SetScale(f32 x, f32 y) {
    m_scale[0] = x;
    m_scale[1] = y;
    m_dirty = true;
}

void Sprite::SetSize(f32 width, f32 height) {
    m_size[0] = width;
    m_size[1] = height;
    m_dirty = true;
}

void Sprite::SetUVOffset(f32 u, f32 v) {
    m_uvOffset[0] = u;
    m_uvOffset[1] = v;
    m_dirty = true;
}

void Sprite::SetUVExtent(f32 u, f32 v) {
    m_uvExtent[0] = u;
    m_uvExtent[1] = v;
    m_dirty = true;
}

void Sprite::SetPosition(const Vector<float, 3>& position) {
    // Position is the translation row of the transform, so SetTransform replaces it.
    m_transform.e41 = position.x;
    m_transform.e42 = position.y;
    m_transform.e43 = position.z;
    m_dirty = true;
}

Vector<float, 3> Sprite::GetPosition() const {
    return Vector<float, 3>(m_transform.e41, m_transform.e42, m_transform.e43);
}

void Sprite::SetTransform(const Transform& transform) {
    m_transform = transform;
    m_dirty = true;
}

void Sprite::WriteQuad() {
    const SpriteAnimation& a = m_animation;
    // A negative frame counts back from the grid's end rather than picking a cell before it.
    i32 frame = m_frame;
    // On a 4 x 2 grid, frame -1 becomes (-1 % 8 + 8) % 8 = 7, giving column 3, row 1.
    if (frame < 0 && a.framesX >= 1 && a.framesY >= 1) {
        i32 cells = a.framesX * a.framesY;
        frame = (frame % cells + cells) % cells;
    }
    i32 column = 0, row = 0;
    // Frames past the grid wrap: frame 9 on a 4 x 2 grid gives column 1, row (9 / 4) % 2 = 0.
    if (a.framesX >= 2)
        column = frame % a.framesX;
    if (a.framesY >= 2 && a.framesX >= 1)
        row = (frame / a.framesX) % a.framesY;
    // A negative frame on a grid with a zero dimension stays negative, and it is clamped here.
    if (column < 0)
        column = 0;
    if (row < 0)
        row = 0;

    // Flipping starts at the cell's far edge and steps backwards. With du 0.25, column 1 and a
    // flip, u runs from 0.5 to 0.25.
    f32 u0 = a.u + column * a.du + a.du * m_flipX + m_uvOffset[0];
    f32 du = a.du * (1.0f - 2.0f * m_flipX) * m_uvExtent[0];
    f32 v0 = a.v + row * a.dv + a.dv * m_flipY + m_uvOffset[1];
    f32 dv = a.dv * (1.0f - 2.0f * m_flipY) * m_uvExtent[1];

    VertexLock lock = m_map.Lock(0);
    // The sprite stays dirty, so a later Draw writes the quad again.
    if (!lock.data || lock.count < 4)
        return;
    for (i32 i = 0; i < 4; ++i) {
        f32 ca = static_cast<f32>(i & 1);
        f32 cb = static_cast<f32>(i >> 1);
        // Corners sit relative to the anchor: with anchor 0.5, size 64 and scale 1, x runs from
        // -32 to 32 before the transform.
        Vector<float, 3> p(m_scale[0] * m_size[0] * (ca - m_anchor[0]),
                           m_scale[1] * m_size[1] * (cb - m_anchor[1]), 0.0f);
        Transform::TransformCoord(m_transform, p);
        PutVertex(lock.data + i * lock.stride, p, m_color[i], AlphaByte(m_alpha[i]), u0 + ca * du,
                  v0 + cb * dv);
    }
    // Cleared only after all four vertices are written.
    m_dirty = false;
}

void Sprite::Draw(Renderer* renderer) {
    if (!m_vb)
        return;
    // A region never allocated, or one made invalid, is replaced. Its vertices hold nothing yet,
    // so it is marked dirty.
    if (m_map.IsEmpty() || !m_map.IsValid()) {
        m_map.Release();
        m_map = m_vb->Allocate(4);
        m_dirty = true;
    }
    // No room in the buffer: drawing from its start would show another drawable's vertices.
    if (!m_map.IsValid())
        return;
    if (m_dirty)
        WriteQuad();
    // A null renderer still brings the vertices up to date.
    if (!renderer)
        return;
    renderer->SetVertexBuffer(m_vb);
    renderer->SetTexture(0, m_animation.texture);
    renderer->SetShader(m_shader);
    // Corners 0, 1, 2, 3 form the strip triangles (0, 1, 2) and (1, 2, 3).
    renderer->DrawStrip(m_map.start, 2);
}
