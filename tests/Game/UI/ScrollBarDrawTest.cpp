// The scroll bar drawn on the real pack: the track along its whole rectangle, the thumb where the
// position puts it, and nothing at all when the content fits.
#include "PackWorld.h"

#include "Game/UI/ScrollBar.h"

#include <gtest/gtest.h>

using namespace packworld;

namespace {

int Lit(const std::vector<Rgb>& px) {
    int n = 0;
    for (const Rgb& p : px)
        n += p.r + p.g + p.b > 30;
    return n;
}

using ScrollBarDrawTest = PackTest;

TEST_F(ScrollBarDrawTest, TrackFillsItsRectAndTheThumbFollowsThePosition) {
    ScrollBar bar;
    bar.Setup(Buffer());
    bar.SetRect(100, -300, 24, 600);
    bar.SetRange(0, 1800);
    bar.SetAlpha(1.0f);
    bar.SetFade(1.0f);
    std::vector<std::vector<Rgb>> thirds[2];
    for (int at = 0; at < 2; ++at) {
        bar.SetPosition(at == 0 ? 0.0f : 1200.0f);  // the start, then the end
        DrawFrame({&bar});
        // The bar's column is drawn from end to end; beside it nothing is.
        EXPECT_GT(Lit(PixelsIn(Vector3(104, -296, 0), Vector3(120, 296, 0))), 0);
        EXPECT_EQ(Lit(PixelsIn(Vector3(130, -300, 0), Vector3(160, 300, 0))), 0);
        EXPECT_EQ(Lit(PixelsIn(Vector3(104, 310, 0), Vector3(120, 330, 0))), 0);
        for (int k = 0; k < 3; ++k)
            thirds[at].push_back(PixelsIn(Vector3(104, -290 + 200 * k, 0), Vector3(120, -110 + 200 * k, 0)));
    }
    // The thumb (200 long) moved from the first third to the last: those change, the middle does not.
    auto differ = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += !(a[i] == b[i]);
        return n;
    };
    EXPECT_GT(differ(thirds[0][0], thirds[1][0]), static_cast<int>(thirds[0][0].size()) / 4);
    EXPECT_GT(differ(thirds[0][2], thirds[1][2]), static_cast<int>(thirds[0][2].size()) / 4);
    EXPECT_EQ(differ(thirds[0][1], thirds[1][1]), 0);

    bar.SetRange(0, 500);  // fits
    DrawFrame({&bar});
    EXPECT_EQ(Lit(PixelsIn(Vector3(90, -310, 0), Vector3(140, 310, 0))), 0);
}

}  // namespace
