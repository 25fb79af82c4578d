// The stadium on the real pack: its crowd layout and rules, stars and flashes, and a rendered
// frame read back where the crowd, the beams, the ramp's front and the backdrop must show; the
// skins' own backdrops otherwise.
#include "PackWorld.h"
#include "UITestSupport.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/Globals.h"
#include "Game/UI/MenuBackground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace packworld;

namespace {

constexpr f32 kStep = 0.0125f;

int Distance(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Pixels of a rectangle that differ clearly between two frames read back before and after.
int Changed(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += Distance(a[i], b[i]) > 24;
    return n;
}

int DistinctColours(const std::vector<Rgb>& px) {
    std::set<int> colours;
    for (const Rgb& p : px)
        colours.insert(p.r << 16 | p.g << 8 | p.b);
    return static_cast<int>(colours.size());
}

class StadiumTest : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        SelectSkin(SkinCount() - 1);
        LoadSkinTextures();
    }
    // The backdrop picture alone, as the stadium places it.
    void DrawBackdropOnly() {
        Sprite bg;
        bg.SetVertexBuffer(Buffer());
        bg.SetAnimation(GetSpriteRect("stadium_bg"));
        bg.SetShader(1);
        bg.SetColor(0xFFFFFFFF);
        bg.SetAnchor(0.5f, 0.5f);
        DrawFrame({&bg});
    }
};

// The crowd is laid out for the window's width, again when a resize changes its columns: the
// numbers it takes come from the stadium's own generator, never from the round's.
TEST_F(StadiumTest, ItsCrowdAtAnyWidthTakesNothingFromTheRoundsNumbers) {
    gGameRNG.Seed(99);
    const u32 before = gGameRNG.GetCount();
    uitest::SetScreen(360, 640);
    Stadium stadium;
    stadium.Setup(nullptr);
    const i32 narrow = stadium.GetCrowdCount();
    uitest::SetScreen(1280, 720);
    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);
    stadium.FitGameArea(nullptr, a, b);
    EXPECT_GT(stadium.GetCrowdCount(), narrow);  // laid out again for the wider window
    stadium.Setup(nullptr);
    EXPECT_EQ(gGameRNG.GetCount(), before);
}

// At every window shape the crowd fills eight rows from the window's left edge to its right one,
// whole spectators only: each stands wholly inside the window and inside its block (the game
// area, or one side beside it), the outermost ones within their jitter of the window's edges,
// no gap in a row wider than two columns. The area's own crowd is the same however much window
// lies beside it.
TEST_F(StadiumTest, CrowdFillsEightRowsAcrossTheWholeWindowWithWholeSpectators) {
    struct Case {
        int width, height;
        bool wings;  // wider than the largest game area
    } cases[] = {{360, 640, false}, {640, 960, false},  {640, 1387, false}, {768, 1024, false},
                 {1280, 720, true}, {1920, 1080, true}, {2048, 1024, true}, {4096, 300, true}};
    std::vector<CrowdMember> wideArea;  // the area's crowd of a 1024-unit area (16:9 and wider)
    for (const Case& c : cases) {
        uitest::SetScreen(c.width, c.height);
        Vector3 ga, gb, wa, wb;
        GetVisibleScreenRect(gViewTransform, ga, gb);
        GetWindowRect(gViewTransform, wa, wb);
        Stadium stadium;
        stadium.Setup(nullptr);
        const i32 count = stadium.GetCrowdCount();
        ASSERT_GT(count, 0) << c.width;
        EXPECT_EQ(stadium.GetAreaCrowdCount() < count, c.wings) << c.width;
        EXPECT_LE(count, Stadium::CrowdCapacityFor(wb.x - wa.x)) << c.width;
        std::vector<std::vector<f32>> rows(8);
        for (i32 i = 0; i < count; ++i) {
            const CrowdMember& m = stadium.GetCrowdMember(i);
            const f32 half = m.cell.width / 2.0f;
            const f32 left = m.position.x - half, right = m.position.x + half;
            const bool inArea = i < stadium.GetAreaCrowdCount();
            // Block ends are compared with a hundredth of a unit of rounding.
            const f32 lo = inArea ? ga.x : (m.position.x < ga.x ? wa.x : gb.x);
            const f32 hi = inArea ? gb.x : (m.position.x < ga.x ? ga.x : wb.x);
            EXPECT_GE(left, lo - 0.01f) << c.width << " member " << i << " cut at its block's left end";
            EXPECT_LE(right, hi + 0.01f) << c.width << " member " << i << " cut at its block's right end";
            const i32 k = static_cast<i32>(std::lround((m.position.y + 109.0f) / 39.0f));
            ASSERT_TRUE(k >= 0 && k < 8) << m.position.y;
            EXPECT_FLOAT_EQ(m.position.y, 39.0f * k - 109.0f);
            rows[k].push_back(m.position.x);
            EXPECT_GE(m.clock, 0.0f);
            EXPECT_LT(m.clock, 2.0f);
            EXPECT_GE(m.speed, 1.25f);
            EXPECT_LT(m.speed, 2.0f);
            // One cell of the 7 x 4 sheet, 1 pixel cut off at its top.
            EXPECT_GT(m.cell.width, 0);
            EXPECT_EQ(m.cell.height, GetSpriteRect("crowd").height / 4 - 1);
        }
        const f32 figure = stadium.GetCrowdMember(0).cell.width;
        for (i32 k = 0; k < 8; ++k) {
            std::vector<f32>& row = rows[k];
            ASSERT_FALSE(row.empty()) << c.width << " row " << k;
            std::sort(row.begin(), row.end());
            // Even rows reach the window's edges; odd rows sit half a column further in.
            const f32 reach = 12.0f + (k % 2 ? 30.0f : 0.0f) + (c.width >= 4096 ? 200.0f : 0.0f);
            EXPECT_LE(row.front() - figure / 2.0f - wa.x, reach + 0.01f) << c.width << " row " << k;
            EXPECT_LE(wb.x - (row.back() + figure / 2.0f), reach + 0.01f) << c.width << " row " << k;
            if (c.width < 4096) {  // the widest window spreads its columns further apart
                for (size_t i = 1; i < row.size(); ++i)
                    EXPECT_LE(row[i] - row[i - 1], std::max(60.0f, figure) + 24.0f)
                        << c.width << " row " << k;
            }
        }
        if (c.wings && c.width < 4096) {
            std::vector<CrowdMember> area(stadium.GetAreaCrowdCount());
            for (i32 i = 0; i < stadium.GetAreaCrowdCount(); ++i)
                area[i] = stadium.GetCrowdMember(i);
            if (wideArea.empty())
                wideArea = area;
            ASSERT_EQ(area.size(), wideArea.size()) << c.width;
            for (size_t i = 0; i < area.size(); ++i) {
                EXPECT_EQ(area[i].position.x, wideArea[i].position.x) << c.width << " member " << i;
                EXPECT_EQ(area[i].cell.u, wideArea[i].cell.u) << c.width << " member " << i;
            }
        }
    }
    uitest::SetScreen(kWidth, kHeight);
}

// In a window wider than the game area the frame's stretched stands beside the area carry the
// crowd: drawn as the menus draw the backdrop (the frame on show), the stands' rows near both of
// the window's edges and next to both of the area's edges show spectators where the plain
// stretched stands (the frame drawn without the crowd) are one colour along each row.
TEST_F(StadiumTest, WideWindowsShowTheCrowdOutToBothEdges) {
    for (const auto& size : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        ScreenSize screen(size.first, size.second);
        const int w = size.first, h = size.second;
        MenuBackground::Back back;
        back.Setup(Buffer());
        MenuBackground::Frame windowFrame;
        {
            MenuBackground::FrameOnShow onShow(windowFrame, Buffer());
            DrawFrame({&back});
        }
        const std::vector<Rgb> withCrowd = ReadScreen();
        struct PlainFrame : Renderable {
            void Draw(Renderer* renderer) override { frame.Draw(renderer, Buffer()); }
            MenuBackground::Frame frame;
        } plain;
        DrawFrame({&back, &plain});
        const std::vector<Rgb> stands = ReadScreen();
        ASSERT_EQ(withCrowd.size(), stands.size());
        // The stands' rows: from 100 units above the screen's centre to 100 below (the crowd's
        // rows run from 109 above to 164 below, behind the ramp's front at the bottom).
        const int top = h / 2 - 100 * h / 1024, bottom = h / 2 + 100 * h / 1024;
        const int areaLeft = (w - h) / 2, areaRight = (w + h) / 2;  // the area: 1024 units square
        const int strip = 24 * h / 1024;                            // a spectator's width, about
        const struct {
            const char* where;
            int x0, x1;
        } bands[] = {{"the window's left edge", 0, strip},
                     {"the window's right edge", w - strip, w},
                     {"beside the area's left edge", areaLeft - strip, areaLeft},
                     {"beside the area's right edge", areaRight, areaRight + strip}};
        for (const auto& band : bands) {
            int crowd = 0, plainRows = 0, pixels = 0;
            for (int y = top; y < bottom; ++y) {
                bool flat = true;
                for (int x = band.x0; x < band.x1; ++x) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    crowd += Distance(withCrowd[i], stands[i]) > 24;
                    flat = flat && Distance(stands[i], stands[static_cast<size_t>(y) * w + band.x0]) <= 3;
                    ++pixels;
                }
                plainRows += flat;
            }
            EXPECT_EQ(plainRows, bottom - top) << w << "x" << h << ", " << band.where << ": stands not plain";
            EXPECT_GT(crowd, pixels / 5) << w << "x" << h << ", " << band.where << ": no crowd";
        }
    }
}

TEST_F(StadiumTest, BeamsStandOnTheLampRowAndSweepTheirArcs) {
    Stadium stadium;
    stadium.Setup(Buffer());
    const f32 lamps[4] = {1, 4, 5, 8};
    for (i32 i = 0; i < Stadium::kBeamCount; ++i) {
        const LightBeam& b = stadium.GetBeam(i);
        EXPECT_FLOAT_EQ(b.base.x, -338.0f + 76.0f * lamps[i]);
        EXPECT_FLOAT_EQ(b.base.y, -372.0f);
        EXPECT_NEAR(b.angle1 - b.angle0, 0.31415927f + 0.09424778f, 1e-5f);
        f32 tx = i % 2 == 0 ? 264.0f : -264.0f;
        EXPECT_NEAR(b.sprite.GetSize()[1], std::hypot(tx - b.base.x, 164.0f + 372.0f), 1e-3f);
    }
    for (int t = 0; t < 800; ++t) {
        stadium.Update(kStep);
        for (i32 i = 0; i < Stadium::kBeamCount; ++i) {
            f32 a = stadium.GetBeamAngle(i) - 1.5707964f;
            EXPECT_GE(a, stadium.GetBeam(i).angle0 - 1e-5f);
            EXPECT_LE(a, stadium.GetBeam(i).angle1 + 1e-5f);
        }
    }
}

TEST_F(StadiumTest, StarsAreBornAboutFourASecondAndFlashesWalkTheLamps) {
    Stadium stadium;
    stadium.Setup(Buffer());
    EffectList<Particle>& pool = stadium.GetStars();
    ASSERT_EQ(pool.GetCount(), Stadium::kStarCount);
    int stars = 0;
    std::vector<f32> flashX;
    for (int t = 0; t < 160; ++t) {  // the first 2 s, long before the burst at 10 s
        stadium.Update(kStep);
        for (i32 i = 0; i < pool.GetCount(); ++i) {
            Particle& p = pool[i];
            if (!p.IsActive() || p.m_age > kStep + 1e-6f)
                continue;  // not born in this update
            if (p.m_life == 0.15f)
                ++stars;
            else if (p.m_life == 0.7f)
                flashX.push_back(p.m_pos.x);
        }
    }
    EXPECT_GE(stars, 7);
    EXPECT_LE(stars, 9);
    ASSERT_GE(flashX.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(flashX[i], -338.0f + 76.0f * i);
}

TEST_F(StadiumTest, BirthsWithNoIdleStarAreDroppedButCounted) {
    Stadium stadium;
    stadium.Setup(Buffer());
    EffectList<Particle>& pool = stadium.GetStars();
    for (i32 i = 0; i < pool.GetCount(); ++i)
        pool[i].Start(100.0f, 0.0f);
    stadium.Update(2.0f);  // about 8 births due
    EXPECT_LT(stadium.GetStarAccumulator(), 1.0f);
    for (i32 i = 0; i < pool.GetCount(); ++i)
        EXPECT_EQ(pool[i].m_life, 100.0f) << "a busy star was taken over";
}

TEST_F(StadiumTest, FrameShowsBackdropCrowdBeamsAndRampFront) {
    MenuBackground::Back back;
    back.Setup();  // its own buffer; starts 2.5 s into the animation
    ASSERT_NE(back.GetVertexBuffer(), nullptr);
    EXPECT_NEAR(back.GetStadium().GetTime(), 2.5f, 1e-3f);
    int batches = DrawFrame({&back});
    // One batch per run of one texture and preset: the backdrop (its own picture), the crowd and
    // stars (the ui atlas), the beams (their own preset), then the ramp's front (the ui atlas).
    EXPECT_LE(batches, 4);
    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);
    std::vector<Rgb> whole = PixelsIn(a, b - Vector3(1, 1, 0));
    EXPECT_GT(DistinctColours(whole), 200) << "blank or flat frame";
    std::vector<Rgb> crowd = PixelsIn(Vector3(a.x + 20, -150, 0), Vector3(b.x - 20, 160, 0));
    std::vector<Rgb> sky = PixelsIn(Vector3(a.x, a.y, 0), Vector3(b.x - 1, -420, 0));
    std::vector<Rgb> front = PixelsIn(Vector3(a.x, 400, 0), Vector3(b.x - 1, b.y - 1, 0));
    // Beam pixels along each beam's axis, 150 units from its lamp.
    std::vector<Vector3> beamPoints;
    for (i32 i = 0; i < Stadium::kBeamCount; ++i) {
        Vector3 p(0, 150, 0);
        Transform::TransformCoord(back.GetStadium().GetBeam(i).sprite.GetTransform(), p);
        beamPoints.push_back(p);
    }
    std::vector<Rgb> beamPixels;
    for (const Vector3& p : beamPoints)
        beamPixels.push_back(PixelAt(p));

    DrawBackdropOnly();
    EXPECT_GT(DistinctColours(sky), 1) << "the backdrop is one colour";
    EXPECT_GT(Changed(crowd, PixelsIn(Vector3(a.x + 20, -150, 0), Vector3(b.x - 20, 160, 0))),
              static_cast<int>(crowd.size()) / 8)
        << "no crowd in the stands";
    EXPECT_GT(Changed(front, PixelsIn(Vector3(a.x, 400, 0), Vector3(b.x - 1, b.y - 1, 0))),
              static_cast<int>(front.size()) / 4)
        << "no ramp in front";
    for (size_t i = 0; i < beamPoints.size(); ++i) {
        Rgb plain = PixelAt(beamPoints[i]);
        EXPECT_GT(beamPixels[i].r + beamPixels[i].g + beamPixels[i].b, plain.r + plain.g + plain.b + 20)
            << "beam " << i << " does not light its axis";
    }
}

TEST_F(StadiumTest, OtherSkinsShowTheirOwnTwoLayers) {
    MenuBackground::Back back;
    back.Setup();
    DrawFrame({&back});
    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);
    std::vector<Rgb> stadium = PixelsIn(a, b - Vector3(1, 1, 0));

    SelectSkin(0);
    LoadSkinTextures();
    EXPECT_FALSE(MenuBackground::Back::IsStadiumSelected());
    DrawFrame({&back});
    std::vector<Rgb> skin = PixelsIn(a, b - Vector3(1, 1, 0));
    EXPECT_GT(Changed(stadium, skin), static_cast<int>(skin.size()) / 4);
    EXPECT_GT(DistinctColours(skin), 50);

    // The same picture as the skin's two layers drawn by hand.
    Sprite layers[2];
    for (i32 i = 0; i < 2; ++i) {
        layers[i].SetVertexBuffer(Buffer());
        layers[i].SetAnimation(GetSkinTextures()[i]);
        layers[i].SetShader(1);
        layers[i].SetColor(0xFFFFFFFF);
    }
    layers[0].SetAnchor(0.5f, 0.5f);
    layers[1].SetAnchor(0.5f, 1.0f);
    layers[1].SetPosition(Vector3(0, b.y, 0));
    DrawFrame({&layers[0], &layers[1]});
    EXPECT_LT(Changed(skin, PixelsIn(a, b - Vector3(1, 1, 0))), 10);
}

// The backdrop is unloaded while an ordinary skin is worn and loaded anew, as a new texture, when
// the stadium is selected again: a backdrop set up before draws the new one, the very same frame.
TEST_F(StadiumTest, BackdropSetUpBeforeAnotherSkinDrawsTheSameOnceTheStadiumIsBack) {
    MenuBackground::Back back;
    back.Setup();
    DrawFrame({&back});
    const std::vector<Rgb> before = ReadScreen();
    ASSERT_GT(DistinctColours(before), 200) << "blank or flat frame";

    SelectSkin(0);
    LoadSkinTextures();
    EXPECT_EQ(GetSpriteRect("stadium_bg").texture, nullptr) << "the backdrop stays loaded";
    DrawFrame({&back});

    SelectSkin(SkinCount() - 1);
    LoadSkinTextures();
    ASSERT_NE(GetSpriteRect("stadium_bg").texture, nullptr);
    DrawFrame({&back});
    const std::vector<Rgb> after = ReadScreen();
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += !(before[i] == after[i]);
    EXPECT_EQ(differing, 0u);
}

TEST_F(StadiumTest, WiderScreenGetsABufferForItsWholeCrowd) {
    MenuBackground::Back back;
    back.Setup();
    VertexBuffer* first = back.GetVertexBuffer();
    EXPECT_EQ(first->GetVertexCount(), MenuBackground::Back::kVertexCount);
    // 2048 units of window: the crowd fills the game area's 1024 and the 512 on each side.
    uitest::SetScreen(2048, 1024);
    back.Setup();
    Stadium& stadium = back.GetStadium();
    ASSERT_GT(stadium.GetCrowdCount(), 3 * stadium.GetAreaCrowdCount() / 2);
    MenuBackground::Frame windowFrame;
    for (int frame = 0; frame < 3; ++frame) {
        back.Update(kStep);
        {
            // The frame's strips come from the shared buffer; the crowd beside the area from the
            // backdrop's own.
            MenuBackground::FrameOnShow onShow(windowFrame, Buffer());
            DrawFrame({&back});
        }
        int stars = 0;
        for (i32 i = 0; i < stadium.GetStars().GetCount(); ++i)
            stars += stadium.GetStars()[i].IsActive() && !stadium.GetStars()[i].IsWaiting();
        // Every quad found room: backdrop, the whole crowd, stars, beams and the ramp's front.
        EXPECT_EQ(back.GetVertexBuffer()->GetStreamCursor(), 4 * (2 + stadium.GetCrowdCount() + stars + 4));
        back.PostUpdate();
        EXPECT_EQ(back.GetVertexBuffer()->GetStreamCursor(), 0);
    }
    uitest::SetScreen(kWidth, kHeight);
}

}  // namespace
