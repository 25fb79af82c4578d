// Cutting sprite animations: grids of cells, one cell of a grid, and pixel insets.
#include "Game/UI/AnimationCuts.h"

#include <gtest/gtest.h>

namespace {

SpriteAnimation Sheet() {
    SpriteAnimation a(nullptr);
    a.u = 0.5f;
    a.v = 0.25f;
    a.du = 0.25f;  // 224 pixels of an 896-pixel atlas
    a.dv = 0.5f;   // 176 pixels of a 352-pixel atlas
    a.width = 224;
    a.height = 176;
    return a;
}

TEST(AnimationCuts, GridCellsAreTheRegionDividedByTheGrid) {
    SpriteAnimation g = GridAnimation(Sheet(), 7, 4);
    EXPECT_EQ(g.width, 32);
    EXPECT_EQ(g.height, 44);
    EXPECT_FLOAT_EQ(g.du, 0.25f / 7.0f);
    EXPECT_FLOAT_EQ(g.dv, 0.125f);
    EXPECT_EQ(g.frames, 28);
    EXPECT_EQ(g.framesX, 7);
    EXPECT_EQ(g.framesY, 4);
    // A grid of nothing leaves the region whole.
    EXPECT_EQ(GridAnimation(Sheet(), 0, 4).width, 224);
}

TEST(AnimationCuts, FrameAnimationPicksOneCellRowByRow) {
    SpriteAnimation g = GridAnimation(Sheet(), 7, 4);
    struct Case {
        i32 f;
        i32 column, row;
    } cases[] = {{0, 0, 0}, {6, 6, 0}, {7, 0, 1}, {24, 3, 3}, {30, 2, 0}};  // 30 wraps past 28 cells
    for (const Case& c : cases) {
        SpriteAnimation cell = FrameAnimation(g, c.f);
        EXPECT_FLOAT_EQ(cell.u, 0.5f + c.column * g.du) << c.f;
        EXPECT_FLOAT_EQ(cell.v, 0.25f + c.row * g.dv) << c.f;
        EXPECT_EQ(cell.frames, 1);
        EXPECT_EQ(cell.framesX, 1);
        EXPECT_EQ(cell.framesY, 1);
        EXPECT_EQ(cell.width, 32);
    }
    // A one-column strip only moves down.
    SpriteAnimation strip = GridAnimation(Sheet(), 1, 4);
    EXPECT_FLOAT_EQ(FrameAnimation(strip, 2).u, 0.5f);
    EXPECT_FLOAT_EQ(FrameAnimation(strip, 2).v, 0.25f + 2 * strip.dv);
}

TEST(AnimationCuts, InsetTakesPixelsOffEachEdge) {
    SpriteAnimation cell = FrameAnimation(GridAnimation(Sheet(), 7, 4), 8);
    SpriteAnimation cut = InsetAnimation(cell, 2, 1, 3, 4);
    f32 pu = cell.du / 32.0f, pv = cell.dv / 44.0f;
    EXPECT_FLOAT_EQ(cut.u, cell.u + 2 * pu);
    EXPECT_FLOAT_EQ(cut.v, cell.v + pv);
    EXPECT_FLOAT_EQ(cut.du, cell.du - 5 * pu);
    EXPECT_FLOAT_EQ(cut.dv, cell.dv - 5 * pv);
    EXPECT_EQ(cut.width, 27);
    EXPECT_EQ(cut.height, 39);
    // A region without pixels is left alone rather than divided by zero.
    SpriteAnimation empty(nullptr);
    empty.width = empty.height = 0;
    SpriteAnimation same = InsetAnimation(empty, 0, 1, 0, 0);
    EXPECT_EQ(same.height, 0);
    EXPECT_EQ(same.v, empty.v);
}

}  // namespace
