// The band beside the game area in a wide window, drawn on the real pack and read back: the
// backdrop's hills run on into the band from the heights where they meet its edge and go on
// in a line of the band's own, and the band's sky is the backdrop's sky down to that line.
#include "PackWorld.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/UI/MenuBackground.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>

using namespace packworld;

namespace {

// The backdrops' outline colour (#1B1530).
constexpr Rgb kInk{0x1B, 0x15, 0x30};
// The hills' highest tops stand about 210 units above the screen's centre: the lines are looked
// for below that.
constexpr int kHillsTop = -300;

int Distance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// What the menu background and its frame show in a window of that size.
class Window {
public:
    Window(int width, int height) : m_size(width, height), m_width(width), m_height(height) {
        m_back.Setup(Buffer());
        FrameDrawing frame;
        DrawFrame({&m_back, &frame});
        m_pixels = ReadScreen();
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

    // The game area is 1024 units square and centred. On side 0 (left) or 1 (right), the column
    // k pixels into the area from its edge (0: its outermost), and the one k pixels into the band
    // (0: the band's first, next to the area's edge); -1 beyond the window.
    int Inner(int side, int k) const {
        return side == 0 ? (m_width - m_height) / 2 + k : (m_width + m_height) / 2 - 1 - k;
    }
    int Outer(int side, int k) const {
        int x = side == 0 ? (m_width - m_height) / 2 - 1 - k : (m_width + m_height) / 2 + k;
        return x >= 0 && x < m_width ? x : -1;
    }

    // The row of the first outline pixel of column x below the hills' tops: the mountain line.
    int LineRow(int x) const {
        for (int y = m_height / 2 + kHillsTop * m_height / 1024; y < m_height; ++y)
            if (Distance(At(x, y), kInk) < 60)
                return y;
        return m_height;
    }

private:
    struct FrameDrawing : Renderable {
        void Draw(Renderer* renderer) override { frame.Draw(renderer, Buffer()); }
        MenuBackground::Frame frame;
    };

    ScreenSize m_size;
    int m_width, m_height;
    MenuBackground::Back m_back;
    std::vector<Rgb> m_pixels;
};

struct Case {
    const char* skin;  // the theme, for the messages
    i32 index;
    int width, height;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.skin << " in " << c.width << " x " << c.height;
}

class BackdropBandTest : public PackTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        PackTest::SetUp();
        SelectSkin(GetParam().index);
        LoadSkinTextures();
    }
};

// Both edges of the area: column by column from well inside the area to well into the band, the
// line's row moves by no more than its steepest slope (a cliff is a jump of tens of pixels in one
// column), and across the band the line rises and falls on its own instead of running on flat.
using MountainLineTest = BackdropBandTest;
TEST_P(MountainLineTest, RunsOnIntoTheBand) {
    const Case& c = GetParam();
    Window window(c.width, c.height);
    const int steepest = window.Height() / 60;
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        std::vector<int> across;  // the columns from 12 pixels inside to 12 into the band
        for (int k = 12; k >= 0; --k)
            across.push_back(window.Inner(side, k));
        for (int k = 0; k <= 12; ++k)
            across.push_back(window.Outer(side, k));
        int previous = window.LineRow(across.front());
        ASSERT_LT(previous, window.Height()) << "no mountain line inside the area";
        for (size_t i = 1; i < across.size(); ++i) {
            const int row = window.LineRow(across[i]);
            EXPECT_LE(std::abs(row - previous), steepest)
                << "a cliff between columns " << across[i - 1] << " and " << across[i];
            previous = row;
        }
        int highest = window.Height(), lowest = 0;
        for (int k = 0; window.Outer(side, k) >= 0; k += 4) {
            const int row = window.LineRow(window.Outer(side, k));
            ASSERT_LT(row, window.Height()) << "the line stops " << k << " pixels into the band";
            highest = std::min(highest, row);
            lowest = std::max(lowest, row);
        }
        EXPECT_GE(lowest - highest, steepest) << "the band's line is flat";
    }
}

// Each row of a band column above its line shows the sky of the backdrop at that height: the
// median of the area's columns near the edge that are still sky there (the sky's gradient is
// vertical; stars differ). And that sky is a gradient, not one colour.
using BandSkyTest = BackdropBandTest;
TEST_P(BandSkyTest, IsTheBackdropsSkyDownToTheBandsLine) {
    const Case& c = GetParam();
    Window window(c.width, c.height);
    const int reach = window.Height() / 6, margin = window.Height() / 100 + 2;
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        std::vector<int> art, artBottom;  // area columns near the edge, and where their sky ends
        for (int k = 0; k < reach; k += 3) {
            art.push_back(window.Inner(side, k));
            artBottom.push_back(window.LineRow(art.back()) - margin);
        }
        for (int k = 8; k < reach; k += 24) {
            const int band = window.Outer(side, k);
            const int bottom = window.LineRow(band) - margin;
            int rows = 0, unlike = 0;
            Rgb top{}, low{};
            for (int y = 2; y < bottom; ++y) {
                std::vector<Rgb> sky;
                for (size_t i = 0; i < art.size(); ++i)
                    if (artBottom[i] > y)
                        sky.push_back(window.At(art[i], y));
                if (sky.size() < 3)
                    continue;
                std::nth_element(
                    sky.begin(), sky.begin() + sky.size() / 2, sky.end(),
                    [](const Rgb& a, const Rgb& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
                const Rgb want = sky[sky.size() / 2];
                if (rows++ == 0)
                    top = want;
                low = want;
                unlike += Distance(window.At(band, y), want) > 30;
            }
            ASSERT_GT(rows, window.Height() / 4) << "column " << band;
            EXPECT_LE(unlike, rows / 20)
                << "column " << band << ": " << unlike << " of " << rows << " rows unlike the backdrop's sky";
            EXPECT_GT(Distance(top, low), 60) << "the sky is one colour";
        }
    }
}

bool BandLoaded() {
    ResourceLoader* loader = ResourceLoader::Instance();
    ScopedLock lock(loader->GetLock());
    return loader->FindResource("skin_band") != nullptr;
}

// The band is loaded by the backdrop's first update in a window wider than the area: a window no
// wider never loads it, a wide one draws it in its first frame.
using BandLoadTest = PackTest;
TEST_F(BandLoadTest, OnlyAWindowWiderThanTheAreaLoadsTheBand) {
    SelectSkin(0);
    LoadSkinTextures();
    Window portrait(640, 960);
    EXPECT_FALSE(BandLoaded());
    EXPECT_EQ(GetSkinTextures()[kSkinBand].texture, nullptr);
    Window wide(1280, 720);
    EXPECT_TRUE(BandLoaded());
    ASSERT_NE(GetSkinTextures()[kSkinBand].texture, nullptr);
    // Its first frame shows it: beside the area, no column repeats the backdrop's outermost one
    // all the way down.
    bool differs = false;
    for (int y = 0; y < wide.Height() && !differs; y += 4)
        differs = Distance(wide.At(wide.Outer(0, 40), y), wide.At(wide.Inner(0, 0), y)) > 30;
    EXPECT_TRUE(differs) << "the band is not drawn in the first wide frame";
}

// A window taller than the area (9:19.5): the ground below the area is the front layer's bottom
// row drawn on, and no line shows where the two meet (the layer's edge sampled with the
// picture's opposite edge drew one, darker by about a tenth).
using FrameSeamTest = PackTest;
TEST_F(FrameSeamTest, ATallWindowsGroundMeetsTheAreaWithoutALine) {
    SelectSkin(0);
    LoadSkinTextures();
    Window window(640, 1387);
    const int areaBottom = (window.Height() + window.Width() * 3 / 2) / 2;  // the area: 2:3, centred
    for (int x = 0; x < window.Width(); x += 8)
        for (int y = areaBottom - 3; y < areaBottom + 3; ++y)
            ASSERT_LE(Distance(window.At(x, y), window.At(x, y + 1)), 12) << "rows " << y << ", " << y + 1;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.skin) + "_" + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height);
}

// The skins whose backdrops have hills, in 16:9 windows. The snow's flakes lie over its lines
// (a flake on the outline hides it from a column), so its line is not followed.
const Case kHills[] = {
    {"dusk", 0, 1280, 720}, {"dusk", 0, 1920, 1080}, {"canyon", 5, 1280, 720}, {"canyon", 5, 1920, 1080}};
const Case kSkies[] = {{"dusk", 0, 1280, 720}, {"snow", 3, 1280, 720}, {"canyon", 5, 1920, 1080}};

INSTANTIATE_TEST_SUITE_P(Hills, MountainLineTest, ::testing::ValuesIn(kHills), CaseName);
INSTANTIATE_TEST_SUITE_P(Hills, BandSkyTest, ::testing::ValuesIn(kSkies), CaseName);

}  // namespace
