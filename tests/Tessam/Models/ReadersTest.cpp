// The OBJ reader, and the readers agreeing with each other on the same shapes.
#include "ModelFixtures.h"

#include "ModelBinaryWriter.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ObjParser.h"

#include <gtest/gtest.h>

namespace {

Model* ParseObj(const wchar_t* text, bool expectOk = true) {
    Model* m = new Model;
    ObjParser parser;
    EXPECT_EQ(parser.Parse(CString<wchar_t>(text), m), expectOk) << parser.GetError().c_str();
    return m;
}

}  // namespace

TEST(ObjReader, FaceForms) {
    struct Case {
        const wchar_t* text;
        i32 triangles;
        i32 corners;
        ModelCorner first;  // corner 0
    } cases[] = {
        {L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, 3, {0, -1, -1, -1}},
        {L"v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1//3 2//3 3//3\n",
         1,
         3,
         {0, -1, 2, -1}},
        {L"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         L"vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3 4/4/4\n",
         2,
         4,
         {0, 0, 0, -1}},
        {L"v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1/\n", 1, 3, {0, 0, -1, -1}},
        {L"v 0 0 0\nv 1 0 0\nf 1 2\n", 0, 0, {0, 0, 0, 0}},  // two references: no triangle
        {L"# only a comment\n\n# another\n", 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Model> m(ParseObj(c.text));
        EXPECT_EQ(m->GetTriangleCount(), c.triangles) << "case with " << c.triangles << " triangles";
        ASSERT_EQ(m->GetCornerCount(), c.corners);
        if (c.corners) {
            EXPECT_TRUE(m->GetCorner(0) == c.first);
        }
        EXPECT_EQ(m->PosedPositions().GetCount(), m->Positions().GetCount());  // posed at the end
    }
    // The quad fan shares corners 0 and 2 between its two triangles.
    std::unique_ptr<Model> quad(ParseObj(cases[2].text));
    EXPECT_EQ(quad->GetTriangle(0).corner[0], quad->GetTriangle(1).corner[0]);
    EXPECT_EQ(quad->GetTriangle(0).corner[2], quad->GetTriangle(1).corner[1]);
}

TEST(ObjReader, AxesAndNumbers) {
    std::unique_ptr<Model> m(ParseObj(
        L"v 1 2 3 # a comment\r\nv 1 2\nvt 0.25 0.25\nvt 0.5\nvn 0 1 0\no name\ng group\nusemtl x\n"));
    ASSERT_EQ(m->Positions().GetCount(), 1);  // the line with two numbers adds nothing
    EXPECT_TRUE(m->Positions()[0] == Vector3(1, -2, 3));
    ASSERT_EQ(m->TexCoords().GetCount(), 1);
    EXPECT_FLOAT_EQ(m->TexCoords()[0].u, 0.25f);
    EXPECT_FLOAT_EQ(m->TexCoords()[0].v, 0.75f);
    ASSERT_EQ(m->Normals().GetCount(), 1);
    EXPECT_TRUE(m->Normals()[0] == Vector3(0, -1, 0));  // normals mirror with the positions
}

TEST(ObjReader, BadReferencesAreRefused) {
    const wchar_t* bad[] = {
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n",             // relative indices
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",                // zero
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",                // past the positions
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/2 2/1 3/1\nvt 0 0\n",  // texture coordinate 2 never defined
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//1 3//1\n",       // no normals at all
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 x 3\n",
        L"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n",
    };
    for (const wchar_t* text : bad) {
        std::unique_ptr<Model> m(ParseObj(text, false));
        EXPECT_EQ(m->GetTriangleCount(), 0);
        EXPECT_EQ(m->Positions().GetCount(), 0);
    }
    // A forward reference is fine.
    std::unique_ptr<Model> forward(ParseObj(L"f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"));
    EXPECT_EQ(forward->GetTriangleCount(), 1);
}

TEST(ModelReaders, ObjAndBinaryGiveTheSameCube) {
    std::unique_ptr<Model> obj(ParseObj(kCubeObj));
    ASSERT_EQ(obj->GetTriangleCount(), 12);
    EXPECT_EQ(obj->Positions().GetCount(), 8);
    EXPECT_EQ(obj->GetCornerCount(), 24);  // each face has its own normal
    obj->ComputeFaceNormals();

    Array<u8> bytes;
    WriteModelBinary(*obj, bytes);
    Model binary;
    ASSERT_GT(LoadFromBytes(binary, bytes), 0u);

    Array<CornerData> a = FlattenTriangles(*obj), b = FlattenTriangles(binary);
    ASSERT_EQ(a.GetCount(), 36);
    ASSERT_EQ(b.GetCount(), 36);
    for (i32 i = 0; i < 36; ++i) {
        EXPECT_TRUE(a[i].position == b[i].position) << i;
        EXPECT_TRUE(a[i].normal == b[i].normal) << i;
        EXPECT_EQ(a[i].u, b[i].u);
        EXPECT_EQ(a[i].v, b[i].v);
    }
    // The y mirror reverses the winding, and mirrors the normals with it: every face's
    // geometric normal is then exactly opposite the normal the file gave its corners.
    for (i32 t = 0; t < obj->GetTriangleCount(); ++t) {
        const ModelTriangle& tri = obj->GetTriangle(t);
        Vector3 n = obj->GetNormal(obj->GetCornerVertex(tri.corner[0]));
        Vector3 face(tri.faceNormal[0], tri.faceNormal[1], tri.faceNormal[2]);
        EXPECT_NEAR(n.Dot(face), -1.0f, 1e-5) << t;
    }
}

TEST(ModelReaders, StripFromObjIsTwoQuads) {
    std::unique_ptr<Model> m(ParseObj(kStripObj));
    EXPECT_EQ(m->GetTriangleCount(), 4);
    EXPECT_EQ(m->GetCornerCount(), 6);  // the shared column shares its corners
    Array<CornerData> flat = FlattenTriangles(*m);
    EXPECT_TRUE(flat[0].position == Vector3(0, 0, 0));
    EXPECT_TRUE(flat[1].position == Vector3(1, 0, 0));
    EXPECT_TRUE(flat[2].position == Vector3(1, -1, 0));
    EXPECT_FLOAT_EQ(flat[2].v, 0.0f);
}
