// The camera shake after a fall moves the whole picture as one, at every window shape: the round's
// stage and the window's frame around it (the skin's band, the stadium's stretched stands, the sky
// and ground above and below a taller window) drawn as the menu scene draws them, read back at
// frames of the shake. Where the frame and the stage meet, the colour step across the columns
// (rows) stays at what it is in a calm frame, and no edge of the window is left bare.
#include "RoundFixture.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Round/RoundRules.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/UI/MenuBackground.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Picture {
    i32 width = 0, height = 0;
    std::vector<u8> rgb;  // rows from the top
    const u8* At(i32 x, i32 y) const { return &rgb[static_cast<size_t>(y * width + x) * 3]; }
};

Picture ReadPicture() {
    gGL.Finish();
    Picture p;
    p.width = Graphics::GetScreenWidth();
    p.height = Graphics::GetScreenHeight();
    std::vector<u8> rgba(static_cast<size_t>(p.width * p.height * 4));
    gGL.ReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    p.rgb.resize(static_cast<size_t>(p.width * p.height * 3));
    for (i32 y = 0; y < p.height; ++y)
        for (i32 x = 0; x < p.width; ++x)
            for (i32 c = 0; c < 3; ++c)
                p.rgb[static_cast<size_t>(y * p.width + x) * 3 + c] =
                    rgba[static_cast<size_t>((p.height - 1 - y) * p.width + x) * 4 + c];
    return p;
}

int Step(const u8* a, const u8* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The mean colour step between column x - 1 and column x (across), or row x - 1 and row x.
double MeanStep(const Picture& p, bool columns, i32 x) {
    const i32 along = columns ? p.height : p.width;
    double sum = 0.0;
    for (i32 i = 0; i < along; ++i)
        sum += columns ? Step(p.At(x - 1, i), p.At(x, i)) : Step(p.At(i, x - 1), p.At(i, x));
    return sum / along;
}

// The largest mean step between the lines within reach of line `edge` (the seam, wherever the
// shake has taken it).
double SeamStep(const Picture& p, bool columns, i32 edge, i32 reach) {
    const i32 lines = columns ? p.width : p.height;
    double most = 0.0;
    for (i32 x = std::max(1, edge - reach); x <= std::min(lines - 1, edge + reach); ++x)
        most = std::max(most, MeanStep(p, columns, x));
    return most;
}

// Pixels of the window's outermost two rows and columns left at the clear colour (black).
i32 BareEdgePixels(const Picture& p) {
    auto bare = [&](i32 x, i32 y) { return (p.At(x, y)[0] | p.At(x, y)[1] | p.At(x, y)[2]) == 0 ? 1 : 0; };
    i32 n = 0;
    for (i32 x = 0; x < p.width; ++x)
        for (i32 y : {0, 1, p.height - 2, p.height - 1})
            n += bare(x, y);
    for (i32 y = 0; y < p.height; ++y)
        for (i32 x : {0, 1, p.width - 2, p.width - 1})
            n += bare(x, y);
    return n;
}

struct Shape {
    i32 width, height;
    bool stadium;  // the stadium skin (stretched stands, its crowd beside the area), or the first
                   // skin (its band)
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.width << "x" << s.height << (s.stadium ? " stadium" : " band");
}

class RoundShakeTest : public RoundTest, public ::testing::WithParamInterface<Shape> {
protected:
    // The round's whole picture as the menu scene draws it: GameUI with the frame on show.
    Picture DrawPicture() {
        {
            MenuBackground::FrameOnShow show(m_frame, Buffer());
            m_driver->Draw(false);
        }
        Picture p = ReadPicture();
        Buffer()->ResetStream();
        return p;
    }

    MenuBackground::Frame m_frame;
};

// Frames of the shake (at 60 a second) that move the picture each way across and up and down.
constexpr i32 kShakeFrames[] = {0, 1, 3, 4, 6};

TEST_P(RoundShakeTest, MovesTheWholePictureAsOne) {
    const Shape& shape = GetParam();
    NewScreenAt(shape.width, shape.height);
    UserData user = *SaveState::Instance()->GetUserData();
    user.skin = shape.stadium ? GameData::Instance()->GetSkinCount() - 1 : 0;
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    Frame(40);  // a wide window's band is loaded by an update

    const i32 w = shape.width, h = shape.height;
    const f32 pixels = GameAreaPixelsPerUnit(static_cast<f32>(w), static_cast<f32>(h));
    // The game area's edges beside it (a wider window) or above and below it (a taller one).
    const i32 areaWidth =
        static_cast<i32>(std::lround(std::min(static_cast<f32>(w), kGameAreaMaxWidth * pixels)));
    const i32 areaHeight =
        static_cast<i32>(std::lround(std::min(static_cast<f32>(h), kScreenWorldHeight * pixels)));
    const bool columns = areaWidth < w, rows = areaHeight < h;
    std::vector<i32> seams;
    if (columns)
        seams = {(w - areaWidth) / 2, (w + areaWidth) / 2};
    if (rows)
        seams = {(h - areaHeight) / 2, (h + areaHeight) / 2};
    // The shake moves the seam by up to 3 units; a line or two more for rounding.
    const i32 reach = static_cast<i32>(std::ceil(3.0f * pixels)) + 2;

    ShakeClock = 10.0f;
    const Picture calm = DrawPicture();
    ASSERT_EQ(BareEdgePixels(calm), 0) << "a calm frame leaves an edge of the window bare";
    std::vector<double> calmSteps;
    for (i32 seam : seams)
        calmSteps.push_back(SeamStep(calm, columns, seam, reach));

    for (i32 frame : kShakeFrames) {
        ShakeClock = static_cast<f32>(frame) / 60.0f;
        const Vector3 shake = CameraShakeOffset(ShakeClock);
        SCOPED_TRACE("frame " + std::to_string(frame) + " of the shake, moved by (" +
                     std::to_string(shake.x) + ", " + std::to_string(shake.y) + ")");
        const Picture shaken = DrawPicture();
        EXPECT_EQ(BareEdgePixels(shaken), 0) << "an edge of the window is left bare";
        for (size_t i = 0; i < seams.size(); ++i) {
            const double step = SeamStep(shaken, columns, seams[i], reach);
            // A tear is a step of a hundred and more across the whole height; the art's own edges
            // near the seam give a few either way.
            EXPECT_LE(step, calmSteps[i] * 1.5 + 6.0)
                << (columns ? "column " : "row ") << seams[i] << ": " << step << ", calm " << calmSteps[i];
        }
    }
    // Back at rest, the picture is the calm one again.
    ShakeClock = 10.0f;
    EXPECT_EQ(DrawPicture().rgb, calm.rgb);
}

const Shape kShapes[] = {
    {640, 960, false},  {1280, 720, false}, {1920, 1080, false}, {960, 960, false}, {640, 1387, false},
    {2400, 720, false}, {1280, 720, true},  {960, 960, true},    {640, 1387, true}, {800, 600, true},
};

INSTANTIATE_TEST_SUITE_P(Shapes, RoundShakeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.stadium ? "_stadium" : "_band");
                         });

}  // namespace
