// Box9: nine-slice box mesh (implementation).
#include "Game/Effects/Box9.h"

namespace {
constexpr i32 kGridPoints = 4;
Box9::DrawObserver gDrawObserver = nullptr;
void* gDrawObserverContext = nullptr;
constexpr i32 kQuads[9][4] = {{0, 1, 5, 4},   {1, 2, 6, 5},   {2, 3, 7, 6},    {4, 5, 9, 8},    {5, 6, 10, 9},
                              {6, 7, 11, 10}, {8, 9, 13, 12}, {9, 10, 14, 13}, {10, 11, 15, 14}};

// Grid line i of a span: the border from each end, the outer lines inset outside the box.
f32 GridLine(i32 i, f32 border, f32 size, f32 inset) {
    f32 x = i <= 1 ? static_cast<f32>(i) * border : (size + 2.0f * inset) - static_cast<f32>(3 - i) * border;
    return x - inset;
}

// Texture offset of grid line i within the region: the corners show border pixels of the art.
// k is the border as a share of the region, already scaled to texture units.
f32 GridUV(i32 i, f32 k, f32 extent) {
    return i <= 1 ? static_cast<f32>(i) * k : extent - static_cast<f32>(3 - i) * k;
}
}  // namespace

Box9::Box9()
    : m_alpha(1.0f),
      m_flipX(0),
      m_flipY(0),
      m_vertexBuffer(nullptr),
      m_width(0.0f),
      m_height(0.0f),
      m_borderX(0.0f),
      m_borderY(0.0f),
      m_inset(0.0f) {}

f32 Box9::GridX(i32 i) const {
    return GridLine(i, m_borderX, m_width, m_inset);
}
f32 Box9::GridY(i32 j) const {
    return GridLine(j, m_borderY, m_height, m_inset);
}

void Box9::Init(VertexBuffer* vb, const SpriteAnimation& region, f32 borderX, f32 borderY, f32 inset) {
    m_vertexBuffer = vb;
    m_borderX = borderX;
    m_borderY = borderY;
    m_inset = inset;
    m_width = static_cast<f32>(region.width);
    m_height = static_cast<f32>(region.height);
    m_flipX = m_flipY = 0;

    m_model.Clear();
    for (i32 j = 0; j < kGridPoints; ++j) {
        for (i32 i = 0; i < kGridPoints; ++i) {
            ModelCorner corner;
            corner.position = m_model.AddPosition(Vector3(GridX(i), GridY(j), 0.0f));
            corner.texCoord = m_model.AddTexCoord(0.0f, 0.0f);
            corner.normal = -1;
            corner.color = -1;
            m_model.AddCorner(corner);
        }
    }
    for (const auto& quad : kQuads)
        m_model.AddTriangleFan(quad, 4);
    m_model.UpdatePose();

    m_mesh.SetVertexBuffer(vb);
    m_mesh.SetAnimation(region);
    m_mesh.SetShader(1);
    m_mesh.Build(m_model);
    // The art carries its own colours: every corner draws untinted.
    for (i32 k = 0; k < m_mesh.GetVertexCount(); ++k)
        m_mesh.GetVertex(k)->color = 0xFFFFFFFF;
    m_mesh.SetAlpha(1.0f);
    RebuildUVs();
    m_alpha = 1.0f;
}

void Box9::SetSize(const f32 size[2]) {
    m_width = size[0];
    m_height = size[1];
    PlaceVertices();
}

void Box9::PlaceVertices() {
    for (i32 j = 0; j < kGridPoints; ++j) {
        for (i32 i = 0; i < kGridPoints; ++i) {
            MeshVertex* v = m_mesh.GetVertex(kGridPoints * j + i);
            if (!v)
                return;
            v->position[0] = GridX(i);
            v->position[1] = GridY(j);
            v->position[2] = 0.0f;
        }
    }
    m_mesh.SetDirty();
}

void Box9::RebuildUVs() {
    const SpriteAnimation& a = m_mesh.GetAnimation();
    // The border in pixels as a share of the region, scaled to texture units by the region's
    // extent, so a region inside a larger atlas keeps its corners at their pixel size.
    f32 kx = a.width > 0 ? m_borderX / static_cast<f32>(a.width) * a.du : 0.0f;
    f32 ky = a.height > 0 ? m_borderY / static_cast<f32>(a.height) * a.dv : 0.0f;
    for (i32 j = 0; j < kGridPoints; ++j) {
        i32 jj = m_flipY ? 3 - j : j;
        for (i32 i = 0; i < kGridPoints; ++i) {
            i32 ii = m_flipX ? 3 - i : i;
            MeshVertex* v = m_mesh.GetVertex(kGridPoints * j + i);
            if (!v)
                return;
            // The mesh adds the region's origin (u, v) when it writes its vertices.
            v->uv[0] = GridUV(ii, kx, a.du);
            v->uv[1] = GridUV(jj, ky, a.dv);
        }
    }
    m_mesh.SetDirty();
}

void Box9::Draw(Renderer* renderer) {
    m_mesh.SetPosition(m_position);
    m_mesh.SetAlpha(m_alpha);
    m_mesh.Draw(renderer);
    if (gDrawObserver)
        gDrawObserver(*this, gDrawObserverContext);
}

void Box9::GetExtent(Vector3& a, Vector3& b) const {
    a = m_position + Vector3(GridX(0), GridY(0), 0.0f);
    b = m_position + Vector3(GridX(3), GridY(3), 0.0f);
}

void Box9::SetDrawObserver(DrawObserver observer, void* context) {
    gDrawObserver = observer;
    gDrawObserverContext = context;
}
