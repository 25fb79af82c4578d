// The fever light grid: bars launched on three beats, bar reach by intensity, the lit cells'
// colours from the middle rows outwards, and the fade of a cell once no bar covers it.
#include "Game/Effects/Overlay.h"
#include "Game/State/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr f32 kStep = 0.0125f;

// The colour of a lit cell `rows` rows out from its bar's start: pink, yellow, cyan every 16 / 6.
u32 Shade(i32 rowsOut) {
    f32 d = static_cast<f32>(rowsOut) / (16.0f / 6.0f);
    i32 i = static_cast<i32>(d);
    return i >= 2 ? Overlay::kPalette[2]
                  : LerpColor(Overlay::kPalette[i], Overlay::kPalette[i + 1], d - static_cast<f32>(i));
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        gFastRNG.Seed(1234);
        overlay.Init(nullptr);
    }
    // Ticks until the overlay's own clock (after its delay) reaches seconds.
    void RunTo(f32 seconds) {
        while (clock + kStep / 2 < seconds) {
            overlay.Update(kStep);
            clock += kStep;
        }
    }
    Overlay overlay;
    f32 clock = 0.0f;  // seconds since Start
};

TEST_F(OverlayTest, LaunchesFourThenFiveThenSixBarsOnItsBeats) {
    const f32 delay = 0.5f;
    overlay.Start(Vector3(0, 0, 0), delay);
    struct Case {
        f32 afterDelay;
        i32 launched;  // bars launched so far
    } cases[] = {
        {-0.1f, 0},    {0.2375f, 0},  {0.2625f, 4},  // the 0.25 s beat: 4 bars
        {0.3875f, 9},                                // the 0.375 s beat: 5 more
        {0.5125f, 13},                               // the 0.25 s beat again
        {0.7375f, 13}, {0.7625f, 28},                // all three beats meet at 0.75 s: 6 + 5 + 4
    };
    for (const Case& c : cases) {
        RunTo(delay + c.afterDelay);
        EXPECT_EQ(overlay.GetNextBar(), c.launched % 16) << "at " << c.afterDelay << " s after the delay";
    }
}

TEST_F(OverlayTest, IntensityWidensTheBarsReach) {
    for (f32 intensity : {0.0f, 1.0f}) {
        overlay.Init(nullptr);
        overlay.Start(Vector3(0, 0, 0), 0.0f);
        overlay.SetIntensity(intensity);
        clock = 0.0f;
        f32 widest = 0.0f, narrowest = 2.0f;
        for (int t = 0; t < 1200; ++t) {
            overlay.Update(kStep);
            for (i32 b = 0; b < overlay.GetBarCount(); ++b) {
                if (overlay.GetBar(b).duration <= 0.0f)
                    continue;
                widest = std::max(widest, overlay.GetBar(b).width);
                narrowest = std::min(narrowest, overlay.GetBar(b).width);
                EXPECT_GE(overlay.GetBar(b).duration, 0.2f);
                EXPECT_LT(overlay.GetBar(b).duration, 0.5f);
                EXPECT_GE(overlay.GetBar(b).column, 0);
                EXPECT_LT(overlay.GetBar(b).column, overlay.GetColumns());
            }
        }
        // The slowest beat reaches (0.6 + 0.4 i) of the half column, the fastest 0.4 of that.
        f32 reach = 0.6f + 0.4f * intensity;
        EXPECT_LE(widest, reach + 1e-6f) << "intensity " << intensity;
        EXPECT_GT(widest, 0.8f * reach) << "intensity " << intensity;
        EXPECT_GE(narrowest, 0.2f * reach - 1e-6f) << "intensity " << intensity;
    }
}

TEST_F(OverlayTest, LitCellsShowNinetyPercentThenFadeFromHalfAndSwitchOff) {
    overlay.Start(Vector3(0, 0, 0), 0.0f);
    overlay.SetIntensity(1.0f);
    const i32 rows = overlay.GetRows(), columns = overlay.GetColumns();
    std::vector<f32> before(static_cast<size_t>(rows * columns), 0.0f);
    int lit = 0, faded = 0, off = 0;
    for (int t = 0; t < 800; ++t) {
        overlay.Update(kStep);
        for (i32 r = 0; r < rows; ++r) {
            for (i32 c = 0; c < columns; ++c) {
                f32 was = before[static_cast<size_t>(r * columns + c)];
                f32 now = overlay.GetCell(r, c).brightness;
                before[static_cast<size_t>(r * columns + c)] = now;
                if (now == 0.9f) {
                    ++lit;
                    continue;  // covered by a bar this tick
                }
                f32 decayed = std::min(0.5f, was - 2.0f * was * kStep);
                if (decayed < 0.1f) {
                    EXPECT_EQ(now, 0.0f);
                    off += was > 0.0f;
                } else {
                    EXPECT_FLOAT_EQ(now, decayed) << "row " << r << " column " << c;
                    faded += was == 0.9f;
                }
            }
        }
    }
    EXPECT_GT(lit, 100);
    EXPECT_GT(faded, 10);
    EXPECT_GT(off, 10);
}

TEST_F(OverlayTest, BarsColourFromPinkInTheMiddleThroughYellowToCyanAtTheTips) {
    overlay.Start(Vector3(0, 0, 0), 0.0f);
    overlay.SetIntensity(1.0f);
    int middles = 0, tips = 0;
    for (int t = 0; t < 1600; ++t) {
        overlay.Update(kStep);
        for (i32 c = 0; c < overlay.GetColumns(); ++c) {
            // Rows 7 and 8 start the upward and downward bars; rows 2 and 13 lie 5 rows out.
            for (i32 r : {7, 8}) {
                if (overlay.GetCell(r, c).brightness == 0.9f) {
                    EXPECT_EQ(overlay.GetCell(r, c).color, Overlay::kPalette[0]);
                    ++middles;
                }
            }
            for (i32 r : {2, 13}) {
                if (overlay.GetCell(r, c).brightness == 0.9f) {
                    EXPECT_EQ(overlay.GetCell(r, c).color, Shade(5));
                    ++tips;
                }
            }
            // Two rows out from the start: three quarters of the way to yellow.
            if (overlay.GetCell(10, c).brightness == 0.9f) {
                EXPECT_EQ(overlay.GetCell(10, c).color, Shade(2));
            }
        }
    }
    EXPECT_GT(middles, 0);
    EXPECT_GT(tips, 0);
}

TEST_F(OverlayTest, StoppedOverlayNeitherRunsNorLights) {
    overlay.Start(Vector3(0, 0, 0), 0.0f);
    overlay.Stop();
    for (int t = 0; t < 100; ++t)
        overlay.Update(kStep);
    EXPECT_EQ(overlay.GetNextBar(), 0);
    for (i32 r = 0; r < overlay.GetRows(); ++r)
        for (i32 c = 0; c < overlay.GetColumns(); ++c)
            EXPECT_EQ(overlay.GetCell(r, c).brightness, 0.0f);
}

}  // namespace
