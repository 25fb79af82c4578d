// Meshes built from models and drawn headless through the renderer, read back from the
// frame buffer; and the "model" maker choosing its reader.
#include "../Graphics/GraphicsFixture.h"
#include "ModelFixtures.h"

#include "ModelBinaryWriter.h"
#include "Tessam/Graphics/Models/Mesh.h"
#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Graphics/Models/ModelMaker.h"
#include "Tessam/Graphics/Models/ObjParser.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/ResourceParams.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A square from (x0, y0) to (x1, y1) in pixels, uv 0..1, optional colours per corner.
void SquareModel(Model& m, f32 x0, f32 y0, f32 x1, f32 y1, const u32* colors = nullptr) {
    m.AddPosition({x0, y0, 0});
    m.AddPosition({x1, y0, 0});
    m.AddPosition({x1, y1, 0});
    m.AddPosition({x0, y1, 0});
    m.AddTexCoord(0, 0);
    m.AddTexCoord(1, 0);
    m.AddTexCoord(1, 1);
    m.AddTexCoord(0, 1);
    m.AddNormal({0, 0, -1});
    for (int i = 0; i < 4; ++i) {
        i32 color = -1;
        if (colors)
            color = m.AddColor(colors[i]);
        m.AddCorner({i, i, 0, color});
    }
    const i32 fan[4] = {0, 1, 2, 3};
    m.AddTriangleFan(fan, 4);
    m.UpdatePose();
}

}  // namespace

using MeshTest = GraphicsTest;

TEST_F(MeshTest, BuildTakesCornersInOrderAndAlternatesMissingColours) {
    Model m;
    SquareModel(m, 0, 0, 10, 10);
    Mesh mesh;
    mesh.Build(m);
    ASSERT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(mesh.GetIndexCount(), 6);
    const u32 expected[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.GetVertex(i)->color, expected[i]) << i;
    EXPECT_FLOAT_EQ(mesh.GetVertex(2)->position[0], 10.0f);
    EXPECT_FLOAT_EQ(mesh.GetVertex(2)->uv[1], 1.0f);
    EXPECT_FLOAT_EQ(mesh.GetVertex(3)->normal[2], -1.0f);
    EXPECT_EQ(mesh.GetVertex(4), nullptr);
}

// A hand-built model can hold triangles whose corners it does not have; the mesh leaves them
// out instead of handing the renderer indices into other drawables' vertices.
TEST_F(MeshTest, TrianglesNamingMissingCornersAreLeftOut) {
    Model m;
    SquareModel(m, 0, 0, 10, 10);
    const i32 bad[3][3] = {{0, 2, 4}, {-1, 1, 2}, {3, 2, 1000}};
    for (const auto& corners : bad)
        m.AddTriangleFan(corners, 3);
    Mesh mesh;
    mesh.Build(m);
    ASSERT_EQ(mesh.GetIndexCount(), 6) << "only the square's two triangles";
}

TEST_F(MeshTest, DrawsVertexColoursWhereTheTransformPutsThem) {
    const u32 red = 0xFFFF0000u;
    const u32 colors[4] = {red, red, red, red};
    Model m;
    SquareModel(m, 0, 0, 16, 16, colors);
    Mesh mesh;
    mesh.SetVertexBuffer(vb);
    mesh.Build(m);
    mesh.SetShader(12);  // vertex colour, opaque
    mesh.SetPosition({8, 24, 0});

    ClearScreen(0, 0, 64);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(16, 32), {255, 0, 0});
    ExpectNear(Pixel(4, 32), {0, 0, 64});   // left of it
    ExpectNear(Pixel(16, 44), {0, 0, 64});  // below it

    // Moved and scaled: only the new place is drawn, from the same region.
    const i32 start = mesh.GetMap().start;
    mesh.SetPosition({40, 40, 0});
    mesh.SetScale(0.5f, 0.5f, 1.0f);
    ClearScreen(0, 0, 64);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(43, 43), {255, 0, 0});
    ExpectNear(Pixel(16, 32), {0, 0, 64});
    ExpectNear(Pixel(50, 50), {0, 0, 64});
    EXPECT_EQ(mesh.GetMap().start, start);

    // Preset 0 draws nothing.
    mesh.SetShader(0);
    ClearScreen(0, 0, 64);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(43, 43), {0, 0, 64});
}

TEST_F(MeshTest, FrameSelectsTheCellOfTheAnimationGrid) {
    // A 4 x 2 texture: each texel is one frame of a 4 x 2 grid, each its own colour.
    u8 px[4 * 2 * 4];
    for (int i = 0; i < 8; ++i) {
        px[i * 4 + 0] = static_cast<u8>(30 * i);
        px[i * 4 + 1] = static_cast<u8>(255 - 30 * i);
        px[i * 4 + 2] = static_cast<u8>(i == 5 ? 255 : 0);
        px[i * 4 + 3] = 255;
    }
    TextureGL* tex = new TextureGL("grid");
    ASSERT_TRUE(tex->CreateFromTexture(px, 4, 2, 4));
    textures.push_back(tex);
    SpriteAnimation anim(tex);
    anim.Set(tex, 0, 0, 1, 1, 8, 4, 2);

    Model m;
    SquareModel(m, 8, 8, 56, 56);
    Mesh mesh;
    mesh.SetVertexBuffer(vb);
    mesh.Build(m);
    // The model's uv runs 0..1 over the frame: scale it to one frame's size.
    for (i32 i = 0; i < mesh.GetVertexCount(); ++i) {
        mesh.GetVertex(i)->uv[0] = mesh.GetVertex(i)->uv[0] * anim.du * 0.5f + anim.du * 0.25f;
        mesh.GetVertex(i)->uv[1] = mesh.GetVertex(i)->uv[1] * anim.dv * 0.5f + anim.dv * 0.25f;
    }
    mesh.SetAnimation(anim);
    mesh.SetShader(3);  // opaque texture
    mesh.SetFrame(5);   // column 1, row 1
    ClearScreen(0, 0, 0);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(32, 32), {150, 105, 255});
}

TEST_F(MeshTest, RefusesAForeignLayoutAndReallocatesItsRegion) {
    Model m;
    SquareModel(m, 0, 0, 8, 8);
    Mesh mesh;
    mesh.SetVertexBuffer(vb);
    mesh.Build(m);
    mesh.SetShader(12);
    mesh.Draw(renderer);
    renderer->Flush();
    ASSERT_TRUE(mesh.GetMap().IsValid());

    VertexFormat other;
    other.count = 2;
    other.element[2] = VF_END;
    other.stride = 20;
    VertexBuffer* foreign = graphics->CreateVertexBuffer(64, &other, USAGE_DYNAMIC, 0);
    ASSERT_NE(foreign, nullptr);
    mesh.SetVertexBuffer(foreign);
    EXPECT_EQ(mesh.GetVertexBuffer(), vb);
    EXPECT_TRUE(mesh.GetMap().IsEmpty());  // released: allocated anew on the next draw
    mesh.Draw(renderer);
    renderer->Flush();
    EXPECT_TRUE(mesh.GetMap().IsValid());
    // The device owns its buffers and frees them with itself.
}

TEST_F(MeshTest, LitColourFollowsTheNormal) {
    Model m;
    SquareModel(m, 8, 8, 56, 56);
    Mesh mesh;
    mesh.SetVertexBuffer(vb);
    mesh.Build(m);
    mesh.SetShader(12);
    // The normal (0, 0, -1) faces the light: t = 1, the light colour.
    mesh.SetLighting(true, false, {0, 0, 1}, 0xFF000000u, 0xFF00FF00u);
    ClearScreen(0, 0, 0);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(32, 32), {0, 255, 0});
    // Facing away: t = 0, the dark colour.
    mesh.SetLighting(false, true, {0, 0, -1}, 0xFF400000u, 0xFF00FF00u);
    ClearScreen(0, 0, 0);
    mesh.Draw(renderer);
    renderer->Flush();
    ExpectNear(Pixel(32, 32), {64, 0, 0});
}

namespace {

IResource* MakeModel(const char* path, const std::string& bytes) {
    ResourceParams params;
    params.AddParam(L"name", L"thing");
    std::wstring wide(path, path + std::strlen(path));
    params.AddParam(L"path", wide.c_str());
    MemoryStream stream{FilePath(path), static_cast<i32>(bytes.size()), 0, StreamModeReadWrite};
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<u32>(bytes.size()));
    stream.SetPosition(0);
    ModelMaker maker;
    return maker.Make(&params, &stream);
}

std::string Narrow(const wchar_t* w) {
    std::string s;
    for (; *w; ++w)
        s += static_cast<char>(*w);
    return s;
}

}  // namespace

TEST(ModelMakerTest, ChoosesTheReaderByExtensionAndContent) {
    Model cube;
    ObjParser parser;
    ASSERT_TRUE(parser.Parse(CString<wchar_t>(kCubeObj), &cube));
    Array<u8> qem;
    WriteModelBinary(cube, qem);
    const std::string binary(reinterpret_cast<const char*>(qem.GetData()),
                             static_cast<size_t>(qem.GetCount()));

    std::unique_ptr<IResource> a(MakeModel("models/cube.QEM", binary));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<ModelResource*>(a.get())->GetModel().GetTriangleCount(), 12);
    EXPECT_STREQ(a->GetName(), "thing");

    std::unique_ptr<IResource> b(MakeModel("models/cube.obj", Narrow(kCubeObj)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<ModelResource*>(b.get())->GetModel().GetTriangleCount(), 12);

    // Text with '<' anywhere is Collada, whatever the extension; an empty scene is an empty model.
    std::unique_ptr<IResource> c(MakeModel("models/cube.obj", "# <COLLADA/>\n<COLLADA></COLLADA>"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<ModelResource*>(c.get())->GetModel().GetTriangleCount(), 0);

    // UTF-16 with a byte-order mark decodes like UTF-8.
    std::string utf16 = "\xFF\xFE";
    for (char ch : Narrow(kCubeObj)) {
        utf16 += ch;
        utf16 += '\0';
    }
    std::unique_ptr<IResource> d(MakeModel("models/cube16.obj", utf16));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<ModelResource*>(d.get())->GetModel().GetTriangleCount(), 12);
}

TEST(ModelMakerTest, EmptyOrDamagedFilesMakeNoResource) {
    EXPECT_EQ(MakeModel("m.obj", ""), nullptr);
    EXPECT_EQ(MakeModel("m.qem", "not a model"), nullptr);
    EXPECT_EQ(MakeModel("m.obj", "v 0 0 0\nf 1 2 3\n"), nullptr);
    EXPECT_EQ(MakeModel("m.dae",
                        "<COLLADA><library_geometries><geometry id=\"g\"><mesh><triangles><p>0 1 2</p>"
                        "</triangles></mesh></geometry></library_geometries></COLLADA>"),
              nullptr);
}
