// The menu's layers that stand over the whole window, read back by pixel in wide and tall
// windows, drawn as the menu scene draws them (with the window's frame on show): the dims of the
// thank-you pop-up, of the reward video's question over the menu and over the skin chooser, and
// of the skin chooser itself darken the window's margins beside the game area as much as the area;
// the slide into the skin chooser shows the screens passing through those margins; the friends
// list, with the high-score screen panned in, shows nothing of its rows outside its panel, scrolled
// or not. The windows
// are small ones of the shapes of 1280 x 720 (and 1920 x 1080), 600 x 1200 and 640 x 1387: the
// layout depends on the window's shape, not on its pixels. The skin chooser's back button and
// video panel stand in the window's bottom corners, the reward video's emblem and bar at the
// window's top and bottom.
#include "MenuTestSupport.h"

#include "Game/Menus/FriendList.h"
#include "Game/Menus/HighScores.h"
#include "Game/Menus/RewardVideo.h"
#include "Game/Menus/SkinMenu.h"
#include "Game/State/Globals.h"
#include "Game/UI/MenuBackground.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <optional>
#include <vector>

namespace {

struct Shape {
    int width, height;
    const char* name;
};

// Within the shared device's 384 x 512 framebuffer.
const Shape kWide = {384, 216, "wide 16:9"};
const Shape kShapes[] = {kWide, {256, 512, "tall 1:2"}, {236, 512, "tall 9:19.5"}};

using Picture = std::vector<Rgb>;

class WindowLayers : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        VertexFormat format;
        m_frameVertices = Graphics::Instance()->CreateVertexBuffer(MenuBackground::Frame::kVertexCount,
                                                                   &format, USAGE_STREAM, 0);
        ASSERT_NE(m_frameVertices, nullptr);
        m_frame.emplace();
        // A full menu: scores, cash for the skin chooser and the option buttons.
        EditStat([](StatData& s) {
            s.bestScore = 120;
            s.roundsPlayed = 3;
            s.bestRampCount = 5;
        });
        EditUser([](UserData& u) { u.cash = u.roundCash = 120; });
    }
    void TearDown() override {
        m_frame.reset();  // its strips map the vertices: they go first
        Graphics::Instance()->DestroyVertexBuffer(m_frameVertices);
        ResetView();
        MainMenuTest::TearDown();
    }

    // The menu at the shape, settled, with nothing over it.
    void EnterAt(const Shape& shape) {
        m_shape = shape;
        ResetView(shape.width, shape.height);
        Enter();
        Run(2.0f);
        SettleAds();
        Run(0.5f);
    }

    // The tree drawn as the menu scene draws it, read back (rows from the top).
    Picture DrawWindow() {
        {
            MenuBackground::FrameOnShow frame(*m_frame, m_frameVertices);
            Draw(m_shape.width, m_shape.height);
        }
        m_frameVertices->ResetStream();
        std::vector<u8> rgba(static_cast<size_t>(m_shape.width * m_shape.height * 4));
        gGL.ReadPixels(0, 0, m_shape.width, m_shape.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        Picture picture(static_cast<size_t>(m_shape.width * m_shape.height));
        for (int y = 0; y < m_shape.height; y++)
            for (int x = 0; x < m_shape.width; x++) {
                const u8* p = &rgba[(static_cast<size_t>(m_shape.height - 1 - y) * m_shape.width + x) * 4];
                picture[static_cast<size_t>(y * m_shape.width + x)] = Rgb{p[0], p[1], p[2]};
            }
        return picture;
    }

    // The window's pixels beside the game area, away from its bottom corners (where the skin
    // chooser's buttons stand): the margin right of a wider window's area over its top 60 %, the
    // margin above a taller window's area.
    std::vector<size_t> Margin() const {
        Vector3 a, b;
        GetVisibleScreenRect(CameraView(gViewTransform), a, b);
        const f32 pixels =
            GameAreaPixelsPerUnit(static_cast<f32>(m_shape.width), static_cast<f32>(m_shape.height));
        const int right = static_cast<int>(m_shape.width * 0.5f + b.x * pixels) + 2;
        const int top = static_cast<int>(m_shape.height * 0.5f + a.y * pixels) - 2;
        std::vector<size_t> at;
        for (int y = 0; y < m_shape.height; y++)
            for (int x = 0; x < m_shape.width; x++)
                if ((x >= right && y < m_shape.height * 6 / 10) || y < top)
                    at.push_back(static_cast<size_t>(y * m_shape.width + x));
        return at;
    }

    Shape m_shape = kWide;
    std::optional<MenuBackground::Frame> m_frame;
    VertexBuffer* m_frameVertices = nullptr;
};

// Red, green and blue summed (0 to 765).
int Brightness(const Rgb& c) {
    return c.r + c.g + c.b;
}
// Rounding in the blend, summed over the three channels.
constexpr double kLevels = 6.0;

// A dim over the screen "before": how it opens, its colour and its alpha.
struct Dim {
    const char* what;
    std::function<void()> before;
    std::function<void()> open;
    Rgb colour;
    double alpha;
};

TEST_F(WindowLayers, DimsDarkenTheWholeWindowInWideAndTallWindows) {
    auto nothing = [] {};
    auto thanks = [this] {
        const i32 ok[] = {Popup::kOk};
        menu.GetPopup().AddPage(L"Thank you", ok, 1);
        menu.GetPopup().Open(&menu);
    };
    auto chooser = [this] { TapButton(menu.GetSkinButton()); };
    // The pop-ups' dim is three quarters of a near-black brown, the skin chooser's half black.
    const Rgb popupDim = {0x1f, 0x13, 0x01};
    const Dim dims[] = {
        {"the thank-you pop-up", nothing, thanks, popupDim, 0.75},
        {"the reward video's question", nothing, [this] { TapButton(menu.GetVideoPanel().GetButton()); },
         popupDim, 0.75},
        {"the skin chooser", nothing, chooser, {0, 0, 0}, 0.5},
        {"the reward video's question over the skin chooser", chooser,
         [this] { TapButton(menu.GetSkinMenu().GetVideoPanel().GetButton()); }, popupDim, 0.75},
    };
    for (const Shape& shape : kShapes) {
        for (const Dim& dim : dims) {
            SCOPED_TRACE(std::string(dim.what) + " in a " + shape.name + " window");
            EnterAt(shape);
            dim.before();
            Run(2.0f);
            const Picture before = DrawWindow();
            dim.open();
            Run(2.0f);
            const Picture after = DrawWindow();
            // Every column and row of the margin is dimmed as the dim's blend makes it (within a
            // few levels), so no part of it is left out.
            const std::vector<size_t> margin = Margin();
            ASSERT_GT(margin.size(), 100u);
            std::vector<long> litBefore(static_cast<size_t>(shape.width + shape.height)),
                litAfter(litBefore.size());
            for (size_t i : margin) {
                const size_t x = i % static_cast<size_t>(shape.width),
                             y = i / static_cast<size_t>(shape.width);
                for (size_t line : {x, static_cast<size_t>(shape.width) + y}) {
                    litBefore[line] += Brightness(before[i]);
                    litAfter[line] += Brightness(after[i]);
                }
            }
            const size_t width = static_cast<size_t>(shape.width);
            std::vector<long> count(litBefore.size());
            for (size_t i : margin) {
                ++count[i % width];
                ++count[width + i / width];
            }
            int lines = 0, wrong = 0;
            for (size_t line = 0; line < litBefore.size(); line++) {
                if (count[line] < 4)
                    continue;
                ++lines;
                const double n = static_cast<double>(count[line]);
                const double was = static_cast<double>(litBefore[line]) / n;
                const double is = static_cast<double>(litAfter[line]) / n;
                const double blend = was * (1.0 - dim.alpha) + Brightness(dim.colour) * dim.alpha;
                if (std::fabs(is - blend) > kLevels && ++wrong <= 3)
                    ADD_FAILURE() << (line < width ? "column " : "row ")
                                  << (line < width ? line : line - width) << ": brightness " << is
                                  << " where the dim makes " << blend << " of " << was;
            }
            EXPECT_GT(lines, 10);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Half-way through the slide the main menu's buttons and the chooser's cards pass beside the game
// area: the window's margins show them, as the rest of the window does.
TEST_F(WindowLayers, TheSlideToTheSkinChooserShowsThroughTheWholeWindow) {
    EnterAt(kWide);
    const Picture before = DrawWindow();
    TapButton(menu.GetSkinButton());
    Vector3 windowMin, windowMax;
    GetWindowRect(gViewTransform, windowMin, windowMax);
    // The chooser lies a window's width away in a window this wide.
    const f32 half = -0.5f * (windowMax.x - windowMin.x) * gViewTransform.e11;
    for (int i = 0; i < 400 && menu.GetSkinMenu().GetScroll().x > half; i++)
        Frame();
    ASSERT_LE(menu.GetSkinMenu().GetScroll().x, half) << "the chooser did not slide in";
    const Picture during = DrawWindow();
    Vector3 a, b;
    GetVisibleScreenRect(CameraView(gViewTransform), a, b);
    const f32 pixels = GameAreaPixelsPerUnit(static_cast<f32>(kWide.width), static_cast<f32>(kWide.height));
    const int left = static_cast<int>(kWide.width * 0.5f + a.x * pixels) - 2;
    const int right = static_cast<int>(kWide.width * 0.5f + b.x * pixels) + 2;
    int changed[2] = {0, 0};
    for (int y = 0; y < kWide.height; y++)
        for (int x = 0; x < kWide.width; x++) {
            const size_t i = static_cast<size_t>(y * kWide.width + x);
            if ((x < left || x >= right) && ColourDistance(before[i], during[i]) > 60)
                ++changed[x < left ? 0 : 1];
        }
    // The menu leaves through the left margin, the chooser comes in through the right one.
    EXPECT_GT(changed[0], 200) << "nothing of the menu passes the left margin";
    EXPECT_GT(changed[1], 200) << "nothing of the chooser passes the right margin";
}

// The back button stands in the window's bottom-left corner, the video panel in its bottom-right
// one, 8 units in, once the chooser is in, at every shape.
TEST_F(WindowLayers, TheSkinChoosersButtonsStandInTheWindowsBottomCorners) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        EnterAt(shape);
        TapButton(menu.GetSkinButton());
        Run(2.0f);
        Vector3 a, b;
        GetWindowRect(gViewTransform, a, b);  // the view as the chooser has panned it
        const Button& back = menu.GetSkinMenu().GetBackButton();
        const Button& video = menu.GetSkinMenu().GetVideoPanel().GetButton();
        EXPECT_NEAR(back.GetPosition().x - back.GetWidth() * 0.5f, a.x + 8.0f, 0.5f);
        EXPECT_NEAR(back.GetPosition().y + back.GetHeight() * 0.5f, b.y - 8.0f, 0.5f);
        EXPECT_NEAR(video.GetPosition().x + video.GetWidth() * 0.5f, b.x - 8.0f, 0.5f);
        EXPECT_NEAR(video.GetPosition().y + video.GetHeight() * 0.5f, b.y - 8.0f, 0.5f);
    }
}

// The reward video's emblem hangs 48 units below the window's top edge and its bar's fill runs
// 120 units above the window's bottom one, as they do in the game's own window (the 2:3 shape,
// where the window is the game area), two seconds into the video at every shape.
TEST_F(WindowLayers, TheRewardVideosEmblemAndBarKeepToTheWindowsTopAndBottom) {
    const Shape shapes[] = {{256, 384, "the game's own 2:3"}, kShapes[0], kShapes[1], kShapes[2]};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        EnterAt(shape);
        RewardVideo& video = menu.GetRewardVideo();
        video.Open(&menu);
        Run(2.0f);
        ASSERT_TRUE(video.IsPlaying());
        Vector3 a, b;
        GetWindowRect(CameraView(gViewTransform), a, b);
        const Sprite& emblem = video.GetEmblem();
        const f32 emblemTop =
            emblem.GetTransform().e42 - static_cast<f32>(emblem.GetAnimation().height) * 0.5f;
        EXPECT_NEAR(emblemTop, a.y + 48.0f, 0.5f) << "the emblem's top";
        EXPECT_NEAR(emblem.GetTransform().e41, (a.x + b.x) * 0.5f, 0.5f) << "the emblem's centre";
        const Sprite& bar = video.GetBarFill();
        EXPECT_NEAR(bar.GetPosition().y, b.y - 120.0f, 0.5f) << "the bar's top";
        EXPECT_GT(bar.GetSize()[0], 0.0f) << "the bar has not begun to fill";
    }
}

// The friends list's rows are clipped to its panel however wide the window and wherever the
// high-score screen's pan puts the camera: in a band above and below the panel, the window is the
// same with the page drawn as without it, with the list at rest (a row waits just below the panel)
// and scrolled 150 units up (the top row straddles the panel's top edge). Inside the panel, along
// its top edge, the straddling row shows.
TEST_F(WindowLayers, TheFriendsListShowsNothingOutsideItsPanelAtEveryShape) {
    auto* social = dynamic_cast<plat::LocalSocialProvider*>(plat::SocialProvider_Shared());
    ASSERT_NE(social, nullptr);
    std::string friends;
    for (int i = 1; i <= 6; i++)
        friends += std::string(i > 1 ? ", " : "") + "{\"id\": \"10" + std::to_string(i) +
                   "\", \"first_name\": \"Friend\", \"last_name\": \"" + std::to_string(i) + "\"}";
    std::ofstream(plat::DataFolder_Path() + "/social.json")
        << R"({"login": "success", "user": {"id": "100", "first_name": "Ana", "last_name": "Lund"}, "friends": [)"
        << friends << "]}";
    const Shape shapes[] = {{256, 384, "the game's own 2:3"}, kShapes[0], kShapes[1], kShapes[2]};
    for (const Shape& shape : shapes) {
        EnterAt(shape);
        FacebookLib::Instance()->Login(false, &gFacebookMonitor);
        bgwait::Idle(social);
        HighScores& screen = menu.GetHighScores();
        screen.Open(&menu);
        Run(2.0f);  // panned in, the friends arrived and faded in
        FriendList& page = screen.GetFriendList();
        ASSERT_EQ(page.GetOrderCount(), 7) << shape.name;
        const Sprite& panel = page.GetFrame().GetFrame();
        const Vector3 topLeft = panel.GetPosition();
        const f32 right = topLeft.x + panel.GetSize()[0], bottom = topLeft.y + panel.GetSize()[1];
        int x0, y0, x1, y1;  // the panel in pixels
        ScreenPoint(topLeft, x0, y0);
        ScreenPoint(Vector3(right, bottom, 0), x1, y1);
        const f32 pixels =
            GameAreaPixelsPerUnit(static_cast<f32>(shape.width), static_cast<f32>(shape.height));
        // Clear of the shadow edges' 4.5 units beyond the panel, short of the tabs above it.
        const int near = static_cast<int>(std::ceil(10 * pixels)), reach = static_cast<int>(60 * pixels);
        auto leaks = [&](const char* how) {
            const Picture drawn = DrawWindow();
            page.SetFlags(kUITick | kUIUpdate | kUIInput);  // not drawn
            const Picture bare = DrawWindow();
            page.SetFlags(kUIAll);
            int differ = 0;
            for (int y = std::max(0, y0 - reach); y < std::min(shape.height, y1 + reach); y++)
                for (int x = std::max(0, x0 - reach); x < std::min(shape.width, x1 + reach); x++) {
                    const size_t i = static_cast<size_t>(y * shape.width + x);
                    const bool outside = y < y0 - near || y >= y1 + near || x < x0 - near || x >= x1 + near;
                    if (outside && ColourDistance(drawn[i], bare[i]) > 40)
                        ++differ;
                }
            EXPECT_EQ(differ, 0) << "pixels of the list outside its panel, " << how << ", in a " << shape.name
                                 << " window";
            return drawn;
        };
        const Picture rest = leaks("at rest");
        // A finger drags the list up by 150 units and stays down.
        int fx, fy, tx, ty;
        ScreenPoint(Vector3((topLeft.x + right) / 2, topLeft.y + 250, 0), fx, fy);
        ScreenPoint(Vector3((topLeft.x + right) / 2, topLeft.y + 100, 0), tx, ty);
        menu.DispatchTouch(UITouchSample{fx, fy, 4, false}, UITouchSample{fx, fy, 0, false});
        menu.DispatchTouch(UITouchSample{tx, ty, 3, false}, UITouchSample{fx, fy, 4, false});
        Frame();
        ASSERT_LT(page.GetScroll().GetShown(), -130.0f) << shape.name;
        const Picture scrolled = leaks("scrolled");
        // Left of the scroll bar, in the top 16 units of the panel: the frame at rest, the row now.
        int shown = 0, band = 0;
        for (int y = y0 + 1; y < y0 + static_cast<int>(16 * pixels); y++)
            for (int x = x0 + near; x < x1 - static_cast<int>(std::ceil(12 * pixels)) - near; x++, band++)
                shown += ColourDistance(rest[static_cast<size_t>(y * shape.width + x)],
                                        scrolled[static_cast<size_t>(y * shape.width + x)]) > 40;
        EXPECT_GT(shown, band / 2) << "the row is cut inside the panel, in a " << shape.name << " window";
        menu.DispatchTouch(UITouchSample{tx, ty, 0, false}, UITouchSample{tx, ty, 3, false});
        screen.Close();
        FacebookLib::Instance()->EndSession();
        bgwait::Idle(social);
    }
}

}  // namespace
