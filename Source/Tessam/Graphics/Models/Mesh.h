// Mesh: the drawable form of a Model. One vertex per model corner, three indices per
// triangle, one texture (a SpriteAnimation frame) and one Graphics state preset. Vertices are
// transformed on the CPU and written into a region of a shared vertex buffer only when
// something changed; a region that went stale is allocated again on the next draw.
// Depends on: Model, Renderer, VertexBuffer, SpriteAnimation.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/Transform.h"
#include "Tessam/Vector.h"

class Model;

struct MeshVertex {
    f32 position[3];
    f32 normal[3];
    f32 uv[2];
    u32 color;  // 0xAARRGGBB
};

class Mesh : public Renderable {
public:
    Mesh();
    ~Mesh() override;

    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Stores the buffer only when it has the mesh's vertex layout; a buffer of another layout
    // (or null) is refused and the previous one kept. Either way a change releases the region.
    void SetVertexBuffer(VertexBuffer* vb);
    VertexBuffer* GetVertexBuffer() const { return m_vb; }

    void Build(const Model& model);

    void SetAnimation(const SpriteAnimation& animation);
    const SpriteAnimation& GetAnimation() const { return m_animation; }
    void SetShader(i32 shader);
    i32 GetShader() const { return m_shader; }
    void SetAlpha(f32 alpha);
    void SetPosition(const Vector3& p);
    void SetTransform(const Transform& t);
    const Transform& GetTransform() const { return m_transform; }
    void SetFrame(i32 frame);
    void SetScale(f32 x, f32 y, f32 z);
    void SetLighting(bool lit, bool normalized, const Vector3& lightDirection, u32 darkColor, u32 lightColor);
    void SetVertex(i32 i, const MeshVertex& v);
    MeshVertex* GetVertex(i32 i);  // for editing in place: call SetDirty after
    Vector3* GetOffset(i32 i);     // added to vertex i's position when drawing: call SetDirty after
    void SetDirty() { m_dirty = true; }

    i32 GetVertexCount() const { return m_vertices.GetCount(); }
    i32 GetIndexCount() const { return m_indices.GetCount(); }
    const VertexBufferMap& GetMap() const { return m_map; }

    void Draw(Renderer* renderer) override;

private:
    enum ColorMode { ColorUnlit, ColorLit, ColorLitNormalized };
    void DrawWith(Renderer* renderer, ColorMode mode);
    void DrawUnlit(Renderer* renderer) { DrawWith(renderer, ColorUnlit); }
    void DrawLit(Renderer* renderer) { DrawWith(renderer, ColorLit); }
    void DrawLitNormalized(Renderer* renderer) { DrawWith(renderer, ColorLitNormalized); }

    VertexBuffer* m_vb;
    VertexBufferMap m_map;
    Array<MeshVertex> m_vertices;
    Array<Vector3> m_offsets;
    Array<u32> m_indices;
    SpriteAnimation m_animation;
    Transform m_transform;
    i32 m_shader;
    f32 m_scale[3];
    f32 m_lightDirection[3];
    i32 m_frame;
    u32 m_darkColor;
    u32 m_lightColor;
    f32 m_alpha;
    bool m_dirty;
    bool m_litNormalized;
    bool m_lit;
};

// The layout every mesh writes: position 3 x f32, colour R, G, B, A bytes, uv 2 x f32.
const VertexFormat& MeshVertexFormat();
