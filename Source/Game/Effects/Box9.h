// Box9: a nine-slice box drawn as a 16-point mesh. The corners keep their pixel size, the edges
// and the centre stretch with the box; the art may reach an inset outside the inner box, and the
// texture can be mirrored on either axis (call RebuildUVs after changing a flip).
#pragma once

#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Models/Mesh.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"

class Box9 : public Renderable {
public:
    Box9();

    void Init(VertexBuffer* vb, const SpriteAnimation& region, f32 borderX, f32 borderY, f32 inset);
    void SetSize(const f32 size[2]);
    void SetPosition(const Vector3& position) { m_position = position; }
    void RebuildUVs();
    void Draw(Renderer* renderer) override;

    // The mesh's transform (under the position) for owners that scale or rotate the box.
    void SetTransform(const Transform& transform) { m_mesh.SetTransform(transform); }
    Mesh& GetMesh() { return m_mesh; }
    f32 GetWidth() const { return m_width; }
    f32 GetHeight() const { return m_height; }
    // The world rectangle the art covers: the inner box and the inset around it.
    void GetExtent(Vector3& a, Vector3& b) const;

    // Called with every box drawn (for the layout tests); null: none.
    typedef void (*DrawObserver)(const Box9& box, void* context);
    static void SetDrawObserver(DrawObserver observer, void* context);

    f32 m_alpha;
    u8 m_flipX;
    u8 m_flipY;

private:
    f32 GridX(i32 i) const;
    f32 GridY(i32 j) const;
    void PlaceVertices();

    VertexBuffer* m_vertexBuffer;
    Model m_model;
    Mesh m_mesh;
    Vector3 m_position;
    f32 m_width, m_height;  // the inner size
    f32 m_borderX, m_borderY;
    f32 m_inset;
};
