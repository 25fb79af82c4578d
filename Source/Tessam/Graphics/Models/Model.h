// Model: the engine's in-memory 3-D model. Shared pools of positions, normals, texture
// coordinates and colours; corners pick one entry of each pool; triangles are three corners.
// Optional skinning: bones and up to four bone weights per position.
//
// Filled by the binary model reader (LoadBinary), the Collada and OBJ readers, or by hand
// through the building operations. Posed lists are valid after UpdatePose (or as loaded).
//
// Readers validate what they load (Validate): a model whose indices point outside its
// pools is refused rather than drawn.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/Transform.h"
#include "Tessam/Types.h"
#include "Tessam/Vector.h"

class IIOStream;

struct ModelCorner {
    i32 position;
    i32 texCoord;
    i32 normal;
    i32 color;

    bool operator==(const ModelCorner& o) const {
        return position == o.position && texCoord == o.texCoord && normal == o.normal && color == o.color;
    }
};

struct ModelTriangle {
    i32 corner[3];
    f32 faceNormal[3];
};

struct ModelVertex {
    i32 position;
    i32 normal;
};

struct ModelTexCoord {
    f32 u, v;
};

struct VertexWeights {
    i32 bone[4];
    f32 weight[4];
    i32 count;
};

struct BoneKey {
    Transform transform;
    u32 value;
};

struct ModelBone {
    ModelBone();

    CString<wchar_t> name;
    Transform bindMatrix;
    Transform localMatrix;
    Transform poseMatrix;
    Transform skinMatrix;
    i32 parent;
    Array<BoneKey> keys;
};

class Model {
public:
    Model();
    virtual ~Model();

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    void Clear();

    // Reads a binary model file. Returns the bytes read; 0 when the file is damaged (a count
    // that runs past the end of the stream or an index outside its pool), the model is then
    // left empty.
    u32 LoadBinary(IIOStream* stream);

    // Building.
    i32 AddPosition(const Vector3& p);
    i32 AddNormal(const Vector3& n);
    i32 AddTexCoord(f32 u, f32 v);
    i32 AddColor(u32 argb);
    i32 AddWeightValue(f32 w);
    i32 AddCorner(const ModelCorner& corner);
    void AddVertex(i32 cornerIndex, const ModelCorner& corner);
    i32 FindOrAddCorner(const ModelCorner& corner);
    void AddPolygon(const ModelCorner* corners, i32 count);
    void AddPolygon(const Array<ModelCorner>& corners) { AddPolygon(corners.GetData(), corners.GetCount()); }
    void AddTriangleFan(const i32* cornerIndices, i32 count);
    i32 AddBone(const wchar_t* name);
    i32 FindBone(const wchar_t* name) const;
    void AddVertexWeight(i32 vertex, i32 bone, i32 weightIndex);
    void NormalizeWeights();
    void ApplyTransform(const Transform& t);
    // The same for the posed lists (points and unit directions), keeping them in step.
    void ApplyTransformToPose(const Transform& t);
    void Append(const Model& other);
    void ComputeFaceNormals();
    void Weld();
    void UpdatePose();

    // True when every index in corners, vertices, triangles, weights and bone parents names an
    // entry of its pool (-1 meaning none where the format allows it), every triangle corner
    // reaches a position, and, when there are triangles, the posed lists cover them. Readers
    // call it on the posed model they return.
    bool Validate() const;

    // Accessors.
    i32 GetCornerCount() const { return m_corners.GetCount(); }
    i32 GetTriangleCount() const { return m_triangles.GetCount(); }
    i32 GetVertexCount() const { return m_vertices.GetCount(); }
    const ModelCorner& GetCorner(i32 i) const { return m_corners[i]; }
    const ModelTriangle& GetTriangle(i32 i) const { return m_triangles[i]; }
    const ModelTexCoord& GetTexCoord(i32 i) const { return m_texCoords[i]; }
    u32 GetColor(i32 i) const { return m_colors[i]; }
    i32 GetCornerVertex(i32 corner) const { return m_cornerVertex[corner]; }
    const ModelVertex& GetVertex(i32 vertex) const { return m_vertices[vertex]; }
    // The posed position of the vertex's position index.
    const Vector3& GetPosition(i32 vertex) const { return m_posedPositions[m_vertices[vertex].position]; }
    // The posed normal of the vertex.
    const Vector3& GetNormal(i32 vertex) const { return m_posedNormals[vertex]; }

    const Array<Vector3>& Positions() const { return m_positions; }
    const Array<Vector3>& Normals() const { return m_normals; }
    const Array<ModelTexCoord>& TexCoords() const { return m_texCoords; }
    const Array<u32>& Colors() const { return m_colors; }
    const Array<f32>& WeightValues() const { return m_weightValues; }
    const Array<VertexWeights>& Weights() const { return m_vertexWeights; }
    const Array<ModelCorner>& Corners() const { return m_corners; }
    const Array<ModelTriangle>& Triangles() const { return m_triangles; }
    const Array<i32>& CornerVertices() const { return m_cornerVertex; }
    const Array<ModelVertex>& Vertices() const { return m_vertices; }
    const Array<Vector3>& PosedPositions() const { return m_posedPositions; }
    const Array<Vector3>& PosedNormals() const { return m_posedNormals; }
    ArrayFixed<ModelBone>& Bones() { return m_bones; }
    const ArrayFixed<ModelBone>& Bones() const { return m_bones; }

    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }
    void SetTransform(const Transform& t) { m_transform = t; }
    const CString<wchar_t>& GetName() const { return m_name; }
    void SetName(const CString<wchar_t>& name) { m_name = name; }

private:
    void InvalidateLookups() { m_lookupsValid = false; }
    void BuildLookups();

    Array<Vector3> m_positions;
    Array<Vector3> m_normals;
    Array<ModelTexCoord> m_texCoords;
    Array<u32> m_colors;
    ArrayFixed<ModelBone> m_bones;
    Array<f32> m_weightValues;
    Array<VertexWeights> m_vertexWeights;
    Array<ModelCorner> m_corners;
    Array<ModelTriangle> m_triangles;
    Array<i32> m_cornerVertex;
    Array<ModelVertex> m_vertices;
    Array<Vector3> m_posedPositions;
    Array<Vector3> m_posedNormals;
    Transform m_transform;
    CString<wchar_t> m_name;

    // Hash indexes over corners (all four indices) and vertices (position, normal), so that
    // building a large model by corner look-up stays linear. Rebuilt lazily after anything
    // that rewrites the lists.
    struct LookupTable {
        struct Slot {
            u32 hash;
            i32 index;
        };
        Array<Slot> slots;
        i32 used = 0;
        void Reset() {
            slots.Clear();
            used = 0;
        }
    };
    LookupTable m_cornerLookup;
    LookupTable m_vertexLookup;
    bool m_lookupsValid = false;
};
