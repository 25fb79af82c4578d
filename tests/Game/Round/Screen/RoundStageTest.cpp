// What the in-round screen puts on the stage around the skater, on the real pack, headless: the
// crowd's lines at a ramp pass and at the fall (who says them, where, for how long), the fever
// title through a chain of Perfect landings, the camera shake, the replay inset clipped to its
// square (after a resize too), the shared GIF the right way up, the back button while the round
// is starting, and nothing of the round drawn outside the game area.
#include "LayoutCheck.h"
#include "RoundFixture.h"

#include "Game/Round/ReplayMath.h"
#include "Game/Round/RoundRules.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Sound/SoundKit.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr f32 kTick = RoundWorld::kStep;

// The whole screen after GameUI's own drawing (no widget tree: no summary over it), RGB rows from
// the top.
std::vector<u8> ReadScreen() {
    gGL.Finish();
    RoundWorld::GetVertexBuffer()->ResetStream();
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    std::vector<u8> rgba(static_cast<size_t>(w * h * 4));
    gGL.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<u8> rgb(static_cast<size_t>(w * h * 3));
    for (i32 y = 0; y < h; ++y)
        for (i32 x = 0; x < w; ++x)
            for (i32 c = 0; c < 3; ++c)
                rgb[(y * w + x) * 3 + c] = rgba[((h - 1 - y) * w + x) * 4 + c];
    return rgb;
}

// The largest channel difference between pixel ia of a and pixel ib of b.
int PixelDifference(const std::vector<u8>& a, i32 ia, const std::vector<u8>& b, i32 ib) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(a[ia * 3 + c] - b[ib * 3 + c]));
    return d;
}

// A bubble seen from the frame it was said in.
struct SaidLine {
    i32 bubble;
    std::wstring text;
    Vector3 at;  // the text's position
    f32 width;
    bool mirrored;
    f32 hold;
    i32 seenTick, visibleTick = -1, goneTick = -1;
};

class RoundStageTest : public RoundTest {
protected:
    // Runs single-tick frames (tapping Perfect while asked), noting every line the crowd says.
    // Stops when done() holds or at the frame limit.
    template <typename Done>
    void Run(bool tap, Done done, i32 frameLimit = 6000) {
        EffectList<Speech>& bubbles = m_ui->GetBubbles();
        for (i32 frame = 0; frame < frameLimit && !done(); ++frame) {
            std::vector<bool> wasActive;
            for (i32 b = 0; b < bubbles.GetCount(); ++b)
                wasActive.push_back(bubbles[b].IsActive());
            if (tap)
                AutoTap();
            Frame();
            ++m_ticks;
            for (i32 b = 0; b < bubbles.GetCount(); ++b) {
                const Speech& s = bubbles[b];
                if (s.IsActive() && !wasActive[b]) {
                    SaidLine line{b,
                                  s.text.GetText().GetBuffer(),
                                  {},
                                  static_cast<f32>(s.text.GetTextWidth()),
                                  s.bubble.m_flipX == 1,
                                  s.hold,
                                  m_ticks};
                    s.text.GetPosition(line.at);
                    m_open[b] = m_lines.size();
                    m_lines.push_back(line);
                }
                auto open = m_open.find(b);
                if (open == m_open.end())
                    continue;
                SaidLine& line = m_lines[open->second];
                if (line.visibleTick < 0 && s.alpha > 0.0f)
                    line.visibleTick = m_ticks;
                if (!s.IsActive()) {
                    line.goneTick = m_ticks;
                    m_open.erase(open);
                }
            }
        }
    }
    // The crowd-1 person whose position plus offset is where an unmirrored line was placed (its
    // right edge for a mirrored one); -1 when none.
    i32 SpeakerOf(const SaidLine& line, const Vector3& offset) {
        Crowd& crowd = m_ui->GetCrowd(1);
        const f32 x = line.mirrored ? line.at.x + line.width : line.at.x;
        for (i32 p = 0; p < crowd.GetPeopleCount(); ++p) {
            Vector3 person = crowd.GetPersonPosition(p);
            if (std::fabs(person.x + offset.x - x) < 0.01f &&
                std::fabs(person.y + offset.y - line.at.y) < 0.01f)
                return p;
        }
        return -1;
    }
    // Lines said at the frame when ticks == tick.
    std::vector<SaidLine> LinesSaidAt(i32 tick) const {
        std::vector<SaidLine> out;
        for (const SaidLine& l : m_lines)
            if (l.seenTick == tick)
                out.push_back(l);
        return out;
    }

    void ExpectReplayInsideItsSquare(const layoutcheck::WindowSize* resizeTo);

    std::vector<u8> DrawScreen() {
        m_driver->Draw(false);
        return ReadScreen();
    }

    i32 m_ticks = 0;
    std::vector<SaidLine> m_lines;
    std::map<i32, size_t> m_open;  // bubble -> its line while it shows
};

// A ramp pass: somebody of the back crowd left of -88 says a line at (12, -90) from them, held
// 2.25 s from at once; somebody right of 48 answers, mirrored, at (-20, -28), 0.2 s later, with
// another line of the ordinary list even when the first came from it.
TEST_F(RoundStageTest, ARampPassHasTwoDifferentLinesFromBothSidesOfTheCrowd) {
    const CString<wchar_t> ordinary = GameStrings::Instance()->Get(L"Exclaim");
    GameStrings::Instance()->Set(L"Exclaim", L"Rad!|Sick!");  // two lines: a repeat is likely
    SkipTutorial();
    m_ui->Init(Buffer());
    GameStrings::Instance()->Set(L"Exclaim", ordinary.GetBuffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    m_ui->GetCrowd(1).AddPeople(40);  // speakers on both sides

    std::vector<i32> passTicks;
    i32 lastRamps = 0;
    Run(true, [&] {
        const i32 ramps = SaveState::Instance()->GetRoundData()->rampCount;
        if (ramps > lastRamps)
            passTicks.push_back(m_ticks);
        lastRamps = ramps;
        return ramps >= 6 || m_ui->GetState() != GameUI::kStatePlaying;
    });
    Run(false, [&] { return m_open.empty(); });  // every line to its end
    ASSERT_GE(passTicks.size(), 5u);

    i32 ordinaryPairs = 0;
    for (i32 tick : passTicks) {
        SCOPED_TRACE(testing::Message() << "pass at tick " << tick);
        std::vector<SaidLine> said = LinesSaidAt(tick);
        ASSERT_EQ(said.size(), 2u);
        const SaidLine& first = said[0].mirrored ? said[1] : said[0];
        const SaidLine& second = said[0].mirrored ? said[0] : said[1];
        ASSERT_FALSE(first.mirrored);
        ASSERT_TRUE(second.mirrored);
        i32 left = SpeakerOf(first, Vector3(12.0f, -90.0f, 0.0f));
        i32 right = SpeakerOf(second, Vector3(-20.0f, -28.0f, 0.0f));
        ASSERT_GE(left, 0) << "no person at (12, -90) from the first line";
        ASSERT_GE(right, 0) << "no person at (-20, -28) from the second line";
        EXPECT_LT(m_ui->GetCrowd(1).GetPersonPosition(left).x, -88.0f);
        EXPECT_GT(m_ui->GetCrowd(1).GetPersonPosition(right).x, 48.0f);
        EXPECT_EQ(first.hold, 2.25f);
        EXPECT_EQ(second.hold, 2.25f);
        // Seen from the frame of the pass: shown with the next tick, or 0.2 s later; gone after
        // the delay, 0.1 s of fade-in, the hold and 0.1 s of fade-out (each phase may end a
        // tick late).
        EXPECT_NEAR(first.visibleTick - tick, 1, 1);
        EXPECT_NEAR(second.visibleTick - tick, 0.2f / kTick, 1);
        EXPECT_NEAR(first.goneTick - tick, (2.25f + 0.2f) / kTick, 3);
        EXPECT_NEAR(second.goneTick - tick, (0.2f + 2.25f + 0.2f) / kTick, 3);
        const bool firstOrdinary = first.text == L"Rad!" || first.text == L"Sick!";
        EXPECT_TRUE(second.text == L"Rad!" || second.text == L"Sick!") << "the answer is an ordinary line";
        if (firstOrdinary) {
            ++ordinaryPairs;
            EXPECT_NE(first.text, second.text) << "the answer repeats the first line";
        }
    }
    EXPECT_GE(ordinaryPairs, 3) << "the first passes of one turn use the ordinary list";
}

// The fall: two lines of "Exclaim_Bummer", the first by somebody near x = -140 at (12, -90), the
// second by somebody near x = 60, mirrored at (-20, -28) and 0.15 s later; both held 6 s.
TEST_F(RoundStageTest, TheFallHasTwoBummerLinesNearTheirSpotsHeldSixSeconds) {
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    m_ui->GetCrowd(1).AddPeople(40);
    Run(true, [&] { return m_ui->GetSkater().ramps >= 1; });
    i32 fallTick = -1;
    Run(false, [&] {
        if (fallTick < 0 && m_ui->GetState() == GameUI::kStateEnding)
            fallTick = m_ticks;
        return fallTick >= 0;
    });
    ASSERT_GE(fallTick, 0);
    Run(false, [&] { return m_open.empty(); });
    std::vector<SaidLine> said = LinesSaidAt(fallTick);
    ASSERT_EQ(said.size(), 2u);
    const SaidLine& first = said[0].mirrored ? said[1] : said[0];
    const SaidLine& second = said[0].mirrored ? said[0] : said[1];
    ASSERT_TRUE(second.mirrored);
    i32 left = SpeakerOf(first, Vector3(12.0f, -90.0f, 0.0f));
    i32 right = SpeakerOf(second, Vector3(-20.0f, -28.0f, 0.0f));
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_LT(std::fabs(m_ui->GetCrowd(1).GetPersonPosition(left).x + 140.0f), 70.0f);
    EXPECT_LT(std::fabs(m_ui->GetCrowd(1).GetPersonPosition(right).x - 60.0f), 70.0f);
    const ArrayFixed<CString<wchar_t>>& bummer = m_ui->GetExclaims(GameUI::kExclaimBummer);
    auto isBummer = [&](const std::wstring& t) {
        for (i32 i = 0; i < bummer.GetCount(); ++i)
            if (t == bummer[i].GetBuffer())
                return true;
        return false;
    };
    EXPECT_TRUE(isBummer(first.text));
    EXPECT_TRUE(isBummer(second.text));
    EXPECT_NE(first.text, second.text);
    EXPECT_EQ(first.hold, 6.0f);
    EXPECT_EQ(second.hold, 6.0f);
    // Said within a tick that then also ran the bubbles: one tick is already behind them.
    EXPECT_NEAR(second.visibleTick - fallTick, 0.15f / kTick - 1, 1);
    EXPECT_NEAR(first.goneTick - fallTick, (6.0f + 0.2f) / kTick - 1, 3);
    EXPECT_NEAR(second.goneTick - fallTick, (0.15f + 6.0f + 0.2f) / kTick - 1, 3);
}

// The fever comes with the fifth Perfect landing in a row, once per chain, goes with the fall,
// and the round's fevers reach the statistics.
TEST_F(RoundStageTest, FeverStartsAtAChainOfFiveAndEndsWithTheFall) {
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.mostFevers = 0;
    SaveState::Instance()->SetStatData(stat);
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    const Skater3& skater = m_ui->GetSkater();
    i32 streakAtStart = -1;
    Run(true, [&] {
        if (streakAtStart < 0 && m_ui->GetFever().IsActive())
            streakAtStart = skater.streak;
        if (skater.streak < 5) {
            EXPECT_FALSE(m_ui->GetFever().IsActive()) << "at a chain of " << skater.streak;
            EXPECT_EQ(m_ui->GetOverlay().GetIntensity(), 0.0f);
        }
        return skater.ramps >= 7 || skater.move > 8;
    });
    ASSERT_EQ(skater.ramps, 7) << "the autoplayer's chain broke";
    EXPECT_EQ(streakAtStart, 5);
    EXPECT_TRUE(m_ui->GetFever().IsActive());
    EXPECT_EQ(m_ui->GetFeverCount(), 1) << "one fever for one chain";
    EXPECT_EQ(m_ui->GetOverlay().GetIntensity(), 0.75f);  // chain 7: (7 - 4) x 0.25

    PlayUntilSummary(0);
    EXPECT_FALSE(m_ui->GetFever().IsActive()) << "the fall ends the fever";
    EXPECT_EQ(m_ui->GetFeverCount(), 1);
    EXPECT_EQ(SaveState::Instance()->GetStatData()->mostFevers, 1);
}

// The shake after a fall: 3 units fading to nothing over 0.4 s, at 14 pi and 18 pi radians over
// that time; the drawn picture moves with it and the view is restored after the drawing.
TEST_F(RoundStageTest, TheCameraShakesForFourTenthsOfASecond) {
    const struct {
        f32 clock, x, y;
    } cases[] = {
        {0.0f, 0.0f, 3.0f},
        {0.1f, 2.25f * std::sin(43.9823f * 0.25f), 2.25f * std::cos(56.54867f * 0.25f)},
        {0.3f, 0.75f * std::sin(43.9823f * 0.75f), 0.75f * std::cos(56.54867f * 0.75f)},
        {0.4f, 0.0f, 0.0f},
        {10.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Vector3 o = CameraShakeOffset(c.clock);
        EXPECT_NEAR(o.x, c.x, 1e-4f) << c.clock;
        EXPECT_NEAR(o.y, c.y, 1e-4f) << c.clock;
        EXPECT_EQ(o.z, 0.0f);
    }

    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    Frame(40);
    ShakeClock = 10.0f;
    const std::vector<u8> still = DrawScreen();
    ShakeClock = 0.0f;  // 3 units down
    const std::vector<u8> shaken = DrawScreen();
    const Transform view = RoundWorld::GetRenderer()->GetTransform(TRANSFORM_VIEW);
    EXPECT_EQ(view.e41, gViewTransform.e41) << "the view is restored after the drawing";
    EXPECT_EQ(view.e42, gViewTransform.e42);
    ShakeClock = 10.0f;
    EXPECT_EQ(DrawScreen(), still) << "the same picture again without the shake";
    // The picture moved down by about 3 units: rows match best about three pixels lower.
    const i32 w = kScreenWidth, h = kScreenHeight;
    auto rowError = [&](i32 shift) {
        long long sum = 0;
        for (i32 y = 100; y < h - 100; ++y)
            for (i32 x = 0; x < w; ++x)
                sum += PixelDifference(still, y * w + x, shaken, (y + shift) * w + x);
        return sum;
    };
    i32 best = 0;
    for (i32 shift = -6; shift <= 6; ++shift)
        if (rowError(shift) < rowError(best))
            best = shift;
    const f32 pixelsPerUnit = static_cast<f32>(h) / kScreenWorldHeight;
    EXPECT_NEAR(best, 3.0f * pixelsPerUnit, 1.0f);
    EXPECT_GT(rowError(0), 0) << "the shake moved nothing";
}

// The replay inset shows the recording only inside its square: a depth-only frame around the
// game area's part beside the square keeps the zoomed-out replay scene from covering the stage
// there. Plays a round (resizing the window to resizeTo after its first frames, when given) and
// compares the summary's stage before the replay shows with the stage while it shows.
void RoundStageTest::ExpectReplayInsideItsSquare(const layoutcheck::WindowSize* resizeTo) {
    SkipTutorial();
    m_ui->Init(Buffer());
    if (resizeTo) {
        Frame(40);
        RoundWorld::SetScreenSize(resizeTo->width, resizeTo->height);
    }
    PlayUntilSummary(1);
    while (ShakeClock < 0.5f)
        Frame();
    ASSERT_LT(m_ui->GetReplayClock(), 0.0f);
    const std::vector<u8> without = DrawScreen();
    while (m_ui->GetReplayClock() < 0.6f)
        Frame();
    ASSERT_LT(m_ui->GetReplayClock(), 3.0f);
    const std::vector<u8> with = DrawScreen();

    // The square: half-size 146 units around (0, -128); the frame picture around it.
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    const f32 s = GameAreaPixelsPerUnit(static_cast<f32>(w), static_cast<f32>(h));
    const i32 cx = w / 2, cy = static_cast<i32>(h / 2 - 128 * s);
    const i32 inner = static_cast<i32>(146 * s), outer = static_cast<i32>(200 * s);
    i32 insideChanged = 0, inside = 0, besideChanged = 0, beside = 0;
    for (i32 y = 0; y < h; ++y) {
        for (i32 x = 0; x < w; ++x) {
            const i32 d = std::max(std::abs(x - cx), std::abs(y - cy));
            const bool changed = PixelDifference(without, y * w + x, with, y * w + x) > 48;
            if (d < inner - 4) {
                ++inside;
                insideChanged += changed;
            } else if (d > outer && d < outer + 120) {
                ++beside;
                besideChanged += changed;
            }
        }
    }
    EXPECT_GT(insideChanged, inside / 4) << "the replay shows inside the square";
    EXPECT_LT(besideChanged, beside / 100) << "the replay spilled out of its square";
}

TEST_F(RoundStageTest, TheReplayInsetIsClippedToItsSquare) {
    ExpectReplayInsideItsSquare(nullptr);
}

// A window resized in the middle of the round: the summary's replay is clipped to its square in
// the new game area, a wider one (the mask must reach its sides) and a taller one.
TEST_F(RoundStageTest, TheReplayInsetIsClippedToItsSquareAfterAResize) {
    const layoutcheck::WindowSize sizes[] = {{1280, 720, "wide 1280x720"}, {640, 1387, "tall 640x1387"}};
    for (const layoutcheck::WindowSize& size : sizes) {
        SCOPED_TRACE(size.name);
        NewScreenAt(kScreenWidth, kScreenHeight);
        ExpectReplayInsideItsSquare(&size);
    }
}

// What giflib reads of a GIF's frame: its RGB rows from the top.
bool DecodeFrame(const std::string& path, int index, std::vector<u8>& rgb, int& size) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return false;
    bool ok = DGifSlurp(gif) == GIF_OK && index < gif->ImageCount;
    if (ok) {
        const SavedImage& image = gif->SavedImages[index];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        size = gif->SWidth;
        ok = map && image.ImageDesc.Width == size && image.ImageDesc.Height == gif->SHeight;
        for (int i = 0; ok && i < size * size; ++i) {
            const GifColorType& c = map->Colors[image.RasterBits[i]];
            rgb.push_back(c.Red);
            rgb.push_back(c.Green);
            rgb.push_back(c.Blue);
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

// The shared GIF's first frame is the oldest replay frame the right way up: drawn again on the
// screen and read back, it matches the frame as decoded, and matches it far worse upside down.
TEST_F(RoundStageTest, TheSharedGifShowsItsFramesTheRightWayUp) {
    SkipTutorial();
    m_ui->Init(Buffer());
    PlayUntilSummary(2);
    for (i32 i = 0; i < 200; ++i)
        Frame();

    // The first frame's scene on the screen just before the share, with the share's camera over
    // the capture square (the share's own first seek then moves nothing on).
    const CaptureSquare square = GetCaptureSquare(kScreenWidth, kScreenHeight);
    const f32 unitsPerPixel = kScreenWorldHeight / static_cast<f32>(kScreenHeight);
    const f32 halfSide = square.side / 2.0f * unitsPerPixel;
    const f32 top = -kScreenWorldHeight / 2.0f, bottom = kScreenWorldHeight / 2.0f;
    m_ui->Seek(59 * 0.05f);
    Vector3 p;
    m_ui->GetPosition(p);
    f32 c = std::clamp(p.y, top + halfSide, bottom - halfSide);
    gGL.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Renderer* r = RoundWorld::GetRenderer();
    Transform view = gViewTransform;
    view.e41 = 0.0f;
    view.e42 = -c * view.e22;
    view.e43 = kCameraDepth;
    r->SetTransform(TRANSFORM_VIEW, view);
    r->SetTransform(TRANSFORM_PROJECTION, gProjection);
    r->SetDepthTest(DEPTH_OFF);
    m_ui->DrawFrame(r);
    r->Flush();
    gGL.Finish();
    RoundWorld::GetVertexBuffer()->ResetStream();
    std::vector<u8> rgba(static_cast<size_t>(square.side * square.side * 4));
    gGL.ReadPixels(square.x0, square.y0, square.side, square.side, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    TapButton(m_ui->GetSummary().GetShareButton());
    for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
        Frame();
    ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
    std::string gifPath;
    for (const auto& entry : std::filesystem::directory_iterator(m_dataDir + "/shared"))
        if (entry.path().extension() == ".gif")
            gifPath = entry.path().string();
    ASSERT_FALSE(gifPath.empty());
    std::vector<u8> decoded;
    int size = 0;
    ASSERT_TRUE(DecodeFrame(gifPath, 0, decoded, size));
    ASSERT_EQ(size, 256);

    // The brightness of each row below the logo and the score (the top quarter), against the
    // screen's square read from its top and from its bottom: the GIF's palette bands the colours,
    // so rows are compared by how they rise and fall (correlation), not value by value.
    auto brightness = [](const u8* px) { return px[0] * 0.299 + px[1] * 0.587 + px[2] * 0.114; };
    std::vector<double> gifRows, screenRows, flippedRows;
    for (int y = size / 4; y < size; ++y) {
        double g = 0, straight = 0, flipped = 0;
        const int fromTop = y * square.side / size;
        for (int x = 0; x < size; ++x) {
            const int sx = x * square.side / size;
            g += brightness(&decoded[(y * size + x) * 3]);
            straight +=
                brightness(&rgba[((square.side - 1 - fromTop) * square.side + sx) * 4]);  // GL: bottom up
            flipped += brightness(&rgba[(fromTop * square.side + sx) * 4]);
        }
        gifRows.push_back(g);
        screenRows.push_back(straight);
        flippedRows.push_back(flipped);
    }
    auto correlation = [](const std::vector<double>& a, const std::vector<double>& b) {
        const double n = static_cast<double>(a.size());
        double ma = 0, mb = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ma += a[i] / n;
            mb += b[i] / n;
        }
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ab += (a[i] - ma) * (b[i] - mb);
            aa += (a[i] - ma) * (a[i] - ma);
            bb += (b[i] - mb) * (b[i] - mb);
        }
        return ab / std::sqrt(aa * bb);
    };
    const double straight = correlation(gifRows, screenRows), flipped = correlation(gifRows, flippedRows);
    EXPECT_GT(straight, 0.9) << "the frame does not show its scene";
    EXPECT_LT(flipped, straight - 0.25) << "straight " << straight << ", upside down " << flipped;
}

// While the round is starting the back button is already there: a click ends the round before
// it began, with nothing written and no summary.
TEST_F(RoundStageTest, TheBackButtonWhileTheRoundIsStartingEndsIt) {
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.bestScore = 77;
    SaveState::Instance()->SetStatData(stat);
    m_ui->Init(Buffer());
    Frame(0);  // the start work: the button joins; the round waits for its first tick
    ASSERT_EQ(m_ui->GetState(), GameUI::kStateStarting);
    ASSERT_EQ(m_ui->GetSubState(), 1);
    SoundKitClearTrace();
    i32 x, y;
    RoundWorld::WorldToScreen(m_ui->GetBackButton().GetPosition(), x, y);
    ASSERT_TRUE(m_ui->GetBackButton().HitTest(x, y));
    m_driver->Touch(x, y, true);
    Frame(0);
    m_driver->Touch(x, y, false);
    EXPECT_TRUE(m_ui->IsDone());
    Frame(10);
    EXPECT_TRUE(m_ui->IsDone());
    EXPECT_FALSE(m_ui->GetSummary().IsOpen());
    std::vector<u32> posted;
    for (const SoundKitTraceEntry& e : SoundKitTrace())
        if (e.kind == SoundKitTraceKind::Event)
            posted.push_back(e.id);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), kSoundBack), 1);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), kSoundRoundStart), 0) << "the round never started";
    EXPECT_EQ(SaveState::Instance()->GetRoundData()->score, 0);
    EXPECT_EQ(SaveState::Instance()->GetStatData()->bestScore, 77);
    EXPECT_EQ(SaveState::Instance()->GetStatData()->roundsPlayed, 0);
    EXPECT_EQ(SaveState::Instance()->GetUserData()->roundCount, 0);
}

// A trick's name pops up beside the skater, over it where they meet: where the name's letters
// and the skater overlap, the frame shows the letters as they show with no skater at all.
TEST_F(RoundStageTest, ATricksNameIsDrawnOverTheSkater) {
    SkipTutorial();
    ASSERT_TRUE(PopUpATrick());
    ASSERT_LT(m_ui->GetTrickPopupTime(), 1.0f) << "no trick pop-up";
    // The same moment drawn four ways: with and without the skater, with and without the name.
    TextBox& name = m_ui->GetTrickNameText();
    const f32 nameAlpha = name.GetAlpha();
    auto draw = [&](bool skater, bool withName) {
        m_ui->GetSkater().SetActive(skater);
        name.SetAlpha(withName ? nameAlpha : 0.0f);
        return DrawScreen();
    };
    const std::vector<u8> both = draw(true, true), nameOnly = draw(false, true);
    const std::vector<u8> skaterOnly = draw(true, false), neither = draw(false, false);
    m_ui->GetSkater().SetActive(true);
    name.SetAlpha(nameAlpha);
    constexpr int kClear = 60;
    i32 overlap = 0, hidden = 0;
    for (i32 i = 0; i < static_cast<i32>(both.size() / 3); ++i) {
        const bool letter = PixelDifference(nameOnly, i, neither, i) > kClear;
        const bool body = PixelDifference(skaterOnly, i, neither, i) > kClear;
        if (!letter || !body)
            continue;
        ++overlap;
        hidden += PixelDifference(both, i, nameOnly, i) > kClear;
    }
    ASSERT_GT(overlap, 30) << "the name does not meet the skater";
    EXPECT_LT(hidden, overlap / 10) << hidden << " of the " << overlap
                                    << " pixels where the name meets the skater show the skater";
}

}  // namespace

// A stage test at each of the game's window sizes, a case a size (each is a whole round's work).
// A rectangle of screen pixels.
struct ScreenRect {
    i32 x0, y0, x1, y1;
    bool Holds(i32 x, i32 y, f32 slack) const {
        return x + 0.5f >= x0 - slack && x + 0.5f <= x1 + slack && y + 0.5f >= y0 - slack &&
               y + 0.5f <= y1 + slack;
    }
};

ScreenRect OnScreen(const Vector3& a, const Vector3& b) {
    ScreenRect r;
    RoundWorld::WorldToScreen(a, r.x0, r.y0);
    RoundWorld::WorldToScreen(b, r.x1, r.y1);
    return r;
}

// Where the round last drew what keeps to the window's edges: the back button, the title, the
// score and the cash with its icon.
std::vector<ScreenRect> WindowAnchoredRects(GameUI& ui) {
    std::vector<ScreenRect> rects;
    // The button as drawn, through its entrance's transform.
    const Sprite& back = ui.GetBackButton().GetSprite();
    const Transform& t = back.GetTransform();
    Vector3 a(1e9f, 1e9f, 0.0f), b(-1e9f, -1e9f, 0.0f);
    for (f32 u : {0.0f, 1.0f})
        for (f32 v : {0.0f, 1.0f}) {
            const f32 x = (u - back.GetAnchor()[0]) * back.GetSize()[0] * back.GetScale()[0],
                      y = (v - back.GetAnchor()[1]) * back.GetSize()[1] * back.GetScale()[1];
            const f32 wx = x * t.e11 + y * t.e21 + t.e41, wy = x * t.e12 + y * t.e22 + t.e42;
            a = Vector3(std::min(a.x, wx), std::min(a.y, wy), 0.0f);
            b = Vector3(std::max(b.x, wx), std::max(b.y, wy), 0.0f);
        }
    rects.push_back(OnScreen(a, b));
    for (const TextBox* text : {&ui.GetTitleText(), &ui.GetScoreText(), &ui.GetCashText()}) {
        Vector3 a, b;
        if (text->GetDrawnExtent(a, b))
            rects.push_back(OnScreen(a, b));
    }
    const Sprite& icon = ui.GetCashIcon();
    const Vector3 at = icon.GetPosition();
    const Vector3 size(icon.GetSize()[0], icon.GetSize()[1], 0.0f);
    const Vector3 from(at.x - size.x * icon.GetAnchor()[0], at.y - size.y * icon.GetAnchor()[1], 0.0f);
    rects.push_back(OnScreen(from, from + size));
    return rects;
}

class RoundStageAtSize : public RoundStageTest,
                         public ::testing::WithParamInterface<layoutcheck::WindowSize> {};

// Nothing of the round's stage is drawn outside the game area (the frame the round draws over
// the window's rest is the menu scene's, on show only while the scene draws): through a round of
// five landings with full stands and its summary, the screen beside the area keeps the clear
// colour. The camera shake moves the whole picture a few pixels (the frame hides that), and the
// backdrop's art stands up to 3 units over the area's top and bottom: neither is counted.
// Nor are the back button and the head-up display, which keep to the window's edges.
TEST_P(RoundStageAtSize, NothingOfTheRoundIsDrawnOutsideTheGameArea) {
    const layoutcheck::WindowSize& size = GetParam();
    NewScreenAt(size.width, size.height);
    SkipTutorial();
    m_ui->Init(Buffer());
    m_ui->GetCrowd(0).AddPeople(1000);
    m_ui->GetCrowd(1).AddPeople(1000);
    const i32 w = size.width, h = size.height;
    const f32 pixels = GameAreaPixelsPerUnit(static_cast<f32>(w), static_cast<f32>(h));
    const f32 left = (w - std::min(static_cast<f32>(w), kGameAreaMaxWidth * pixels)) / 2;
    const f32 top = (h - std::min(static_cast<f32>(h), kScreenWorldHeight * pixels)) / 2;
    const f32 slack = 1.0f, overhang = 3.0f * pixels + 1.0f;
    i32 drawn = 0, outside = 0;
    for (i32 frame = 0;
         frame < 8000 && !(m_ui->GetState() == GameUI::kStateSummary && m_ui->GetSummary().IsOpen());
         ++frame) {
        if (m_ui->GetState() == GameUI::kStatePlaying && m_ui->GetSkater().ramps < 5)
            AutoTap();
        Frame();
        const Vector3 shake = CameraShakeOffset(ShakeClock);
        if (frame % 25 != 0 || shake.x != 0.0f || shake.y != 0.0f)
            continue;
        ++drawn;
        m_driver->Draw(true);
        const std::vector<ScreenRect> onWindow = WindowAnchoredRects(*m_ui);
        const std::vector<u8> screen = ReadScreen();
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < w; ++x) {
                if (x + 0.5f >= left - slack && x + 0.5f <= w - left + slack && y + 0.5f >= top - overhang &&
                    y + 0.5f <= h - top + overhang)
                    continue;
                if (std::any_of(onWindow.begin(), onWindow.end(),
                                [&](const ScreenRect& r) { return r.Holds(x, y, slack); }))
                    continue;
                const u8* p = &screen[static_cast<size_t>(y * w + x) * 3];
                if ((p[0] | p[1] | p[2]) && ++outside <= 3)
                    ADD_FAILURE() << "drawn at (" << x << ", " << y << ") beside the area, frame " << frame;
            }
    }
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundStageAtSize, ::testing::ValuesIn(layoutcheck::kSizes),
                         [](const auto& info) { return layoutcheck::CaseName(info.param); });
