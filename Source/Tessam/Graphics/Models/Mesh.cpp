// Mesh (implementation).
#include "Tessam/Graphics/Models/Mesh.h"
#include "Tessam/Platform.h"

#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/ValueFunctions.h"

#include <cmath>
#include <cstring>

namespace {

// Default-constructed layout that SetVertexBuffer compares buffers against. DrawWith writes each
// vertex to match it: 12 bytes of position at offset 0, colour bytes at 12..15, and two uv floats
// at 16..23.
const VertexFormat kMeshFormat;  // the default layout: position3, colour, texcoord

// Scales an 8-bit alpha by a float factor, clamps the result to 0..255 and truncates it. For
// example, alpha 0.5 with ownAlpha 255 gives 127.5, stored as 127, and 2.0 with 200 gives 400,
// clamped to 255.
u8 AlphaByte(f32 alpha, u32 ownAlpha) {
    f32 a = alpha * static_cast<f32>(ownAlpha);
    if (!(a > 0.0f))
        return 0;  // also NaN
    if (a >= 255.0f)
        return 255;
    return static_cast<u8>(a);
}

}  // namespace

// Callers that build a VertexBuffer for meshes use this layout, because SetVertexBuffer refuses
// any buffer whose layout differs.
const VertexFormat& MeshVertexFormat() {
    return kMeshFormat;
}

Mesh::Mesh()
    : m_vb(nullptr),
      m_transform(Transform::Identity()),
      m_shader(0),
      m_scale{1.0f, 1.0f, 1.0f},
      m_lightDirection{0.0f, 0.0f, 1.0f},
      m_frame(0),
      m_darkColor(0xFFFFFFFFu),
      m_lightColor(0xFFFFFFFFu),
      m_alpha(1.0f),
      m_dirty(true),
      m_litNormalized(false),
      m_lit(false) {
    // No texture and no region until the game sets one.
    std::memset(static_cast<void*>(&m_animation), 0, sizeof(m_animation));
}

Mesh::~Mesh() {
    m_map.Release();
}

void Mesh::SetVertexBuffer(VertexBuffer* vb) {
    if (vb == m_vb)
        return;
    // Dropping the region here means the next DrawWith allocates a fresh one, sized to the current
    // vertex count, from whichever buffer is stored after this call.
    m_map.Release();
    if (vb && SameLayout(vb->GetFormat(), kMeshFormat)) {
        m_vb = vb;
        m_dirty = true;
    }
}

void Mesh::Build(const Model& model) {
    m_dirty = true;
    m_vertices.RemoveAll();
    m_offsets.RemoveAll();
    m_indices.RemoveAll();
    // Three indices per triangle is an upper bound, because the triangles dropped below add no
    // indices.
    m_indices.Reserve(model.GetTriangleCount() * 3);
    for (i32 i = 0; i < model.GetCornerCount(); ++i) {
        const ModelCorner& corner = model.GetCorner(i);
        // Corners beyond the corner-to-vertex list get vertex -1, which leaves their position and
        // normal zeroed.
        const i32 vertex = i < model.CornerVertices().GetCount() ? model.GetCornerVertex(i) : -1;
        MeshVertex v;
        std::memset(&v, 0, sizeof(v));
        // A corner that reaches no posed position stays at the origin rather than reading
        // past the lists (readers refuse such models; hand-built ones may be unposed).
        const bool posed = vertex >= 0 && model.GetVertex(vertex).position >= 0 &&
                           model.GetVertex(vertex).position < model.PosedPositions().GetCount();
        if (posed) {
            const Vector3& p = model.GetPosition(vertex);
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
        }
        // Posed normals are stored per vertex, so the normal is read by vertex index. The corner's
        // own normal index only decides whether the corner has a normal at all.
        if (corner.normal >= 0 && vertex >= 0 && vertex < model.PosedNormals().GetCount()) {
            const Vector3& n = model.GetNormal(vertex);
            v.normal[0] = n.x;
            v.normal[1] = n.y;
            v.normal[2] = n.z;
        }
        if (corner.texCoord >= 0 && corner.texCoord < model.TexCoords().GetCount()) {
            v.uv[0] = model.GetTexCoord(corner.texCoord).u;
            v.uv[1] = model.GetTexCoord(corner.texCoord).v;
        }
        // Corners without a colour alternate by corner index: even ones are opaque white and odd
        // ones opaque black.
        if (corner.color >= 0 && corner.color < model.Colors().GetCount())
            v.color = model.GetColor(corner.color);
        else
            v.color = (i % 2 == 0) ? 0xFFFFFFFFu : 0xFF000000u;
        m_vertices.Add(v);
        // Each vertex starts with a zero offset. GetOffset lets callers move a vertex without
        // touching its built position.
        m_offsets.Add(Vector3());
    }
    // Every index must name one of this mesh's own vertices: a triangle that reaches past them
    // (a hand-built model can hold one) would draw with another drawable's vertices.
    i32 dropped = 0;
    // Indices are the corner numbers themselves, since vertex i of the mesh is corner i of the
    // model.
    for (i32 t = 0; t < model.GetTriangleCount(); ++t) {
        const ModelTriangle& tri = model.GetTriangle(t);
        bool inside = true;
        for (int k = 0; k < 3; ++k)
            inside = inside && tri.corner[k] >= 0 && tri.corner[k] < m_vertices.GetCount();
        if (!inside) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k)
            m_indices.Add(static_cast<u32>(tri.corner[k]));
    }
    if (dropped > 0)
        DebugPrint("MESH: %d triangles name corners the model does not have; left out\n", dropped);
}

// Each setter only stores its value and marks the mesh dirty. Vertices are rewritten on the next
// draw, not here.
void Mesh::SetAnimation(const SpriteAnimation& animation) {
    m_animation = animation;
    m_dirty = true;
}

void Mesh::SetShader(i32 shader) {
    m_shader = shader;
    m_dirty = true;
}

void Mesh::SetAlpha(f32 alpha) {
    m_alpha = alpha;
    m_dirty = true;
}

// Only the translation entries change, so any rotation and scale already in the transform are
// kept.
void Mesh::SetPosition(const Vector3& p) {
    m_transform.e41 = p.x;
    m_transform.e42 = p.y;
    m_transform.e43 = p.z;
    m_dirty = true;
}

void Mesh::SetTransform(const Transform& t) {
    m_transform = t;
    m_dirty = true;
}

void Mesh::SetFrame(i32 frame) {
    m_frame = frame;
    m_dirty = true;
}

void Mesh::SetScale(f32 x, f32 y, f32 z) {
    m_scale[0] = x;
    m_scale[1] = y;
    m_scale[2] = z;
    m_dirty = true;
}

void Mesh::SetLighting(bool lit, bool normalized, const Vector3& lightDirection, u32 darkColor,
                       u32 lightColor) {
    m_lit = lit;
    m_litNormalized = normalized;
    m_lightDirection[0] = lightDirection.x;
    m_lightDirection[1] = lightDirection.y;
    m_lightDirection[2] = lightDirection.z;
    m_darkColor = darkColor;
    m_lightColor = lightColor;
    m_dirty = true;
}

// An index outside the built vertices is ignored without notice.
void Mesh::SetVertex(i32 i, const MeshVertex& v) {
    if (i < 0 || i >= m_vertices.GetCount())
        return;
    m_vertices[i] = v;
    m_dirty = true;
}

MeshVertex* Mesh::GetVertex(i32 i) {
    return (i >= 0 && i < m_vertices.GetCount()) ? &m_vertices[i] : nullptr;
}

Vector3* Mesh::GetOffset(i32 i) {
    return (i >= 0 && i < m_offsets.GetCount()) ? &m_offsets[i] : nullptr;
}

// When both lighting flags are set, m_lit wins, so normals are then not renormalized.
void Mesh::Draw(Renderer* renderer) {
    if (m_lit)
        DrawLit(renderer);
    else if (m_litNormalized)
        DrawLitNormalized(renderer);
    else
        DrawUnlit(renderer);
}

void Mesh::DrawWith(Renderer* renderer, ColorMode mode) {
    const i32 count = m_vertices.GetCount();
    // A region is allocated again when there is none, when it went stale, or when Build changed
    // the vertex count. Allocation needs a buffer and at least one vertex, and the new region
    // holds no data, hence the dirty flag.
    if ((m_map.IsEmpty() || !m_map.IsValid() || m_map.count != count) && m_vb && count > 0) {
        m_map.Release();
        m_map = m_vb->Allocate(count);
        m_dirty = true;
    }
    // If the lock fails or returns a different count, m_dirty stays true and the write is tried
    // again on the next draw.
    if (m_dirty && m_map.IsValid() && m_map.count == count) {
        VertexLock lock = m_map.Lock(0, count);
        if (lock.data && lock.count == count) {
            const SpriteAnimation& a = m_animation;
            f32 uFrame = a.u, vFrame = a.v;
            // Frames are picked from a grid. With framesX 4 and framesY 2, frame 5 picks column 5
            // % 4 = 1 and row (5 / 4) % 2 = 1, offsetting uv by one du and one dv. A single column
            // or row leaves that axis at its origin.
            if (a.framesX >= 2)
                uFrame = a.u + static_cast<f32>(m_frame % a.framesX) * a.du;
            if (a.framesY >= 2 && a.framesX > 0)
                vFrame = a.v + static_cast<f32>((m_frame / a.framesX) % a.framesY) * a.dv;
            const Vector3 light(m_lightDirection[0], m_lightDirection[1], m_lightDirection[2]);
            for (i32 i = 0; i < count; ++i) {
                const MeshVertex& v = m_vertices[i];
                // The order is offset first, then per-axis scale, then the mesh transform.
                Vector3 p(v.position[0] + m_offsets[i].x, v.position[1] + m_offsets[i].y,
                          v.position[2] + m_offsets[i].z);
                p.x *= m_scale[0];
                p.y *= m_scale[1];
                p.z *= m_scale[2];
                Transform::TransformCoord(m_transform, p);

                u32 argb;
                u8 alpha;
                if (mode == ColorUnlit) {
                    argb = v.color;
                    // Unlit alpha multiplies the mesh alpha by the vertex colour's own alpha byte.
                    alpha = AlphaByte(m_alpha, v.color >> 24);
                } else {
                    Vector3 n(v.normal[0], v.normal[1], v.normal[2]);
                    Transform::TransformNormal(m_transform, n);
                    if (mode == ColorLitNormalized && n.LengthSquared() >= 2.220446e-16f)
                        n = n * (1.0f / n.Length());
                    const f32 d = n.Dot(light);
                    // t is the negated dot product clamped to 0..1. A normal pointing against the
                    // light direction gets the light colour, and one at right angles or facing
                    // along it gets the dark colour. For example, d = -0.5 gives t = 0.5, halfway
                    // between the two.
                    const f32 t = d > -0.0f ? 0.0f : (d < -1.0f ? 1.0f : -d);
                    argb = LerpColor(m_darkColor, m_lightColor, t);
                    // Lit modes ignore the vertex colour's alpha and use the mesh alpha alone.
                    alpha = AlphaByte(m_alpha, 255);
                }
                u8* out = lock.data + static_cast<size_t>(i) * static_cast<size_t>(lock.stride);
                std::memcpy(out, &p.x, 12);
                // Colour is stored as R, G, B, A bytes, reordered from the 0xAARRGGBB value.
                out[12] = static_cast<u8>(argb >> 16);
                out[13] = static_cast<u8>(argb >> 8);
                out[14] = static_cast<u8>(argb);
                out[15] = alpha;
                const f32 uv[2] = {uFrame + v.uv[0], vFrame + v.uv[1]};
                std::memcpy(out + 16, uv, 8);
            }
            m_dirty = false;
        }
    }
    // The draw uses the region's start as base vertex and indices / 3 as the triangle count. It
    // happens whenever the region is valid, whether or not this call wrote the vertices.
    if (m_indices.GetCount() > 0 && m_map.IsValid() && renderer) {
        renderer->SetVertexBuffer(m_vb);
        renderer->SetTexture(0, m_animation.texture);
        renderer->SetShader(m_shader);
        renderer->DrawIndexed(m_map.start, m_indices.GetData(), m_indices.GetCount() / 3);
    }
}
