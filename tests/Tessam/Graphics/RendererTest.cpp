// The draw batcher: which draws join a batch, the indices it writes, and what
// the replay draws.
#include "GraphicsFixture.h"

#include "Platform/GL/GLRecorder.h"

namespace {

// Lists the index count of each pending batch in list order, for example {12, 6} for two joined
// strips followed by one alone.
std::vector<int> BatchIndexCounts(const Renderer& r) {
    std::vector<int> out;
    for (const RenderBatch& b : r.GetBatches())
        out.push_back(b.indexCount);
    return out;
}

// Reads a batch's span of the 16-bit index buffer, starting at startIndex, through the buffer's
// locked pointer. It is therefore called after the draws and before Flush.
std::vector<u32> Indices16(const Renderer& r, const RenderBatch& b) {
    const u16* p = static_cast<const u16*>(r.GetIndexBuffer16()->GetLockedData());
    std::vector<u32> out;
    for (int i = 0; i < b.indexCount; ++i)
        out.push_back(p[b.startIndex + i]);
    return out;
}

}  // namespace

using RendererTest = GraphicsTest;

TEST_F(RendererTest, OnlyTheNewestBatchIsJoined) {
    TextureGL* a = SolidTexture(255, 0, 0, 255);
    TextureGL* b = SolidTexture(0, 255, 0, 255);
    // Each strip of two triangles writes six indices. The first two draws of a join into 12 and b
    // opens a batch. The last a opens another batch because only the newest batch is compared,
    // which gives {12, 6, 6}.
    ITexture* order[4] = {a, a, b, a};
    renderer->SetVertexBuffer(vb);
    renderer->SetShader(1);
    for (int i = 0; i < 4; ++i) {
        renderer->SetTexture(0, order[i]);
        renderer->DrawStrip(i * 4, 2);
    }
    EXPECT_EQ(BatchIndexCounts(*renderer), (std::vector<int>{12, 6, 6}));
    renderer->Flush();
    // Flush replays the batches and empties the list.
    EXPECT_EQ(renderer->GetBatchCount(), 0);
}

TEST_F(RendererTest, OnlyADifferentTransformSplitsABatch) {
    Transform world = Transform::Identity();
    renderer->SetVertexBuffer(vb);
    renderer->SetShader(10);
    renderer->SetTransform(TRANSFORM_WORLD, world);
    renderer->DrawStrip(0, 2);
    // Setting an equal transform again keeps the strips joined, so the first two make 12 indices.
    // Changing one element makes a new batch of 6.
    renderer->SetTransform(TRANSFORM_WORLD, world);
    renderer->DrawStrip(4, 2);
    world.e41 = 5.0f;
    renderer->SetTransform(TRANSFORM_WORLD, world);
    renderer->DrawStrip(8, 2);
    EXPECT_EQ(BatchIndexCounts(*renderer), (std::vector<int>{12, 6}));
    renderer->Flush();
}

TEST_F(RendererTest, WritesStripsAsTrianglesKeepingTheWindingAndRebasesIndexedDraws) {
    renderer->SetVertexBuffer(vb);
    renderer->SetShader(10);
    renderer->DrawStrip(8, 2);
    const RenderBatch& strip = renderer->GetBatches()[renderer->GetBatches().GetHead()];
    // Strip vertices 8 to 11 become the triangles (8, 9, 10) and (11, 10, 9). The second is
    // written in reverse so both keep the same winding.
    EXPECT_EQ(Indices16(*renderer, strip), (std::vector<u32>{8, 9, 10, 11, 10, 9}));
    EXPECT_EQ(strip.minVertex, 8);
    EXPECT_EQ(strip.vertexCount, 4);
    renderer->Flush();

    const u32 tri[3] = {0, 1, 2};
    // Indices 0, 1, 2 with base vertex 100 are written as 100, 101, 102, and the batch's vertex
    // range starts at 100.
    renderer->DrawIndexed(100, tri, 1);
    const RenderBatch& indexed = renderer->GetBatches()[renderer->GetBatches().GetHead()];
    EXPECT_EQ(Indices16(*renderer, indexed), (std::vector<u32>{100, 101, 102}));
    EXPECT_EQ(indexed.minVertex, 100);
    EXPECT_EQ(indexed.vertexCount, 3);
    EXPECT_EQ(indexed.startIndex, 0) << "the cursor starts over each frame";
    renderer->Flush();
}

TEST_F(RendererTest, DropsDrawsWithoutBufferOrPresetAndOnesPastCapacity) {
    // Each of the four draws lacks something: a vertex buffer, a preset (0), any primitives, or
    // indices. None of them makes a batch.
    renderer->SetVertexBuffer(nullptr);
    renderer->SetShader(1);
    renderer->DrawStrip(0, 2);
    renderer->SetVertexBuffer(vb);
    renderer->SetShader(0);
    renderer->DrawStrip(0, 2);
    renderer->SetShader(1);
    renderer->DrawStrip(0, 0);
    renderer->DrawIndexed(0, nullptr, 1);
    EXPECT_EQ(renderer->GetBatchCount(), 0);

    // A renderer built with 12 fits two strips of 6 indices. The third draw has no room, so it is
    // counted as dropped rather than split.
    Renderer small(12);
    small.SetVertexBuffer(vb);
    small.SetShader(10);
    small.DrawStrip(0, 2);
    small.DrawStrip(4, 2);
    small.DrawStrip(8, 2);
    EXPECT_EQ(small.GetDroppedDraws(), 1);
    EXPECT_EQ(BatchIndexCounts(small), (std::vector<int>{12}));
    small.Flush();
}

TEST_F(RendererTest, IndexWidthFollowsTheVertexBufferSize) {
    VertexFormat format;
    // 65536 vertices can all be named by 16-bit indices (0 to 65535), but 65537 cannot.
    VertexBuffer* at16 = graphics->CreateVertexBuffer(65536, &format, USAGE_STREAM, 0);
    VertexBuffer* at32 = graphics->CreateVertexBuffer(65537, &format, USAGE_STREAM, 0);
    renderer->SetShader(10);
    renderer->SetVertexBuffer(at16);
    renderer->DrawStrip(0, 1);
    // No 32-bit indices are made until a batch needs them.
    EXPECT_EQ(renderer->GetIndexBuffer32(), nullptr);
    renderer->SetVertexBuffer(at32);
    // This draw uses vertices 65534, 65535 and 65536, and the last does not fit in 16 bits. The
    // batch therefore goes to the 32-bit buffer, and its third index reads back as 65536.
    renderer->DrawStrip(65534, 1);
    const LinkedList<RenderBatch>& batches = renderer->GetBatches();
    i32 first = batches.GetHead();
    EXPECT_EQ(batches[first].ib, renderer->GetIndexBuffer16());
    ASSERT_NE(renderer->GetIndexBuffer32(), nullptr);
    EXPECT_EQ(batches[batches.Next(first)].ib, renderer->GetIndexBuffer32());
    const u32* wide = static_cast<const u32*>(renderer->GetIndexBuffer32()->GetLockedData());
    EXPECT_EQ(wide[2], 65536u);
    renderer->Flush();
    graphics->DestroyVertexBuffer(at16);
    graphics->DestroyVertexBuffer(at32);
}

TEST_F(RendererTest, FlushWithoutDrawsIssuesNoGLCall) {
    // The recorder notes the GL calls made while it exists.
    GLRecorder rec;
    renderer->Flush();
    EXPECT_TRUE(rec.Calls().empty());
}

TEST_F(RendererTest, ManySpritesOfOneAtlasDrawInOneCall) {
    // A 2 x 2 atlas: red, green / blue, white.
    const u8 px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureGL* atlas = new TextureGL("atlas");
    atlas->CreateFromTexture(px, 2, 2, 4);
    textures.push_back(atlas);
    ClearScreen(0, 0, 0);

    const int n = 200;  // 4 x 4 pixel sprites over the screen, cycling the four cells
    std::vector<VertexBufferMap> maps;
    renderer->SetVertexBuffer(vb);
    renderer->SetTexture(0, atlas);
    renderer->SetShader(5);  // nearest texel, clamped
    for (int i = 0; i < n; ++i) {
        maps.push_back(vb->Allocate(4));
        int cell = i % 4;
        // Each sprite's four corners share one texture coordinate at a texel centre (0.25 or
        // 0.75). With nearest sampling the whole sprite takes one cell's colour, and cell 3 gives
        // (0.75, 0.75), which is white.
        f32 u0 = (cell % 2) * 0.5f + 0.25f, v0 = (cell / 2) * 0.5f + 0.25f;
        // There are sixteen sprites per row. Sprite 130 sits at x = 2 x 4 = 8, y = 8 x 4 = 32 and
        // uses cell 130 % 4 = 2, which is blue.
        f32 x = f32((i % 16) * 4), y = f32((i / 16) * 4);
        WriteQuad(maps.back().Lock(0), x, y, x + 4, y + 4, 0, Rgba(255, 255, 255, 255), u0, v0, u0, v0);
        renderer->DrawStrip(maps.back().start, 2);
    }
    // Every sprite uses the same buffer, texture and preset, so all 200 join one batch drawn by
    // one glDrawElements.
    EXPECT_EQ(renderer->GetBatchCount(), 1);
    GLRecorder rec;
    renderer->Flush();
    EXPECT_EQ(rec.Count("glDrawElements"), 1);
    const Rgb cells[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int i : {0, 1, 2, 3, 17, 130, 199})
        ExpectNear(Pixel((i % 16) * 4 + 2, (i / 16) * 4 + 2), cells[i % 4]);
    ExpectNear(Pixel(2, 63), {0, 0, 0});  // below the last row of sprites
    // The regions are released only after Flush has drawn from them.
    for (VertexBufferMap& m : maps)
        m.Release();
}

TEST_F(RendererTest, StreamBufferIsReusedFrameAfterFrame) {
    VertexFormat format;
    // This is a 64-vertex stream buffer. ResetStream after each Flush lets the next Allocate start
    // at 0 again.
    VertexBuffer* stream = graphics->CreateVertexBuffer(64, &format, USAGE_STREAM, 0);
    const Rgb colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int frame = 0; frame < 3; ++frame) {
        ClearScreen(0, 0, 0);
        VertexBufferMap map = stream->Allocate(4);
        ASSERT_EQ(map.start, 0) << "each frame starts at the beginning of the buffer";
        const Rgb& c = colours[frame];
        f32 x = f32(frame * 20);
        WriteQuad(map.Lock(0), x, 0, x + 16, 16, 0, Rgba(c.r, c.g, c.b, 255));
        renderer->SetVertexBuffer(stream);
        renderer->SetTexture(0, nullptr);
        renderer->SetShader(12);  // vertex colour, opaque
        renderer->DrawStrip(map.start, 2);
        renderer->Flush();
        stream->ResetStream();
        // Only this frame's quad shows. The previous one was cleared and not drawn again.
        ExpectNear(Pixel(frame * 20 + 8, 8), c);
        if (frame > 0)
            ExpectNear(Pixel((frame - 1) * 20 + 8, 8), {0, 0, 0});
        // ResetStream also invalidates the map taken before it.
        EXPECT_FALSE(map.IsValid());
    }
    graphics->DestroyVertexBuffer(stream);
}

// A device loss or reset releases the stream index buffer while the renderer holds it locked.
// Draws after it must not write through the old lock: they lock again, and the draws whose
// indices went with the old buffer are dropped instead of drawn with wrong indices. (Vertex
// regions are stale after a reset too: drawables allocate theirs again, as they do here.)
TEST_F(RendererTest, DeviceResetInsideAFrameEndsTheLockAndLaterDrawsStillDraw) {
    struct Case {
        const char* what;
        bool lose;       // OnDeviceLost before the reset
        bool newBatch;   // the draw after the reset starts a batch of its own
        bool drawAfter;  // anything drawn after the reset at all
    };
    const Case cases[] = {
        {"reset, same batch", false, false, true},
        {"reset, new batch", false, true, true},
        {"lost and reset, same batch", true, false, true},
        {"reset, nothing drawn after", false, false, false},
    };
    TextureGL* white = SolidTexture(255, 255, 255, 255);
    // Allocates a fresh region for each quad and queues it as one two-triangle strip.
    auto quad = [&](f32 x, u32 colour) {
        VertexBufferMap map = vb->Allocate(4);
        WriteQuad(map.Lock(0), x, 0, x + 16, 16, 0, colour);
        renderer->DrawStrip(map.start, 2);
        return map;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearScreen(0, 0, 0);
        renderer->SetVertexBuffer(vb);
        renderer->SetTexture(0, nullptr);
        renderer->SetShader(12);
        quad(0, Rgba(255, 0, 0, 255));
        if (c.lose)
            graphics->OnDeviceLost();
        graphics->OnDeviceReset();
        if (c.drawAfter) {
            if (c.newBatch)
                renderer->SetTexture(0, white);
            quad(20, Rgba(0, 255, 0, 255));
        }
        renderer->Flush();
        // The red quad was queued before the reset, so it is not drawn in any case.
        ExpectNear(Pixel(8, 8), {0, 0, 0});  // its indices went with the old buffer
        if (c.drawAfter)
            ExpectNear(Pixel(28, 8), {0, 255, 0});
        // The next frame draws as usual.
        ClearScreen(0, 0, 0);
        renderer->SetTexture(0, nullptr);
        // A new frame after the reset draws its red quad again, so the renderer has locked its
        // index buffer anew.
        VertexBufferMap again = quad(0, Rgba(255, 0, 0, 255));
        renderer->Flush();
        ExpectNear(Pixel(8, 8), {255, 0, 0});
        again.Release();
    }
}

// Indexed draws whose indices (after the base vertex) fall outside the vertex buffer are
// refused whole: nothing of them reaches the index buffer.
TEST_F(RendererTest, IndexedDrawsOutsideTheVertexBufferAreRefused) {
    renderer->SetVertexBuffer(vb);
    renderer->SetShader(10);
    const i32 count = vb->GetVertexCount();
    struct Case {
        i32 base;
        u32 last;
        bool drawn;
    };
    // With count vertices, base count - 3 plus 2 is count - 1, the last vertex, so that draw goes
    // ahead. Base count - 2 plus 2 is count, past the end. Index count with base 0 is also past
    // the end, and base -1 gives index -1.
    const Case cases[] = {
        {0, 2, true}, {count - 3, 2, true}, {count - 2, 2, false}, {0, u32(count), false}, {-1, 2, false},
    };
    for (const Case& c : cases) {
        const u32 tri[3] = {0, 1, c.last};
        i32 droppedBefore = renderer->GetDroppedDraws();
        renderer->DrawIndexed(c.base, tri, 1);
        // A refused draw makes no batch and adds exactly one to the dropped count.
        EXPECT_EQ(renderer->GetBatchCount() == 1, c.drawn) << c.base << " + " << c.last;
        EXPECT_EQ(renderer->GetDroppedDraws() - droppedBefore, c.drawn ? 0 : 1);
        renderer->Flush();
    }
}
