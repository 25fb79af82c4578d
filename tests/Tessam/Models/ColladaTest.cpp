// The Collada reader: its conventions (transposed matrices, flipped v, reversed winding),
// skins and armatures, agreement with the OBJ reader, and refusal of bad indices.
#include "ModelFixtures.h"

#include "ModelBinaryWriter.h"
#include "Tessam/Graphics/Models/ColladaParser.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ObjParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Writes each vector as three space-separated numbers, each followed by a space, and negates y
// when mirrorY is set. std::to_wstring prints six decimals, so (1, 2, 3) with mirrorY becomes
// "1.000000 -2.000000 3.000000 ". GeometryLike passes false because the model it copies already
// holds mirrored values.
std::wstring Floats(const Array<Vector3>& list, bool mirrorY) {
    std::wstring s;
    for (const Vector3& v : list) {
        s += std::to_wstring(v.x) + L" " + std::to_wstring(mirrorY ? -v.y : v.y) + L" " +
             std::to_wstring(v.z) + L" ";
    }
    return s;
}

// The float_array count is count * stride, the number of floats, while the accessor count is
// count, the number of tuples. For example, four positions with stride 3 give a float_array count
// of 12 and an accessor count of 4. The array id is id + "-array", so the accessor's "#" reference
// names it.
std::wstring Source(const std::wstring& id, const std::wstring& numbers, int count, int stride) {
    return L"<source id=\"" + id + L"\"><float_array id=\"" + id + L"-array\" count=\"" +
           std::to_wstring(count * stride) + L"\">" + numbers +
           L"</float_array><technique_common><accessor source=\"#" + id + L"-array\" count=\"" +
           std::to_wstring(count) + L"\" stride=\"" + std::to_wstring(stride) +
           L"\"/></technique_common></source>";
}

// The controller and scene libraries are always written, even when they are empty. A geometry-only
// caller therefore gets an empty library_controllers and an empty visual_scene "Scene".
std::wstring Document(const std::wstring& geometries, const std::wstring& controllers = L"",
                      const std::wstring& scene = L"") {
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">"
           L"<library_geometries>" +
           geometries +
           L"</library_geometries>"
           L"<library_controllers>" +
           controllers +
           L"</library_controllers>"
           L"<library_visual_scenes><visual_scene id=\"Scene\">" +
           scene +
           L"</visual_scene></library_visual_scenes>"
           L"</COLLADA>";
}

// A Collada geometry that reads back as the given OBJ-read model: positions and normals
// carry the OBJ reader's y mirror already, texture coordinates are written as the OBJ file
// had them, and every triangle is written backwards (the reader reverses it again).
std::wstring GeometryLike(const Model& m, const std::wstring& id) {
    // The Collada reader stores 1 - v: the first test reads 0.25 back as 0.75. Writing 1 - t.v
    // therefore makes the value read back equal t.v.
    std::wstring uv;
    for (const ModelTexCoord& t : m.TexCoords())
        uv += std::to_wstring(t.u) + L" " + std::to_wstring(1.0f - t.v) + L" ";
    // p holds three indices per corner (position, normal, texcoord), matching the offsets 0, 1 and
    // 2 of the triangle inputs below.
    std::wstring p;
    for (i32 t = 0; t < m.GetTriangleCount(); ++t) {
        // k runs 2, 1, 0, so each triangle goes out reversed. The reader reverses it again, and
        // the OBJ winding comes back.
        for (int k = 2; k >= 0; --k) {
            const ModelCorner& c = m.GetCorner(m.GetTriangle(t).corner[k]);
            // These are the corner's own indices into the model's arrays. This works because the
            // sources below list Positions, Normals and TexCoords in their stored order.
            p += std::to_wstring(c.position) + L" " + std::to_wstring(c.normal) + L" " +
                 std::to_wstring(c.texCoord) + L" ";
        }
    }
    // The vertices element carries only POSITION. Normals and uvs come from the triangle inputs at
    // offsets 1 and 2, and the uv source uses stride 2.
    return L"<geometry id=\"" + id + L"\" name=\"" + id + L"\"><mesh>" +
           Source(id + L"-pos", Floats(m.Positions(), false), m.Positions().GetCount(), 3) +
           Source(id + L"-nrm", Floats(m.Normals(), false), m.Normals().GetCount(), 3) +
           Source(id + L"-uv", uv, m.TexCoords().GetCount(), 2) + L"<vertices id=\"" + id +
           L"-vtx\"><input semantic=\"POSITION\" source=\"#" + id +
           L"-pos\"/></vertices>"
           L"<triangles count=\"" +
           std::to_wstring(m.GetTriangleCount()) +
           L"\">"
           L"<input semantic=\"VERTEX\" source=\"#" +
           id +
           L"-vtx\" offset=\"0\"/>"
           L"<input semantic=\"NORMAL\" source=\"#" +
           id +
           L"-nrm\" offset=\"1\"/>"
           L"<input semantic=\"TEXCOORD\" source=\"#" +
           id +
           L"-uv\" offset=\"2\" set=\"0\"/>"
           L"<p>" +
           p + L"</p></triangles></mesh></geometry>";
}

// Runs one ColladaParser over the text into out and returns Parse's result. When the caller asks
// for the error text, it is copied whether or not parsing succeeded.
bool ParseCollada(const std::wstring& text, Model& out, std::string* error = nullptr) {
    ColladaParser parser;
    bool ok = parser.Parse(CString<wchar_t>(text.c_str()), &out);
    if (error)
        *error = parser.GetError().c_str();
    return ok;
}

// One triangle and one quad over four positions; inputs given by the caller.
std::wstring SmallMesh(const std::wstring& inputs, const std::wstring& primitives,
                       const std::wstring& extraSources = L"") {
    // The mesh has four positions, four normals and four uvs, so valid position indices are 0..3.
    // Because the counts match, a caller's vertices element can add NORMAL or TEXCOORD inputs,
    // which the reader then indexes by the position index.
    return Document(L"<geometry id=\"g\" name=\"small\"><mesh>" +
                    Source(L"pos", L"0 0 0  1 0 0  1 1 0  0 1 0", 4, 3) +
                    Source(L"nrm", L"0 0 1  0 0 -1  0 1 0  1 0 0", 4, 3) +
                    Source(L"uv", L"0.25 0.25  1 0  1 1  0 1", 4, 2) + extraSources +
                    L"<vertices id=\"vtx\"><input semantic=\"POSITION\" source=\"#pos\"/>" + inputs +
                    L"</vertices>" + primitives + L"</mesh></geometry>");
}

}  // namespace

// The triangle lists positions 0, 1, 2, and the reader stores its corners as 2, 1, 0.
TEST(ColladaReader, TrianglesAreReadBackwards) {
    Model m;
    ASSERT_TRUE(ParseCollada(
        SmallMesh(L"<input semantic=\"TEXCOORD\" source=\"#uv\"/>",
                  L"<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#vtx\" offset=\"0\"/>"
                  L"<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                  L"<p>0 0 1 1 2 2</p></triangles>"),
        m));
    ASSERT_EQ(m.GetTriangleCount(), 1);
    const ModelTriangle& t = m.GetTriangle(0);
    EXPECT_EQ(m.GetCorner(t.corner[0]).position, 2);
    EXPECT_EQ(m.GetCorner(t.corner[1]).position, 1);
    EXPECT_EQ(m.GetCorner(t.corner[2]).position, 0);
    // With NORMAL at offset 1, p gives the three corners normals 0, 1 and 2. After reversal,
    // corner 0 takes normal 2.
    EXPECT_EQ(m.GetCorner(t.corner[0]).normal, 2);
    // No TEXCOORD input on the triangles, but the vertices brought as many texture coordinates
    // as positions: they share the position index.
    EXPECT_EQ(m.GetCorner(t.corner[2]).texCoord, 0);
    // Texcoord 0 is (0.25, 0.25) in the source, and its v reads back as 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(m.GetTexCoord(0).u, 0.25f);
    EXPECT_FLOAT_EQ(m.GetTexCoord(0).v, 0.75f);
}

// A polylist with vcount 4 is one quad, which the reader splits into two triangles.
TEST(ColladaReader, PolylistFansAndNormalFallback) {
    Model m;
    ASSERT_TRUE(ParseCollada(
        SmallMesh(L"<input semantic=\"NORMAL\" source=\"#nrm\"/>",
                  L"<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#vtx\" offset=\"0\"/>"
                  L"<vcount>4</vcount><p>0 1 2 3</p></polylist>"),
        m));
    ASSERT_EQ(m.GetTriangleCount(), 2);
    // Reversed: corners hold positions 3, 2, 1, 0; fan (c0, c1, c2), (c0, c2, c3).
    EXPECT_EQ(m.GetCorner(m.GetTriangle(0).corner[0]).position, 3);
    // Triangle 1 is (c0, c2, c3), and c3 holds position 0.
    EXPECT_EQ(m.GetCorner(m.GetTriangle(1).corner[2]).position, 0);
    // No NORMAL input but as many normals as positions: the position index is the normal index.
    for (i32 c = 0; c < m.GetCornerCount(); ++c)
        EXPECT_EQ(m.GetCorner(c).normal, m.GetCorner(c).position);
    // With no controller in the document, the model has no bones.
    EXPECT_TRUE(m.Bones().IsEmpty());
}

// Reads kCubeObj with the OBJ reader, writes that model back out as Collada through GeometryLike,
// and compares the two corner by corner.
TEST(ColladaReader, SameCubeAsTheObjReader) {
    Model obj;
    ObjParser objParser;
    ASSERT_TRUE(objParser.Parse(CString<wchar_t>(kCubeObj), &obj));
    Model dae;
    std::string error;
    ASSERT_TRUE(ParseCollada(Document(GeometryLike(obj, L"cube")), dae, &error)) << error;

    // Six quads, each split into two triangles, give 12 triangles and 36 corners.
    Array<CornerData> a = FlattenTriangles(obj), b = FlattenTriangles(dae);
    ASSERT_EQ(a.GetCount(), 36);
    ASSERT_EQ(b.GetCount(), 36);
    for (i32 i = 0; i < 36; ++i) {
        // Exact == holds here because every cube coordinate and normal component is a whole
        // number, which survives to_wstring's six decimals unchanged.
        EXPECT_TRUE(a[i].position == b[i].position) << i;
        EXPECT_TRUE(a[i].normal == b[i].normal) << i;
        EXPECT_FLOAT_EQ(a[i].u, b[i].u) << i;
        EXPECT_FLOAT_EQ(a[i].v, b[i].v) << i;
    }
    EXPECT_EQ(dae.GetCornerCount(), obj.GetCornerCount());  // welded back to shared corners
}

namespace {

// Two bones along x; vertices at x = 0, 1, 2 (two rows). Column 0 follows the root, column 2
// the tip, the middle column both equally (weights 2 and 2, normalised to a half each).
std::wstring SkinnedStrip(const std::wstring& sceneMatrix) {
    // Six positions form three columns at x = 0, 1, 2 and two rows at y = 0, 1, and two quads give
    // four triangles. In the controller, vertices 0 and 1 weigh root by 1, vertices 4 and 5 weigh
    // tip by 1, and vertices 2 and 3 weigh root by 2 and tip by 2.
    std::wstring geometry =
        L"<geometry id=\"strip-mesh\" name=\"strip\"><mesh>" +
        Source(L"strip-pos", L"0 0 0 0 1 0 1 0 0 1 1 0 2 0 0 2 1 0", 6, 3) +
        L"<vertices id=\"strip-vtx\"><input semantic=\"POSITION\" source=\"#strip-pos\"/></vertices>"
        L"<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#strip-vtx\" offset=\"0\"/>"
        L"<vcount>4 4</vcount><p>1 3 2 0 3 5 4 2</p></polylist></mesh></geometry>";
    // Inverse bind matrices, written row by row as Collada does: translation in the last column.
    std::wstring controller =
        L"<controller id=\"skin\"><skin source=\"#strip-mesh\">"
        L"<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>"
        L"<source id=\"joints\"><Name_array id=\"joints-array\" count=\"2\">root tip</Name_array>"
        L"<technique_common><accessor source=\"#joints-array\" count=\"2\" "
        L"stride=\"1\"/></technique_common></source>" +
        Source(L"binds", L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1", 2, 16) +
        Source(L"weights", L"1 2", 2, 1) +
        L"<joints><input semantic=\"JOINT\" source=\"#joints\"/><input semantic=\"INV_BIND_MATRIX\" "
        L"source=\"#binds\"/></joints>"
        L"<vertex_weights count=\"6\"><input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
        L"<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>"
        L"<vcount>1 1 2 2 1 1</vcount><v>0 0 0 0 0 1 1 1 0 1 1 1 1 0 1 "
        L"0</v></vertex_weights></skin></controller>";
    // Root's node is the identity, and tip, nested inside root, is moved +1 along x. StripNode
    // applies the caller's matrix and instances both the controller and the strip geometry. Lost
    // instances a geometry id that no geometry has.
    std::wstring scene =
        L"<node id=\"Armature\" name=\"Armature\" type=\"NODE\">"
        L"<node id=\"root\" name=\"root\" sid=\"root\" type=\"JOINT\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 "
        L"1</matrix>"
        L"<node id=\"tip\" name=\"tip\" sid=\"tip\" type=\"JOINT\"><matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 "
        L"1</matrix></node>"
        L"</node></node>"
        L"<node id=\"StripNode\" name=\"StripNode\" type=\"NODE\"><matrix>" +
        sceneMatrix +
        L"</matrix>"
        L"<instance_controller url=\"#skin\"/><instance_geometry url=\"#strip-mesh\"/></node>"
        L"<node id=\"Lost\" name=\"Lost\"><translate>5 5 5</translate><instance_geometry "
        L"url=\"#nothing\"/></node>";
    return Document(geometry, controller, scene);
}

}  // namespace

// The scene matrix is row-major with 7 in the last column, which is a translation of 7 along z.
TEST(ColladaReader, SkinArmatureAndSceneNode) {
    Model m;
    std::string error;
    ASSERT_TRUE(ParseCollada(SkinnedStrip(L"1 0 0 0 0 1 0 0 0 0 1 7 0 0 0 1"), m, &error)) << error;

    ASSERT_EQ(m.Bones().GetCount(), 2);
    // Bone 1 carries tip's inverse bind matrix, and its parent is 0, the root bone.
    EXPECT_EQ(m.Bones()[0].parent, -1);
    EXPECT_EQ(m.Bones()[1].parent, 0);
    EXPECT_FLOAT_EQ(m.Bones()[1].bindMatrix.e41, -1.0f);  // transposed: translation in row 4
    EXPECT_FLOAT_EQ(m.Bones()[1].bindMatrix.e14, 0.0f);
    // Tip's node matrix, +1 in the last column, is transposed into row 4 in the same way.
    EXPECT_FLOAT_EQ(m.Bones()[1].localMatrix.e41, 1.0f);

    ASSERT_EQ(m.Weights().GetCount(), 6);
    EXPECT_EQ(m.Weights()[0].count, 1);
    // Vertex 0 has a single influence, root, with weight 1.
    EXPECT_FLOAT_EQ(m.Weights()[0].weight[0], 1.0f);
    ASSERT_EQ(m.Weights()[2].count, 2);
    // Vertex 2 weighs root and tip by 2 each; dividing by their sum of 4 gives 0.5 each.
    EXPECT_FLOAT_EQ(m.Weights()[2].weight[0], 0.5f);
    EXPECT_FLOAT_EQ(m.Weights()[2].weight[1], 0.5f);

    // The scene node's matrix moved the geometry by 7 along z; the node that names nothing did nothing.
    for (const Vector3& p : m.Positions())
        EXPECT_FLOAT_EQ(p.z, 7.0f);
    // Position 4 is (2, 0, 0) in the source, and the z translation leaves its x unchanged.
    EXPECT_FLOAT_EQ(m.Positions()[4].x, 2.0f);
    EXPECT_TRUE(m.GetName().IsEmpty());  // the output's own name; the geometry's went with it
    // The two quads split into four triangles.
    EXPECT_EQ(m.GetTriangleCount(), 4);

    // Posing the tip: bind (-1 along x) then pose (rotate a quarter about z, back to +1 along x).
    Transform pose = Transform::Identity();
    // Rotates a quarter turn (pi / 2) about z, and e41 then adds +1 along x.
    Transform::RotateAxis(pose, {0, 0, 1}, 1.57079632679f);
    pose.e41 = 1.0f;
    m.Bones()[1].poseMatrix = pose;
    m.UpdatePose();
    // Vertex 4 is weighted to tip alone.
    const Vector3& tip = m.PosedPositions()[4];  // (2, 0, 7): local (1, 0, 7) -> (0, -1, 7) -> (1, -1, 7)
    EXPECT_NEAR(tip.x, 1.0f, 1e-5);
    EXPECT_NEAR(tip.y, -1.0f, 1e-5);
    // Vertex 0 follows root alone, and the test leaves root's pose untouched.
    const Vector3& root = m.PosedPositions()[0];
    EXPECT_NEAR(root.x, 0.0f, 1e-5);
    EXPECT_NEAR(root.y, 0.0f, 1e-5);
    const Vector3& middle =
        m.PosedPositions()[2];  // half of (1, 0) and half of (1, 0) rotated: (0, 0) + 1 -> (1, 0)
    EXPECT_NEAR(middle.x, 1.0f, 1e-5);
    EXPECT_NEAR(middle.y, 0.0f, 1e-5);

    // And the skin survives the binary model file.
    Array<u8> bytes;
    // Writes the posed, skinned model to bytes and reads it back. LoadFromBytes returns
    // LoadBinary's result, which is above 0 when the file is accepted.
    WriteModelBinary(m, bytes);
    Model loaded;
    ASSERT_GT(LoadFromBytes(loaded, bytes), 0u);
    EXPECT_EQ(loaded.Bones()[1].parent, 0);
    EXPECT_FLOAT_EQ(loaded.Weights()[3].weight[1], 0.5f);
    // The loaded model gives the posed tip y of -1 without the test posing it again.
    EXPECT_NEAR(loaded.PosedPositions()[4].y, -1.0f, 1e-5);
}

// With the node named Rig instead of Armature, the reader gives tip no parent and takes no local
// translation from its node.
TEST(ColladaReader, NoArmatureLeavesBonesUnparented) {
    std::wstring text = SkinnedStrip(L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    const std::wstring from = L"name=\"Armature\"";
    // The pattern name="Armature" appears once: the node's id attribute differs from it by its
    // attribute name.
    text.replace(text.find(from), from.size(), L"name=\"Rig\"");
    Model m;
    ASSERT_TRUE(ParseCollada(text, m));
    EXPECT_EQ(m.Bones()[1].parent, -1);
    EXPECT_FLOAT_EQ(m.Bones()[1].localMatrix.e41, 0.0f);
}

// Each refused case must fail, give a non-empty error, and leave the model with no triangles and
// no positions.
TEST(ColladaReader, BadDocuments) {
    const std::wstring vtx = L"<input semantic=\"VERTEX\" source=\"#vtx\" offset=\"0\"/>";
    struct Case {
        const char* what;
        std::wstring text;
    } refused[] = {
        {"position index past the source",
         SmallMesh(L"", L"<triangles>" + vtx + L"<p>0 1 4</p></triangles>")},
        {"negative index", SmallMesh(L"", L"<triangles>" + vtx + L"<p>0 -1 2</p></triangles>")},
        {"no VERTEX input", SmallMesh(L"",
                                      L"<triangles><input semantic=\"NORMAL\" source=\"#nrm\" "
                                      L"offset=\"0\"/><p>0 1 2</p></triangles>")},
        {"vcount longer than p",
         SmallMesh(L"", L"<polylist>" + vtx + L"<vcount>3 3</vcount><p>0 1 2</p></polylist>")},
        {"normal index past its source",
         SmallMesh(
             L"",
             L"<triangles>" + vtx +
                 L"<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/><p>0 0 1 9 2 0</p></triangles>")},
        {"joint past the joints",
         [] {
             // "<v>0 0" is vertex 0's first influence. The six replaced characters turn it into
             // joint 5, where only joints 0 and 1 exist.
             std::wstring t = SkinnedStrip(L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
             t.replace(t.find(L"<v>0 0"), 6, L"<v>5 0");
             return t;
         }()},
        {"weights for more vertices than positions",
         [] {
             std::wstring t = SkinnedStrip(L"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
             // The replaced element is 28 characters long. The new one has seven vcount entries
             // against six positions.
             t.replace(t.find(L"<vcount>1 1 2 2 1 1</vcount>"), 28, L"<vcount>1 1 2 2 1 1 0</vcount>");
             return t;
         }()},
    };
    for (const Case& c : refused) {
        Model m;
        std::string error;
        EXPECT_FALSE(ParseCollada(c.text, m, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(m.GetTriangleCount(), 0) << c.what;
        EXPECT_EQ(m.Positions().GetCount(), 0) << c.what;
    }
    // Nothing Collada in it: an empty model, not an error.
    const std::wstring empty[] = {L"<COLLADA/>", L"<a><b>text</b></a>", L"<", L""};
    // A bare COLLADA root, unrelated XML, a lone '<' and empty text all parse successfully into a
    // model with no triangles.
    for (const std::wstring& text : empty) {
        Model m;
        EXPECT_TRUE(ParseCollada(text, m));
        EXPECT_EQ(m.GetTriangleCount(), 0);
    }
}
