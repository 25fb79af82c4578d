// Regions of shared vertex buffers: first fit, merging, stream allocation,
// generations, dirty ranges and their upload.
#include "GraphicsFixture.h"

#include "Platform/GL/GLRecorder.h"
#include "Tessam/Graphics/OpenGL/VertexBufferGL.h"

namespace {

// A flat copy of one region, so assertions compare plain numbers.
struct Region {
    i32 start, count, refs;
};

// Snapshot of the buffer's regions in the order GetRegions lists them, free ones included.
std::vector<Region> Regions(const VertexBuffer* b) {
    std::vector<Region> out;
    for (const VertexBufferRegion& r : b->GetRegions())
        out.push_back({r.start, r.count, r.refCount});
    return out;
}

}  // namespace

using VertexBufferTest = GraphicsTest;

TEST_F(VertexBufferTest, FirstFitReusesAndMergesFreedRegions) {
    VertexFormat format;
    VertexBuffer* b = graphics->CreateVertexBuffer(100, &format, USAGE_DYNAMIC, 0);
    {
        // The maps below are scoped, so leaving the block releases every one of them. In this
        // block a takes vertices 0 to 9 and c takes 10 to 29.
        VertexBufferMap a = b->Allocate(10);
        VertexBufferMap c = b->Allocate(20);
        EXPECT_EQ(a.start, 0);
        EXPECT_EQ(c.start, 10);
        a.Release();
        // The first free region that holds 5 vertices is the one a freed at 0, which is split
        // rather than skipped.
        VertexBufferMap d = b->Allocate(5);
        EXPECT_EQ(d.start, 0) << "the freed first region is reused";
    }
    // Everything released: one free region of the whole buffer.
    auto regions = Regions(b);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].start, 0);
    EXPECT_EQ(regions[0].count, 100);
    EXPECT_EQ(regions[0].refs, 0);

    // x, y and z take 0, 10 and 20. Freeing y and then x joins them into one free run of 20 before
    // z. The free 30 to 99 after z makes the third region.
    VertexBufferMap x = b->Allocate(10), y = b->Allocate(10), z = b->Allocate(10);
    y.Release();
    x.Release();
    regions = Regions(b);
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions[0].count, 20) << "middle and first merge into one free region";
    EXPECT_EQ(regions[0].refs, 0);
    EXPECT_EQ(regions[1].start, 20);
    EXPECT_EQ(regions[1].refs, 1);

    EXPECT_TRUE(b->Allocate(71).IsEmpty()) << "70 free vertices at the end do not hold 71";
    // A count of zero or less never yields a region.
    EXPECT_TRUE(b->Allocate(0).IsEmpty());
    EXPECT_TRUE(b->Allocate(-3).IsEmpty());
    z.Release();
    graphics->DestroyVertexBuffer(b);
}

TEST_F(VertexBufferTest, CopiedMapsShareOneRegionUntilBothRelease) {
    VertexFormat format;
    VertexBuffer* b = graphics->CreateVertexBuffer(16, &format, USAGE_DYNAMIC, 0);
    VertexBufferMap a = b->Allocate(8);
    // The copy adds a reference to the same region rather than taking a new one.
    VertexBufferMap copy = a;
    VertexBufferMap& alias = a;
    a = alias;  // self-assignment changes nothing
    a.Release();
    // With the copy still holding the region, its count stays at 1 and the buffer has no room for
    // all 16 vertices.
    EXPECT_EQ(Regions(b)[0].refs, 1);
    EXPECT_TRUE(b->Allocate(16).IsEmpty());
    copy.Release();
    VertexBufferMap whole = b->Allocate(16);
    EXPECT_FALSE(whole.IsEmpty());
    whole.Release();
    // Freeing twice, or a start that names no region, changes nothing.
    b->Free(b->GetGeneration(), 3);
    b->Free(b->GetGeneration(), 0);
    // Freeing a region that is already free, or a start that begins no region, leaves the single
    // free region whole.
    EXPECT_EQ(Regions(b).size(), 1u);
    graphics->DestroyVertexBuffer(b);
}

TEST_F(VertexBufferTest, StreamBufferHandsOutConsecutiveVerticesUntilReset) {
    VertexFormat format;
    VertexBuffer* s = graphics->CreateVertexBuffer(8, &format, USAGE_STREAM, 0);
    VertexBufferMap a = s->Allocate(4);
    EXPECT_EQ(a.start, 0);
    // A stream grants a request only if its end stays below the capacity: a takes 0 to 3, so 4
    // more would reach 8, while 3 more end at 7.
    EXPECT_TRUE(s->Allocate(4).IsEmpty()) << "4 + 4 is not below 8";
    VertexBufferMap b = s->Allocate(3);
    EXPECT_EQ(b.start, 4);

    i32 before = s->GetGeneration();
    // Resetting gives a new generation, so every earlier map goes stale: its Lock yields null with
    // count 0, and its Release is ignored.
    s->ResetStream();
    EXPECT_NE(s->GetGeneration(), before);
    EXPECT_FALSE(a.IsValid());
    VertexLock stale = a.Lock(0);
    EXPECT_EQ(stale.data, nullptr);
    EXPECT_EQ(stale.count, 0);
    a.Release();  // stale: frees nothing in the new generation
    VertexBufferMap c = s->Allocate(4);
    EXPECT_EQ(c.start, 0) << "reset recycles the whole buffer";
    b.Release();
    c.Release();
    graphics->DestroyVertexBuffer(s);
}

TEST_F(VertexBufferTest, LocksAreBoundedByTheMapAndMarkExactDirtyBytes) {
    VertexFormat format;
    VertexBuffer* b = graphics->CreateVertexBuffer(64, &format, USAGE_DYNAMIC, 0);
    VertexBufferMap pad = b->Allocate(10);
    VertexBufferMap m = b->Allocate(8);
    ASSERT_EQ(m.start, 10);
    b->Flush();  // empty range after creation

    // The map starts at vertex 10, so offsets 2 to 5 are vertices 12 to 15. With 24-byte vertices,
    // the dirty range becomes bytes 288 to 384.
    VertexLock lock = m.Lock(2, 4);
    EXPECT_EQ(lock.count, 4);
    EXPECT_EQ(lock.data, b->GetData() + 12 * 24);
    EXPECT_EQ(b->GetDirtyStart(), 12 * 24);
    EXPECT_EQ(b->GetDirtyEnd(), 16 * 24);

    // Past the end of the map: cut to the map, or nothing at all.
    EXPECT_EQ(m.Lock(6, 10).count, 2);
    EXPECT_EQ(m.Lock(8, 1).data, nullptr);
    EXPECT_EQ(m.Lock(-1, 2).data, nullptr);
    EXPECT_EQ(b->GetDirtyEnd(), 18 * 24);

    GLRecorder rec;
    b->Flush();
    auto calls = rec.Calls();
    // One upload covers the union of the writes, vertices 12 to 18. That is offset 288 and 144
    // bytes into GL_ARRAY_BUFFER (34962).
    ASSERT_EQ(rec.Count("glBufferSubData"), 1);
    std::string upload;
    for (const std::string& c : calls)
        if (c.rfind("glBufferSubData", 0) == 0)
            upload = c;
    EXPECT_EQ(upload,
              "glBufferSubData(34962," + std::to_string(12 * 24) + "," + std::to_string(6 * 24) + ",p)");
    rec.Clear();
    // Flush empties the dirty range, so a second flush uploads nothing.
    b->Flush();
    EXPECT_EQ(rec.Count("glBufferSubData"), 0) << "nothing written, nothing uploaded";
    pad.Release();
    m.Release();
    graphics->DestroyVertexBuffer(b);
}

TEST_F(VertexBufferTest, DeviceLossInvalidatesEveryMap) {
    VertexFormat format;
    VertexBuffer* b = graphics->CreateVertexBuffer(32, &format, USAGE_DYNAMIC, 0);
    VertexBufferMap m = b->Allocate(4);
    // Losing the device bumps the generation, so m is stale from here on, even after the reset
    // recreates the GL buffer.
    graphics->OnDeviceLost();
    EXPECT_FALSE(m.IsValid());
    graphics->OnDeviceReset();
    EXPECT_FALSE(m.IsValid());
    EXPECT_NE(static_cast<VertexBufferGL*>(b)->GetBufferName(), 0u) << "restored";
    VertexBufferMap n = b->Allocate(32);
    EXPECT_FALSE(n.IsEmpty()) << "the regions started over";
    // The fresh map starts where the stale one did, which is why the stale Release below must be
    // rejected by generation rather than by start.
    ASSERT_EQ(m.start, n.start);
    m.Release();
    ASSERT_EQ(Regions(b).size(), 1u);
    EXPECT_EQ(Regions(b)[0].refs, 1) << "a stale map frees nothing of the new generation";
    n.Release();
    graphics->DestroyVertexBuffer(b);
}
