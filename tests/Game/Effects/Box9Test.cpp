// The nine-slice box: grid positions that keep the corners and stretch the rest, texture
// coordinates whose corners show exactly the border's pixels wherever the region lies in its
// atlas, and mirroring.
#include "Game/Effects/Box9.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SpriteAnimation Region(f32 u, f32 v, f32 du, f32 dv, i32 w, i32 h) {
    SpriteAnimation a(nullptr);
    a.u = u;
    a.v = v;
    a.du = du;
    a.dv = dv;
    a.width = w;
    a.height = h;
    return a;
}

std::vector<f32> Column(Box9& box, int axis, int uv) {
    std::vector<f32> out;
    for (i32 k = 0; k < 4; ++k) {
        // Along x: points 0..3 of the first row; along y: the first point of each row.
        MeshVertex* v = box.GetMesh().GetVertex(axis == 0 ? k : 4 * k);
        out.push_back(uv ? v->uv[axis] : v->position[axis]);
    }
    return out;
}

void ExpectAll(const std::vector<f32>& got, const std::vector<f32>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " " << i;
}

TEST(Box9, GridKeepsCornersAndReachesTheInsetOutsideTheBox) {
    Box9 box;
    box.Init(nullptr, Region(0, 0, 1, 1, 300, 200), 100.0f, 60.0f, 20.0f);
    EXPECT_EQ(box.GetMesh().GetVertexCount(), 16);
    EXPECT_EQ(box.GetMesh().GetIndexCount(), 9 * 2 * 3);
    EXPECT_EQ(box.GetWidth(), 300.0f);
    ExpectAll(Column(box, 0, 0), {-20, 80, 220, 320}, "x");
    ExpectAll(Column(box, 1, 0), {-20, 40, 160, 220}, "y");
    const f32 size[2] = {512, 270};
    box.SetSize(size);
    ExpectAll(Column(box, 0, 0), {-20, 80, 432, 532}, "x after resize");
    ExpectAll(Column(box, 1, 0), {-20, 40, 230, 290}, "y after resize");
}

TEST(Box9, CornersShowTheBorderInPixelsWhereverTheRegionLies) {
    struct Case {
        SpriteAnimation region;
    } cases[] = {
        {Region(0, 0, 1, 1, 300, 200)},                // the region fills its texture
        {Region(0.5f, 0.25f, 0.25f, 0.5f, 300, 200)},  // a region of a 1200 x 400 atlas
    };
    for (const Case& c : cases) {
        Box9 box;
        box.Init(nullptr, c.region, 100.0f, 60.0f, 20.0f);
        // The mesh adds the region's origin; the offsets span the region's own extent.
        f32 texW = 300.0f / c.region.du, texH = 200.0f / c.region.dv;
        f32 cu = 100.0f / texW, cv = 60.0f / texH;
        ExpectAll(Column(box, 0, 1), {0, cu, c.region.du - cu, c.region.du}, "u");
        ExpectAll(Column(box, 1, 1), {0, cv, c.region.dv - cv, c.region.dv}, "v");
    }
}

TEST(Box9, MirroredBoxShowsTheArtReversed) {
    Box9 box;
    box.Init(nullptr, Region(0, 0, 1, 1, 300, 200), 100.0f, 60.0f, 20.0f);
    std::vector<f32> u = Column(box, 0, 1), v = Column(box, 1, 1);
    box.m_flipX = 1;
    box.RebuildUVs();
    ExpectAll(Column(box, 0, 1), {u[3], u[2], u[1], u[0]}, "u mirrored");
    ExpectAll(Column(box, 1, 1), v, "v unchanged");
    box.m_flipY = 1;
    box.RebuildUVs();
    ExpectAll(Column(box, 1, 1), {v[3], v[2], v[1], v[0]}, "v mirrored");
}

TEST(Box9, EveryCornerDrawsUntinted) {
    Box9 box;
    box.Init(nullptr, Region(0, 0, 1, 1, 64, 64), 16.0f, 16.0f, 0.0f);
    for (i32 k = 0; k < 16; ++k)
        EXPECT_EQ(box.GetMesh().GetVertex(k)->color, 0xFFFFFFFFu) << k;
}

}  // namespace
