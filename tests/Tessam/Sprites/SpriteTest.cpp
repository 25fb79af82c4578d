// Sprites on a vertex buffer in main memory, and the "animation" maker.
#include "MemoryGraphics.h"

#include "Tessam/Graphics/Sprites/AnimationMaker.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Resources/RawResource.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

// Each test gets a fresh sprite bound to a 64-vertex buffer in main memory. V reads vertex i back
// from the region the sprite was given. Every test calls Draw(nullptr), so only what lands in the
// buffer is checked.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override { sprite.SetVertexBuffer(&vb); }
    Vtx V(int i) { return ReadVertex(sprite.GetMap(), i); }

    // A 256 x 128 texture, so a pixel size turns into texture coordinates by dividing by these, as
    // in 32 / 256 = 0.125.
    FakeTexture texture{"t", 256, 128};
    MemoryVertexBuffer vb{64};
    Sprite sprite;
};

}  // namespace

TEST_F(SpriteTest, FrameGridPicksColumnAndRow) {
    SpriteAnimation anim;
    // A 32 x 32 frame on this texture gives 32 / 256 = 0.125 across and 32 / 128 = 0.25 down. The
    // cases below only fit 8 frames in 4 columns and 2 rows.
    anim.Set(&texture, 0, 0, 32, 32, 8, 4, 2);
    EXPECT_FLOAT_EQ(anim.du, 0.125f);
    EXPECT_FLOAT_EQ(anim.dv, 0.25f);
    sprite.SetAnimation(anim);
    EXPECT_EQ(sprite.GetSize()[0], 32);
    struct Case {
        int frame, column, row;
    } cases[] = {{0, 0, 0}, {5, 1, 1}, {9, 1, 0}, {3, 3, 0}, {-1, 3, 1}};
    for (const Case& c : cases) {
        sprite.SetFrame(c.frame);
        sprite.Draw(nullptr);
        // Vertices 0 and 3 are opposite corners: 0 at the frame's column and row step, 3 one step
        // further on both axes.
        EXPECT_FLOAT_EQ(V(0).u, c.column * 0.125f) << c.frame;
        EXPECT_FLOAT_EQ(V(0).v, c.row * 0.25f) << c.frame;
        EXPECT_FLOAT_EQ(V(3).u, (c.column + 1) * 0.125f) << c.frame;
        EXPECT_FLOAT_EQ(V(3).v, (c.row + 1) * 0.25f) << c.frame;
    }
}

TEST_F(SpriteTest, FlipAndUvExtent) {
    SpriteAnimation anim;
    // The source starts at pixel 64 of 256, so the frame spans 0.25 to 0.375 across and 0 to 0.25
    // down.
    anim.Set(&texture, 64, 0, 32, 32, 1, 1, 1);
    sprite.SetAnimation(anim);
    sprite.SetFlipX(true);
    sprite.Draw(nullptr);
    // Flipping X swaps the left and right values between vertices 0 and 1. Flipping Y swaps the
    // top and bottom values between vertices 0 and 2.
    EXPECT_FLOAT_EQ(V(0).u, 0.375f);
    EXPECT_FLOAT_EQ(V(1).u, 0.25f);
    sprite.SetFlipX(false);
    sprite.SetFlipY(true);
    sprite.Draw(nullptr);
    EXPECT_FLOAT_EQ(V(0).v, 0.25f);
    EXPECT_FLOAT_EQ(V(2).v, 0.0f);
    sprite.SetFlipY(false);
    // The extent 0.5 halves the 0.125 frame width to 0.0625 past the 0.25 start. The offset 0.5
    // shows at vertex 0 as 0.5 unscaled.
    sprite.SetUVExtent(0.5f, 1.0f);
    sprite.SetUVOffset(0.0f, 0.5f);
    sprite.Draw(nullptr);
    EXPECT_FLOAT_EQ(V(0).u, 0.25f);
    EXPECT_FLOAT_EQ(V(1).u, 0.25f + 0.0625f);
    EXPECT_FLOAT_EQ(V(0).v, 0.5f);
}

TEST_F(SpriteTest, CornersAboutTheAnchorThenTheTransform) {
    sprite.SetSize(100, 50);
    sprite.SetAnchor(0.5f, 0.5f);
    sprite.Draw(nullptr);
    // A 100 x 50 sprite anchored at its centre has corners at plus or minus 50 and 25. They are in
    // order top-left, top-right, bottom-left, bottom-right.
    float want[4][2] = {{-50, -25}, {50, -25}, {-50, 25}, {50, 25}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(V(i).x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(V(i).y, want[i][1]) << i;
    }
    sprite.SetScale(2, 1);
    sprite.SetPosition(Vector<float, 3>(10, 20, 5));
    sprite.Draw(nullptr);
    // Corner 3 at (50, 25) is scaled to (100, 25), then moved by (10, 20) to (110, 45). z comes
    // straight from the position.
    EXPECT_FLOAT_EQ(V(3).x, 110);
    EXPECT_FLOAT_EQ(V(3).y, 45);
    EXPECT_FLOAT_EQ(V(3).z, 5);
    Transform rotate = Transform::Identity();
    rotate.e11 = 0;
    rotate.e12 = 1;
    rotate.e21 = -1;
    rotate.e22 = 0;  // (x, y) -> (-y, x)
    sprite.SetTransform(rotate);
    sprite.Draw(nullptr);
    // Corner 1 scaled to (100, -25) and turned to (25, 100). The earlier (10, 20) position is no
    // longer added.
    EXPECT_FLOAT_EQ(V(1).x, 25);
    EXPECT_FLOAT_EQ(V(1).y, 100);
}

TEST_F(SpriteTest, ColourBytesAndClampedAlpha) {
    // 0x00FF8000 gives the channel bytes FF, 80, 00. Alpha 0.5 becomes 0x7F, as 127.5 truncated.
    sprite.SetColor(0x00FF8000);
    sprite.SetAlpha(0.5f);
    sprite.Draw(nullptr);
    Vtx v = V(2);
    EXPECT_EQ(v.r, 0xFF);
    EXPECT_EQ(v.g, 0x80);
    EXPECT_EQ(v.b, 0x00);
    EXPECT_EQ(v.a, 0x7F);
    struct Case {
        float alpha;
        int byte;
    } cases[] = {{1.0f, 255}, {2.0f, 255}, {-0.5f, 0}, {0.0f, 0}, {1e30f, 255}};
    for (const Case& c : cases) {
        sprite.SetAlpha(c.alpha);
        sprite.Draw(nullptr);
        EXPECT_EQ(V(0).a, c.byte) << c.alpha;
    }
    sprite.SetCornerAlpha(3, 0.25f);
    sprite.SetCornerColor(1, 0x00010203);
    sprite.Draw(nullptr);
    // Corner alpha 0.25 gives 63 (63.75 truncated), and corner 1 takes its own colour bytes.
    // GetAlpha still returns the unclamped 1e30 set last, so clamping happens only in the written
    // bytes.
    EXPECT_EQ(V(3).a, 63);
    EXPECT_EQ(V(1).b, 3);
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 1e30f);
}

TEST_F(SpriteTest, RewritesOnlyWhenDirty) {
    sprite.SetSize(10, 10);
    sprite.Draw(nullptr);
    EXPECT_FALSE(sprite.IsDirty());
    // Vertex 0's first byte sits at the region's start index times the buffer's stride.
    u8* first = vb.GetData() + sprite.GetMap().start * vb.GetStride();
    first[0] = 0xAB;  // scribble over x of vertex 0
    sprite.Draw(nullptr);
    EXPECT_EQ(first[0], 0xAB) << "clean sprites are not rewritten";
    // SetFrame makes the sprite dirty again, so the next Draw writes over the scribble.
    sprite.SetFrame(0);
    sprite.Draw(nullptr);
    EXPECT_FLOAT_EQ(V(0).x, 0.0f);
}

TEST_F(SpriteTest, BufferOfAnotherLayoutIsRefused) {
    // Two elements and a 16-byte stride do not match the sprite's layout, so the sprite keeps its
    // old buffer. nullptr is accepted and leaves nothing to draw into.
    VertexFormat other;
    other.count = 2;
    other.element[2] = VF_END;
    other.stride = 16;
    MemoryVertexBuffer wrong(64, &other);
    sprite.SetVertexBuffer(&wrong);
    EXPECT_EQ(sprite.GetVertexBuffer(), &vb);
    sprite.SetVertexBuffer(nullptr);
    EXPECT_EQ(sprite.GetVertexBuffer(), nullptr);
    sprite.Draw(nullptr);  // no buffer: nothing, no crash
    EXPECT_TRUE(sprite.GetMap().IsEmpty());
}

TEST_F(SpriteTest, CopiesAllocateTheirOwnAndStaleRegionsComeBack) {
    sprite.SetSize(10, 10);
    sprite.Draw(nullptr);
    Sprite copy;
    // Assignment does not share the region. The copy starts empty and dirty, and its Draw takes a
    // separate start but writes the same corners.
    copy = sprite;
    EXPECT_TRUE(copy.GetMap().IsEmpty());
    EXPECT_TRUE(copy.IsDirty());
    copy.Draw(nullptr);
    EXPECT_NE(copy.GetMap().start, sprite.GetMap().start);
    EXPECT_FLOAT_EQ(ReadVertex(copy.GetMap(), 3).x, 10);

    // Invalidate makes existing regions stale. The next Draw maps a valid region again and
    // rewrites corner 3.
    vb.Invalidate();
    sprite.Draw(nullptr);
    EXPECT_TRUE(sprite.GetMap().IsValid());
    EXPECT_FLOAT_EQ(V(3).x, 10);

    // Two vertices cannot hold the four a sprite needs, so its region stays empty.
    MemoryVertexBuffer full(2);
    Sprite lonely;
    lonely.SetVertexBuffer(&full);
    lonely.Draw(nullptr);  // no room for four vertices
    EXPECT_TRUE(lonely.GetMap().IsEmpty());
}

TEST(AnimationGrid, CompletesTheFrameGrid) {
    struct Case {
        int frames, x, y;
        int wantFrames, wantX, wantY;
    } cases[] = {
        {10, 4, 0, 10, 4, 3}, {0, 0, 3, 3, 1, 3}, {0, 0, 0, 1, 1, 1}, {0, 4, 0, 4, 4, 1},
        {0, 4, 2, 8, 4, 2},   {7, 0, 0, 7, 7, 1}, {5, 0, 2, 5, 3, 2}, {-3, -1, -2, 1, 1, 1},
    };
    for (const Case& c : cases) {
        int f = c.frames, x = c.x, y = c.y;
        CompleteFrameGrid(f, x, y);
        EXPECT_EQ(f, c.wantFrames) << c.frames << " " << c.x << " " << c.y;
        EXPECT_EQ(x, c.wantX) << c.frames << " " << c.x << " " << c.y;
        EXPECT_EQ(y, c.wantY) << c.frames << " " << c.x << " " << c.y;
    }
}

namespace {

// Counts destroyed CountedTextures so a test can see whether an animation deleted the texture it
// made.
std::atomic<int> gTexturesDeleted{0};

class CountedTexture : public FakeTexture {
public:
    CountedTexture(const char* name, u32 w, u32 h) : FakeTexture(name, w, h) {}
    ~CountedTexture() override { ++gTexturesDeleted; }
};

// Stands in for the "texture" maker: records the entry it was given.
class RecordingTextureMaker : public IResourceMaker {
public:
    // Keeps the entry's name and path for the test to check. Gives no texture without a stream,
    // and otherwise a 64 x 32 one.
    IResource* Make(ResourceParams* params, IIOStream* stream) override {
        lastName = params->GetNarrowValue(L"name").c_str();
        lastPath = params->GetNarrowValue(L"path").c_str();
        if (!stream)
            return nullptr;
        return new CountedTexture(lastName.c_str(), 64, 32);
    }
    std::string lastName, lastPath;
};

// A single maker shared by every test here. Its recorded name and path carry over from one test to
// the next.
RecordingTextureMaker gTextureMaker;

class AnimationMakerTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceLoader::Instance()->RegisterMaker("texture", &gTextureMaker); }
    void TearDown() override { ResourceLoader::Instance()->UnloadAll(); }

    // Builds params from wide-string pairs and runs the animation maker. Anything that is not an
    // AnimationResource is deleted, and nullptr is returned.
    std::unique_ptr<AnimationResource> Make(
        std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values,
        IIOStream* stream = nullptr) {
        ResourceParams params;
        for (auto& kv : values)
            params.AddParam(kv.first, kv.second);
        AnimationMaker maker;
        IResource* made = maker.Make(&params, stream);
        AnimationResource* anim = dynamic_cast<AnimationResource*>(made);
        if (!anim)
            delete made;
        return std::unique_ptr<AnimationResource>(anim);
    }
};

}  // namespace

TEST_F(AnimationMakerTest, OnANamedTexture) {
    FakeTexture* sheet = new FakeTexture("sheet", 256, 128);
    ResourceLoader::Instance()->AddResource(sheet);
    // On the 256 x 128 sheet, x 64 gives 0.25 and w 32 gives 0.125. h 0 gives the full 1.0, and
    // scale 2 doubles the texture to 64 and 256. A texture found by name is not owned.
    auto anim = Make({{L"name", L"run"},
                      {L"texture", L"sheet"},
                      {L"x", L"64"},
                      {L"w", L"32"},
                      {L"h", L"0"},
                      {L"scale", L"2"}});
    ASSERT_NE(anim, nullptr);
    const SpriteAnimation& a = anim->GetAnimation();
    EXPECT_EQ(a.texture, sheet);
    EXPECT_FLOAT_EQ(a.u, 0.25f);
    EXPECT_FLOAT_EQ(a.du, 0.125f);
    EXPECT_FLOAT_EQ(a.dv, 1.0f);
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 256);
    EXPECT_EQ(a.frames, 1);
    EXPECT_EQ(anim->GetOwnedTexture(), nullptr);
}

TEST_F(AnimationMakerTest, MissingOrWrongTypedTextureGivesNothing) {
    ResourceLoader::Instance()->AddResource(new RawResource("notatexture", 4));
    // An unknown name and a resource that is not a texture both give no animation.
    EXPECT_EQ(Make({{L"name", L"a"}, {L"texture", L"nowhere"}}), nullptr);
    EXPECT_EQ(Make({{L"name", L"a"}, {L"texture", L"notatexture"}}), nullptr);
}

TEST_F(AnimationMakerTest, OwnTextureFromTheEntrysFile) {
    gTexturesDeleted = 0;
    MemoryStream file(FilePath("media/skater.png"), 16, 0, StreamModeReadWrite);
    file.Write("png!", 4);
    file.SetPosition(0);
    {
        // The texture entry is named "anim." plus the animation's name. The recorded path is the
        // stream's lower-case spelling.
        auto anim = Make({{L"name", L"skater"}, {L"path", L"Media/Skater.PNG"}, {L"frames", L"4"}}, &file);
        ASSERT_NE(anim, nullptr);
        EXPECT_EQ(gTextureMaker.lastName, "anim.skater");
        EXPECT_EQ(gTextureMaker.lastPath, "media/skater.png");
        ASSERT_NE(anim->GetOwnedTexture(), nullptr);
        const SpriteAnimation& a = anim->GetAnimation();
        EXPECT_EQ(a.texture, anim->GetOwnedTexture());
        EXPECT_EQ(a.width, 64);
        EXPECT_EQ(a.framesX, 4);
        EXPECT_EQ(a.framesY, 1);
    }
    // Leaving the scope deletes the animation, and with it the one texture it made.
    EXPECT_EQ(gTexturesDeleted, 1) << "the animation owns the texture it made";

    // No file: no texture; a 32 x 32 texture is assumed.
    auto bare = Make({{L"name", L"ghost"}, {L"w", L"16"}, {L"h", L"16"}});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetAnimation().texture, nullptr);
    // 16 over the assumed 32 gives 0.5.
    EXPECT_FLOAT_EQ(bare->GetAnimation().du, 0.5f);
}
