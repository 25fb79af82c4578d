// Building, weighting, posing, welding and appending models by hand; the binary model file.
#include "ModelFixtures.h"

#include "ModelBinaryWriter.h"
#include "Tessam/Graphics/Models/Model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a corner from indices in the order position, texture coordinate, normal, color; -1 marks
// a list the corner does not use, so C(2) is a corner with a position only.
ModelCorner C(i32 p, i32 t = -1, i32 n = -1, i32 c = -1) {
    return {p, t, n, c};
}

// Checks the three corner indices of triangle t in order, so a triangle with the same corners but
// another winding fails.
void ExpectTriangle(const Model& m, i32 t, i32 a, i32 b, i32 c) {
    const ModelTriangle& tri = m.GetTriangle(t);
    EXPECT_EQ(tri.corner[0], a);
    EXPECT_EQ(tri.corner[1], b);
    EXPECT_EQ(tri.corner[2], c);
}

// Returns a new model, owned by the caller, holding the unit square's four positions
// counterclockwise seen from +z, with no corners or triangles yet.
Model* Quad() {
    Model* m = new Model;
    m->AddPosition({0, 0, 0});
    m->AddPosition({1, 0, 0});
    m->AddPosition({1, 1, 0});
    m->AddPosition({0, 1, 0});
    return m;
}

}  // namespace

// AddPolygon fans from its first corner, so corners 0,1,2,3 give triangles (0,1,2) and (0,2,3);
// equal corners are looked up, not added again.
TEST(ModelBuild, PolygonFansShareEqualCorners) {
    Model m;
    for (int i = 0; i < 5; ++i)
        m.AddPosition({static_cast<f32>(i), 0, 0});
    const ModelCorner quad[4] = {C(0), C(1), C(2), C(3)};
    m.AddPolygon(quad, 4);
    ASSERT_EQ(m.GetTriangleCount(), 2);
    ExpectTriangle(m, 0, 0, 1, 2);
    ExpectTriangle(m, 1, 0, 2, 3);

    // A second polygon re-using corners 2 and 3 shares their entries.
    const ModelCorner tri[3] = {C(2), C(3), C(4)};
    m.AddPolygon(tri, 3);
    // The quad's four corners plus the one new corner for position 4; corners 2 and 3 were found
    // again.
    EXPECT_EQ(m.GetCornerCount(), 5);
    ExpectTriangle(m, 2, 2, 3, 4);

    // Fewer than three corners adds nothing.
    m.AddPolygon(tri, 2);
    // Still the three triangles from the two earlier polygons.
    EXPECT_EQ(m.GetTriangleCount(), 3);
}

// Corners differing only in texture coordinate are two corners, but a vertex is keyed on position
// and normal alone, so both map to one vertex.
TEST(ModelBuild, CornersWithEqualPositionAndNormalShareAVertex) {
    Model m;
    m.AddPosition({0, 0, 0});
    m.AddTexCoord(0, 0);
    m.AddTexCoord(1, 1);
    m.AddNormal({0, 0, 1});
    i32 a = m.FindOrAddCorner(C(0, 0, 0));
    i32 b = m.FindOrAddCorner(C(0, 1, 0));
    EXPECT_NE(a, b);
    EXPECT_EQ(m.GetCornerVertex(a), m.GetCornerVertex(b));
    EXPECT_EQ(m.GetVertexCount(), 1);
    // AddCorner never shares.
    i32 c = m.AddCorner(C(0, 0, 0));
    // Two corners exist, so the new one takes index 2 even though it equals corner a.
    EXPECT_EQ(c, 2);
    // AddCorner also gives the corner a vertex of its own instead of finding a's.
    EXPECT_EQ(m.GetVertexCount(), 2);
    // Look-ups after AddCorner still find the first of equal corners.
    EXPECT_EQ(m.FindOrAddCorner(C(0, 0, 0)), a);
}

// Bone names are compared case by case exactly: "spine" is new, the second "Spine" returns index
// 0, and a fresh bone has parent -1.
TEST(ModelBuild, BonesAreFoundByExactName) {
    Model m;
    EXPECT_EQ(m.AddBone(L"Spine"), 0);
    EXPECT_EQ(m.AddBone(L"spine"), 1);
    EXPECT_EQ(m.AddBone(L"Spine"), 0);
    EXPECT_EQ(m.FindBone(L"spine"), 1);
    EXPECT_EQ(m.FindBone(L"Hip"), -1);
    EXPECT_EQ(m.Bones()[0].parent, -1);
}

// Weight values sit in a pool and AddVertexWeight(vertex, bone, valueIndex) refers to them; a
// vertex holds at most four bone weights.
TEST(ModelWeights, FullVertexKeepsTheLargestWeights) {
    Model m;
    const f32 values[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.35f, 0.05f};
    for (f32 v : values)
        m.AddWeightValue(v);
    for (i32 i = 0; i < 4; ++i)
        m.AddVertexWeight(2, i, i);
    // The record list grows to reach vertex 2, so vertices 0 and 1 get empty records.
    ASSERT_EQ(m.Weights().GetCount(), 3);  // grown with empty records up to the vertex
    EXPECT_EQ(m.Weights()[0].count, 0);

    // Slots held 0.1, 0.2, 0.3, 0.4 for bones 0 to 3; the smallest, in slot 0, is overwritten in
    // place by bone 7 with 0.35, while slot 2 keeps 0.3.
    m.AddVertexWeight(2, 7, 4);  // 0.35 replaces the smallest, 0.1
    const VertexWeights& w = m.Weights()[2];
    EXPECT_EQ(w.count, 4);
    EXPECT_EQ(w.bone[0], 7);
    EXPECT_FLOAT_EQ(w.weight[0], 0.35f);
    EXPECT_FLOAT_EQ(w.weight[2], 0.3f);

    // Pool index 5 is 0.05, smaller than every stored weight, so the record keeps bone 7 in slot 0
    // and 0.2 in slot 1.
    m.AddVertexWeight(2, 8, 5);  // 0.05 is below every stored weight: nothing changes
    EXPECT_EQ(m.Weights()[2].bone[0], 7);
    EXPECT_FLOAT_EQ(m.Weights()[2].weight[1], 0.2f);
}

// Invalid bone or value indices may still grow the list to the vertex, but add no weight.
TEST(ModelWeights, BadIndicesOnlyGrowTheList) {
    Model m;
    m.AddWeightValue(0.5f);
    struct Case {
        i32 vertex, bone, weight;
        i32 expectedRecords;
    } cases[] = {
        {3, -1, -1, 4},  // the Collada reader pads like this
        {1, 0, 9, 4},    // weight index past the pool
        {1, 0, -2, 4},
        {-1, 0, 0, 4},  // negative vertex: nothing at all
    };
    // Vertex 3 grows the list to four records; the later cases are rejected without adding
    // records, and a negative vertex changes nothing at all.
    for (const Case& c : cases) {
        m.AddVertexWeight(c.vertex, c.bone, c.weight);
        EXPECT_EQ(m.Weights().GetCount(), c.expectedRecords);
    }
    // Not one case stored a weight.
    for (const VertexWeights& w : m.Weights())
        EXPECT_EQ(w.count, 0);
}

// Vertex 0 has weights 1 and 3, summing to 4, so they become 0.25 and 0.75; vertex 1's only weight
// is 0, and a zero sum empties its record instead of dividing by zero.
TEST(ModelWeights, NormalizeDividesBySumOrDropsZeroSums) {
    Model m;
    m.AddWeightValue(1.0f);
    m.AddWeightValue(3.0f);
    m.AddWeightValue(0.0f);
    m.AddVertexWeight(0, 0, 0);
    m.AddVertexWeight(0, 1, 1);
    m.AddVertexWeight(1, 0, 2);
    m.NormalizeWeights();
    EXPECT_FLOAT_EQ(m.Weights()[0].weight[0], 0.25f);
    EXPECT_FLOAT_EQ(m.Weights()[0].weight[1], 0.75f);
    EXPECT_EQ(m.Weights()[1].count, 0);
}

// Each posed position is the weighted blend of the position moved by each of its bones, then moved
// by the model transform; a vertex without weights only takes the model transform.
TEST(ModelPose, WeightedPositionsFollowTheirBones) {
    Model m;
    m.AddPosition({0, 0, 0});  // bone 0 only
    m.AddPosition({1, 0, 0});  // half and half
    m.AddPosition({2, 0, 0});  // bone 1 only
    m.AddPosition({3, 0, 0});  // no weights
    m.AddNormal({0, 0, 1});
    for (i32 p = 0; p < 4; ++p)
        m.AddCorner(C(p, -1, 0));
    m.AddBone(L"root");
    m.AddBone(L"tip");
    m.Bones()[1].parent = 0;
    m.AddWeightValue(1.0f);
    m.AddWeightValue(0.5f);
    m.AddVertexWeight(0, 0, 0);
    m.AddVertexWeight(1, 0, 1);
    m.AddVertexWeight(1, 1, 1);
    m.AddVertexWeight(2, 1, 0);
    // The tip bone moves up by 10 and turns a quarter about z.
    Transform pose = Transform::Identity();
    // The quarter turn sends (1,0,0) to (0,-1,0), and e42 then adds 10 in y.
    Transform::RotateAxis(pose, {0, 0, 1}, 1.57079632679f);
    pose.e42 = 10.0f;
    m.Bones()[1].poseMatrix = pose;
    m.SetTransform(Transform::Translation(0, 0, 5));
    m.UpdatePose();

    // Tip alone moves (2,0,0) to (0,-2,0) and then to (0,8,0); half root, half tip, (1,0,0)
    // becomes (1,0,0)/2 plus (0,9,0)/2 = (0.5,4.5,0); each then gains z 5 from the model
    // transform.
    const Vector3 expected[4] = {{0, 0, 5}, {0.5f, 5.0f - 0.5f, 5}, {0, 10.0f - 2.0f, 5}, {3, 0, 5}};
    ASSERT_EQ(m.PosedPositions().GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.PosedPositions()[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(m.PosedPositions()[i].y, expected[i].y, 1e-5) << i;
        EXPECT_NEAR(m.PosedPositions()[i].z, expected[i].z, 1e-5) << i;
    }
    // Normals are directions: no translation, unit length.
    for (i32 v = 0; v < 4; ++v) {
        // The one normal lies on the rotation axis, so the turn leaves it (0,0,1).
        EXPECT_NEAR(m.GetNormal(v).z, 1.0f, 1e-6);
        EXPECT_NEAR(m.GetNormal(v).LengthSquared(), 1.0f, 1e-6);
    }
    // GetPosition reads the posed list: vertex 1 has y 4.5, not its source 0.
    EXPECT_NEAR(m.GetPosition(1).y, 4.5f, 1e-5);
}

// The pose is updated before face normals are computed, the same order BuildSkinnedStrip uses; the
// counterclockwise quad gives +z for both triangles.
TEST(ModelPose, FaceNormalsFollowTheWinding) {
    std::unique_ptr<Model> m(Quad());
    const ModelCorner quad[4] = {C(0), C(1), C(2), C(3)};
    m->AddPolygon(quad, 4);
    m->UpdatePose();
    m->ComputeFaceNormals();
    for (i32 t = 0; t < 2; ++t) {
        EXPECT_FLOAT_EQ(m->GetTriangle(t).faceNormal[0], 0.0f);
        EXPECT_FLOAT_EQ(m->GetTriangle(t).faceNormal[2], 1.0f);
    }
}

// Appending shifts each of b's indices by the size of a's matching list, but -1 stays -1 rather
// than pointing into a's lists.
TEST(ModelAppend, OffsetsIndicesAndKeepsNoneMarkers) {
    std::unique_ptr<Model> a(Quad());
    a->AddColor(0xFF00FF00);
    a->AddCorner(C(0, -1, -1, 0));
    a->AddBone(L"a");
    Model b;
    b.AddPosition({5, 5, 5});
    b.AddTexCoord(0.5f, 0.5f);
    b.AddBone(L"b0");
    b.AddBone(L"b1");
    b.Bones()[1].parent = 0;
    b.AddWeightValue(1.0f);
    b.AddVertexWeight(0, 1, 0);
    b.AddCorner(C(0, 0, -1, -1));
    const i32 fan[3] = {0, 0, 0};
    // Fan of corner 0 three times: one triangle using b's only corner at every point.
    b.AddTriangleFan(fan, 3);

    a->Append(b);
    EXPECT_EQ(a->Positions().GetCount(), 5);
    const ModelCorner& c = a->GetCorner(1);
    // b's position 0 follows a's four positions; its texture coordinate stays 0 because a has
    // none, and its unused color stays -1 although a has one color.
    EXPECT_EQ(c.position, 4);
    EXPECT_EQ(c.texCoord, 0);
    EXPECT_EQ(c.normal, -1);
    EXPECT_EQ(c.color, -1);
    // a's single corner owned vertex 0, so b's corner's vertex becomes 1.
    EXPECT_EQ(a->GetCornerVertex(1), 1);
    // b0's parent -1 is kept, while b1's parent 0 shifts past a's one bone to 1.
    EXPECT_EQ(a->Bones()[1].parent, -1);
    EXPECT_EQ(a->Bones()[2].parent, 1);
    ASSERT_EQ(a->Weights().GetCount(), 5);  // ours padded to our four positions, then theirs
    // Bone 1 of b becomes 2; the unused slot's -1 bone is not shifted.
    EXPECT_EQ(a->Weights()[4].bone[0], 2);
    EXPECT_EQ(a->Weights()[4].bone[1], -1);
    ExpectTriangle(*a, 0, 1, 1, 1);
    // Validate needs the posed data to cover what triangles refer to, which only UpdatePose
    // provides.
    EXPECT_FALSE(a->Validate());  // triangles but not posed yet
    a->UpdatePose();
    EXPECT_TRUE(a->Validate());
}

// The weld written as the plain quadratic algorithm (first of equal entries stays, later ones
// fold into it, one list after the other), to check the fast one against.
namespace {

// Mirrors the Model's lists in standard vectors; each vertex holds a position index and a normal
// index, and each triangle holds three corner indices.
struct PlainModel {
    std::vector<Vector3> normals;
    std::vector<std::pair<f32, f32>> uvs;
    std::vector<u32> colors;
    std::vector<ModelCorner> corners;
    std::vector<i32> cornerVertex;
    std::vector<ModelVertex> vertices;
    std::vector<std::array<i32, 3>> triangles;
};

// For each entry, removes every later equal entry; rewrite runs before the erase so other lists
// can fold the index j into i, and j is not advanced because the next entry slides into place.
template <typename T, typename Eq, typename Rewrite>
void PlainWeldList(std::vector<T>& list, Eq eq, Rewrite rewrite) {
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size();) {
            if (eq(list[i], list[j])) {
                rewrite(static_cast<i32>(i), static_cast<i32>(j));
                list.erase(list.begin() + static_cast<long>(j));
            } else {
                ++j;
            }
        }
    }
}

// Maps a removed index to the kept one and shifts higher indices down by one: keep 1, gone 3 turns
// 3 into 1, 5 into 4 and leaves 2. Since gone is always above keep, -1 is never touched.
void Fold(i32& index, i32 keep, i32 gone) {
    if (index == gone)
        index = keep;
    else if (index > gone)
        --index;
}

// Leaf lists weld first, so corners are compared with their final indices; vertices come last,
// after corners that merged have their vertex references folded.
void PlainWeld(PlainModel& m) {
    // A vertex holds a normal index too, so both corners and vertices fold.
    PlainWeldList(
        m.normals, [](const Vector3& a, const Vector3& b) { return a == b; },
        [&](i32 i, i32 j) {
            for (auto& c : m.corners)
                Fold(c.normal, i, j);
            for (auto& v : m.vertices)
                Fold(v.normal, i, j);
        });
    PlainWeldList(
        m.uvs, [](auto& a, auto& b) { return a == b; },
        [&](i32 i, i32 j) {
            for (auto& c : m.corners)
                Fold(c.texCoord, i, j);
        });
    PlainWeldList(
        m.colors, [](u32 a, u32 b) { return a == b; },
        [&](i32 i, i32 j) {
            for (auto& c : m.corners)
                Fold(c.color, i, j);
        });
    // Dropping a corner also drops its cornerVertex entry to keep the two lists parallel; its
    // vertex stays, but it equals the kept corner's vertex in position and normal, so the vertex
    // pass merges it.
    PlainWeldList(
        m.corners, [](const ModelCorner& a, const ModelCorner& b) { return a == b; },
        [&](i32 i, i32 j) {
            for (auto& t : m.triangles)
                for (auto& k : t)
                    Fold(k, i, j);
            m.cornerVertex.erase(m.cornerVertex.begin() + j);
        });
    PlainWeldList(
        m.vertices,
        [](const ModelVertex& a, const ModelVertex& b) {
            return a.position == b.position && a.normal == b.normal;
        },
        [&](i32 i, i32 j) {
            for (auto& v : m.cornerVertex)
                Fold(v, i, j);
        });
}

}  // namespace

// The fast Weld must give the same lists, indices and order as the plain one; the fixed seed makes
// every run draw the same models.
TEST(ModelWeld, MatchesThePlainAlgorithmOnRandomModels) {
    std::mt19937 rng(1234);
    // The last rounds are large: many equal keys, long probe runs and hash collisions.
    for (int round = 0; round < 44; ++round) {
        // Scale 1 keeps early models tiny; the last four rounds multiply every count and value
        // range by 60.
        const int scale = round < 40 ? 1 : 60;
        Model m;
        PlainModel plain;
        auto pick = [&](int n) { return static_cast<i32>(rng() % static_cast<u32>(n)); };
        const int positions = 3 + pick(4 * scale);
        for (int i = 0; i < positions; ++i)
            m.AddPosition({static_cast<f32>(i), 0, 0});
        const f32 values[] = {0.0f, -0.0f, 1.0f, 0.5f};
        const int normals = 1 + pick(8 * scale);
        for (int i = 0; i < normals; ++i) {
            // With scale 1, pick returns 0, so z is 0 or -0; either way the fast weld must treat
            // them as Vector3's == does.
            const f32 z = static_cast<f32>(pick(scale)) * (pick(2) ? 1.0f : -1.0f);  // -0 and +0 too
            Vector3 n(values[pick(4)], values[pick(2) + 2], z);
            m.AddNormal(n);
            plain.normals.push_back(n);
        }
        const int uvs = 1 + pick(8 * scale);
        for (int i = 0; i < uvs; ++i) {
            // Few distinct values per coordinate, so equal texture coordinates are common.
            f32 u = values[pick(4)] + static_cast<f32>(pick(scale)), v = values[pick(3)];
            m.AddTexCoord(u, v);
            plain.uvs.push_back({u, v});
        }
        const int colors = pick(5 * scale);
        for (int i = 0; i < colors; ++i) {
            // The top byte is fixed and the rest takes at most 3*scale values, so colors repeat
            // often; when none are drawn, corners use -1.
            u32 c = 0xFF000000u | static_cast<u32>(pick(3 * scale));
            m.AddColor(c);
            plain.colors.push_back(c);
        }
        const int corners = 3 + pick(12 * scale);
        for (int i = 0; i < corners; ++i) {
            // pick(n+1)-1 ranges from -1 to n-1, so each field may be unused.
            ModelCorner c = C(pick(positions), pick(uvs + 1) - 1, pick(normals + 1) - 1,
                              colors ? pick(colors + 1) - 1 : -1);
            i32 index = m.AddCorner(c);  // a vertex per corner, so there is plenty to weld
            (void)index;
            plain.corners.push_back(c);
            plain.cornerVertex.push_back(static_cast<i32>(plain.vertices.size()));
            plain.vertices.push_back({c.position, c.normal});
        }
        const int triangles = 1 + pick(6 * scale);
        for (int i = 0; i < triangles; ++i) {
            // Corners are drawn independently, so triangles may repeat a corner.
            const i32 fan[3] = {pick(corners), pick(corners), pick(corners)};
            m.AddTriangleFan(fan, 3);
            plain.triangles.push_back({fan[0], fan[1], fan[2]});
        }

        m.Weld();
        PlainWeld(plain);

        ASSERT_EQ(m.Normals().GetCount(), static_cast<i32>(plain.normals.size())) << round;
        ASSERT_EQ(m.TexCoords().GetCount(), static_cast<i32>(plain.uvs.size())) << round;
        ASSERT_EQ(m.Colors().GetCount(), static_cast<i32>(plain.colors.size())) << round;
        ASSERT_EQ(m.GetCornerCount(), static_cast<i32>(plain.corners.size())) << round;
        ASSERT_EQ(m.GetVertexCount(), static_cast<i32>(plain.vertices.size())) << round;
        for (i32 i = 0; i < m.GetCornerCount(); ++i) {
            EXPECT_TRUE(m.GetCorner(i) == plain.corners[static_cast<size_t>(i)]) << round << " corner " << i;
            EXPECT_EQ(m.GetCornerVertex(i), plain.cornerVertex[static_cast<size_t>(i)]) << round;
        }
        for (i32 i = 0; i < m.GetVertexCount(); ++i) {
            EXPECT_EQ(m.GetVertex(i).position, plain.vertices[static_cast<size_t>(i)].position);
            EXPECT_EQ(m.GetVertex(i).normal, plain.vertices[static_cast<size_t>(i)].normal);
        }
        for (i32 t = 0; t < m.GetTriangleCount(); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(m.GetTriangle(t).corner[k],
                          plain.triangles[static_cast<size_t>(t)][static_cast<size_t>(k)]);
        // The welded model must still pass Validate once posed.
        m.UpdatePose();
        EXPECT_TRUE(m.Validate());
    }
}

// NaN never equals itself, so the two normals stay apart and so do the corners that use them.
TEST(ModelWeld, NaNNormalsAreNeverMerged) {
    Model m;
    m.AddPosition({0, 0, 0});
    m.AddNormal({NAN, 0, 0});
    m.AddNormal({NAN, 0, 0});
    m.AddCorner(C(0, -1, 0));
    m.AddCorner(C(0, -1, 1));
    m.Weld();
    EXPECT_EQ(m.Normals().GetCount(), 2);
    EXPECT_EQ(m.GetCornerCount(), 2);
}

// --- the binary model file ---

namespace {

// Six positions in two rows, index 2i at (i,0,0) and 2i+1 at (i,1,0); two quads share the x=1
// column, and as every corner uses the same normal, texture coordinate and color, that column's
// corners are shared, giving 6 corners and 4 triangles.
void BuildSkinnedStrip(Model& m) {
    // A non-ASCII character checks that the name survives the file.
    m.SetName(L"strip\u00e9");
    for (int i = 0; i < 3; ++i) {
        m.AddPosition({static_cast<f32>(i), 0, 0});
        m.AddPosition({static_cast<f32>(i), 1, 0});
    }
    m.AddNormal({0, 0, 1});
    m.AddTexCoord(0, 0);
    m.AddColor(0x80FF0000);
    const ModelCorner a[4] = {C(0, 0, 0, 0), C(2, 0, 0, 0), C(3, 0, 0, 0), C(1, 0, 0, 0)};
    const ModelCorner b[4] = {C(2, 0, 0, 0), C(4, 0, 0, 0), C(5, 0, 0, 0), C(3, 0, 0, 0)};
    m.AddPolygon(a, 4);
    m.AddPolygon(b, 4);
    m.AddBone(L"root");
    m.AddBone(L"tip");
    m.Bones()[1].parent = 0;
    m.Bones()[1].localMatrix = Transform::Translation(1, 0, 0);
    m.Bones()[1].keys.Add({Transform::Scaling(2, 2, 2), 42u});
    m.AddWeightValue(1.0f);
    m.AddWeightValue(0.5f);
    // Positions 0 and 1 follow the root fully, 2 and 3 take half of each bone, 4 and 5 follow the
    // tip fully.
    for (i32 p = 0; p < 6; ++p) {
        if (p < 2)
            m.AddVertexWeight(p, 0, 0);
        else if (p < 4) {
            m.AddVertexWeight(p, 0, 1);
            m.AddVertexWeight(p, 1, 1);
        } else
            m.AddVertexWeight(p, 1, 0);
    }
    // Posed and with face normals, so every list the file holds is filled.
    m.SetTransform(Transform::Translation(0, 0, 3));
    m.UpdatePose();
    m.ComputeFaceNormals();
}

}  // namespace

TEST(ModelBinary, RoundTripKeepsEveryList) {
    Model source;
    BuildSkinnedStrip(source);
    Array<u8> bytes;
    WriteModelBinary(source, bytes);

    Model loaded;
    // LoadFromBytes returns the bytes it consumed; a good file is consumed to its end.
    EXPECT_EQ(LoadFromBytes(loaded, bytes), static_cast<u32>(bytes.GetCount()));
    EXPECT_TRUE(loaded.GetName() == source.GetName());
    EXPECT_FLOAT_EQ(loaded.GetTransform().e43, 3.0f);
    ASSERT_EQ(loaded.Bones().GetCount(), 2);
    EXPECT_TRUE(loaded.Bones()[1].name == CString<wchar_t>(L"tip"));
    EXPECT_EQ(loaded.Bones()[1].parent, 0);
    ASSERT_EQ(loaded.Bones()[1].keys.GetCount(), 1);
    EXPECT_EQ(loaded.Bones()[1].keys[0].value, 42u);
    EXPECT_FLOAT_EQ(loaded.Bones()[1].keys[0].transform.e22, 2.0f);
    EXPECT_FLOAT_EQ(loaded.Bones()[1].localMatrix.e41, 1.0f);
    ASSERT_EQ(loaded.Weights().GetCount(), 6);
    EXPECT_EQ(loaded.Weights()[2].count, 2);
    EXPECT_EQ(loaded.Weights()[2].bone[1], 1);
    EXPECT_FLOAT_EQ(loaded.Weights()[2].weight[1], 0.5f);
    EXPECT_EQ(loaded.Colors()[0], 0x80FF0000u);

    Array<CornerData> a = FlattenTriangles(source), b = FlattenTriangles(loaded);
    ASSERT_EQ(a.GetCount(), b.GetCount());
    for (i32 i = 0; i < a.GetCount(); ++i) {
        EXPECT_TRUE(a[i].position == b[i].position);
        EXPECT_TRUE(a[i].normal == b[i].normal);
    }
    for (i32 t = 0; t < loaded.GetTriangleCount(); ++t)
        EXPECT_FLOAT_EQ(loaded.GetTriangle(t).faceNormal[2], source.GetTriangle(t).faceNormal[2]);

    // Written again, the same bytes.
    Array<u8> again;
    // Writing the loaded model must reproduce every byte, so loading keeps all that is written.
    WriteModelBinary(loaded, again);
    ASSERT_EQ(again.GetCount(), bytes.GetCount());
    EXPECT_EQ(0, std::memcmp(again.GetData(), bytes.GetData(), static_cast<size_t>(bytes.GetCount())));
}

TEST(ModelBinary, EmptyFileTakesItsTransformAsItStands) {
    Array<u8> bytes;
    for (int i = 0; i < 4 + 64 + 13 * 4; ++i)
        bytes.Add(0);  // name, transform, 13 counts
    Model m;
    m.AddPosition({1, 1, 1});
    // Loading replaces the earlier position rather than adding to it.
    EXPECT_EQ(LoadFromBytes(m, bytes), static_cast<u32>(bytes.GetCount()));
    EXPECT_EQ(m.Positions().GetCount(), 0);
    // The all-zero matrix is taken as stored, not replaced by identity.
    EXPECT_FLOAT_EQ(m.GetTransform().e11, 0.0f);
    EXPECT_FLOAT_EQ(m.GetTransform().e44, 0.0f);
}

TEST(ModelBinary, EveryTruncationIsRefusedWithoutCrashing) {
    Model source;
    BuildSkinnedStrip(source);
    Array<u8> bytes;
    WriteModelBinary(source, bytes);
    // Every prefix shorter than the whole file is rejected with 0 and leaves the model empty.
    for (i32 size = 0; size < bytes.GetCount(); ++size) {
        Model m;
        EXPECT_EQ(LoadFromBytes(m, bytes.GetData(), size), 0u) << size;
        EXPECT_EQ(m.GetTriangleCount(), 0);
        EXPECT_EQ(m.Positions().GetCount(), 0);
    }
}

TEST(ModelBinary, LyingCountsAndIndicesAreRefused) {
    Model source;
    BuildSkinnedStrip(source);
    Array<u8> good;
    WriteModelBinary(source, good);
    // The name is a 4-byte length then 2 bytes per character: 6 characters give 16 bytes, and the
    // position count follows the 64-byte transform at 80.
    const i32 nameBytes = 4 + 2 * source.GetName().GetLength();
    const i32 positionsCount = nameBytes + 64;

    struct Patch {
        const char* what;
        i32 offset;
        u32 value;
    };
    // Triangle records take 24 bytes each at the file's end; stepping back over them and 4 more
    // lands on the triangle count.
    const i32 lastCorner = good.GetCount() - 24 * source.GetTriangleCount() - 4;  // triangle count field
    const Patch patches[] = {
        {"position count past the end", positionsCount, 0x10000000u},
        {"position count negative", positionsCount, 0xFFFFFFFFu},
        {"name length past the end", 0, 0x7FFFFFFFu},
        {"triangle corner outside the corners", lastCorner + 4 + 12, 999u},
        {"triangle corner negative", lastCorner + 4 + 12, 0xFFFFFFFFu},
    };
    for (const Patch& p : patches) {
        Array<u8> bytes = good;
        // Overwrites four bytes of a copy in native byte order; 0xFFFFFFFF reads back as -1 for
        // signed fields.
        std::memcpy(bytes.GetData() + p.offset, &p.value, 4);
        Model m;
        EXPECT_EQ(LoadFromBytes(m, bytes), 0u) << p.what;
        EXPECT_EQ(m.GetTriangleCount(), 0) << p.what;
    }
}
