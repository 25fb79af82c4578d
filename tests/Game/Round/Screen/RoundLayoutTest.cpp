// The round's screens at the game's window (640 x 960), wide 16:9, tall 9:19.5 and 4:3 windows:
// the in-round screen with a trick pop-up up, the summary with its replay, and the summary
// while its GIF is made and once it is shared, each text inside its box and the screen, the
// buttons the player can press on the screen and apart (see LayoutCheck.h).
#include "LayoutCheck.h"
#include "RoundFixture.h"

#include "Game/Effects/Box9.h"
#include "Game/Effects/SkinTextures.h"
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/UI/MenuBackground.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

namespace {

// The crowd's speech bubbles grow with their lines while the lines' boxes keep their fixed 128
// units: the bubble, not the box, is a line's room (the bubble tests hold it to its line).
std::set<std::string> gBubbleLines;
// The note shown while the replay's GIF is made is one line in the large round font, centred in
// a box of 256 units that the summary's layout fixes: no text of ours that says what happens
// fits it. It stands alone over the dimmed screen; it is still held to the screen here.
std::string gCreatingGif;
bool IsExplained(const std::string& where, const std::string& text, layoutcheck::TextFault fault) {
    using layoutcheck::TextFault;
    return fault == TextFault::kOutOfBox &&
           (gBubbleLines.count(text) || (where.find("share at") == 0 && text == gCreatingGif));
}

void NoteBubbleLines(GameUI& ui) {
    gBubbleLines.clear();
    for (i32 i = 0; i < ui.GetBubbles().GetCount(); i++)
        gBubbleLines.insert(layoutcheck::Ascii(ui.GetBubbles()[i].text.GetText()));
}

// What of the round keeps to the window's edges rather than the game area's: the back button
// and the head-up display.
std::vector<const void*> OnWindow(GameUI& ui) {
    return {&ui.GetBackButton(), &ui.GetTitleText(), &ui.GetScoreText(), &ui.GetCashText()};
}

struct Rect {
    f32 x0, y0, x1, y1;
};

// How much of a lies under b, in square units.
f32 Overlap(const Rect& a, const Rect& b) {
    const f32 across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const f32 down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return across > 0.0f && down > 0.0f ? across * down : 0.0f;
}

// A bubble's line as it stands in its bubble: as wide as it measures, centred in its height.
Rect LineRect(const Speech& s) {
    Vector3 p;
    s.text.GetPosition(p);
    const f32 w = static_cast<f32>(s.text.GetTextWidth());
    const f32 th = static_cast<f32>(s.text.GetTextHeight());
    const f32 room = std::trunc(std::max(Speech::kMinTextHeight, th) + 2.0f);
    const f32 top = p.y + (room - th) / 2.0f;
    return Rect{p.x + 6.0f, top, p.x + 6.0f + w, top + th};
}

// What one drawing of the summary lays over what: the bubbles' boxes and lines in the order
// they are drawn.
struct DrawOrder {
    std::vector<std::pair<const void*, i32>> drawn;  // (box or text, its place)
    static void OnBox(const Box9& box, void* self) {
        auto* order = static_cast<DrawOrder*>(self);
        order->drawn.push_back({&box, static_cast<i32>(order->drawn.size())});
    }
    static void OnText(const TextBox& text, const Renderer*, void* self) {
        auto* order = static_cast<DrawOrder*>(self);
        order->drawn.push_back({&text, static_cast<i32>(order->drawn.size())});
    }
    i32 PlaceOf(const void* thing) const {
        for (const auto& d : drawn)
            if (d.first == thing)
                return d.second;
        return -1;
    }
};

// The crowd's lines on the summary the player must be able to read: no line lies under one of
// the summary's buttons (drawn over the whole round) or under another bubble drawn after it.
std::vector<std::string> CoveredLines(GameUI& ui, RoundDriver& driver, const std::string& where) {
    DrawOrder order;
    Box9::SetDrawObserver(&DrawOrder::OnBox, &order);
    TextBox::SetDrawObserver(&DrawOrder::OnText, &order);
    driver.Draw();
    Box9::SetDrawObserver(nullptr, nullptr);
    TextBox::SetDrawObserver(nullptr, nullptr);
    RoundWorld::GetVertexBuffer()->ResetStream();

    std::vector<std::pair<std::string, Rect>> buttons;
    for (Button* b : {&ui.GetSummary().GetShareButton(), &ui.GetSummary().GetPlayButton()}) {
        const Vector3 c = b->GetPosition();
        buttons.push_back({b == &ui.GetSummary().GetPlayButton() ? "the play button" : "the share button",
                           Rect{c.x - b->GetWidth() / 2, c.y - b->GetHeight() / 2, c.x + b->GetWidth() / 2,
                                c.y + b->GetHeight() / 2}});
    }
    EffectList<Speech>& bubbles = ui.GetBubbles();
    std::vector<std::string> faults;
    for (i32 i = 0; i < bubbles.GetCount(); ++i) {
        const Speech& s = bubbles[i];
        if (!s.IsActive() || s.alpha < 0.99f)
            continue;
        const std::string line = layoutcheck::Ascii(s.text.GetText());
        const Rect r = LineRect(s);
        const f32 area = (r.x1 - r.x0) * (r.y1 - r.y0);
        // A corner's soft edge over a letter is no cover.
        auto covered = [&](const Rect& by) { return Overlap(r, by) > 0.02f * area; };
        for (const auto& b : buttons)
            if (covered(b.second))
                faults.push_back(where + ": the line \"" + line + "\" lies under " + b.first);
        const i32 linePlace = order.PlaceOf(&s.text);
        for (i32 j = 0; j < bubbles.GetCount(); ++j) {
            const Speech& other = bubbles[j];
            if (j == i || !other.IsActive() || other.alpha <= 0.0f ||
                order.PlaceOf(&other.bubble) < linePlace)
                continue;
            Vector3 a, b;
            other.bubble.GetExtent(a, b);
            if (covered(Rect{a.x, a.y, b.x, b.y}))
                faults.push_back(where + ": the line \"" + line + "\" lies under the bubble \"" +
                                 layoutcheck::Ascii(other.text.GetText()) + "\"");
        }
    }
    return faults;
}

TEST_F(RoundTest, EveryRoundScreenKeepsItsTextsAndButtonsInsideTheScreen) {
    SkipTutorial();
    for (const layoutcheck::WindowSize& size : layoutcheck::kSizes) {
        SCOPED_TRACE(size.name);
        NewScreenAt(size.width, size.height);
        // A trick's name and points pop up over the round.
        ASSERT_TRUE(PopUpATrick());
        ASSERT_FALSE(m_ui->GetTrickNameText().GetText().GetLength() == 0) << "no trick pop-up";
        NoteBubbleLines(*m_ui);
        for (const std::string& fault : layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                                           std::string("round at ") + size.name, &IsExplained,
                                                           layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
            ADD_FAILURE() << fault;
        // A full stand, so that both lines of the fall find a speaker.
        m_ui->GetCrowd(0).AddPeople(100);
        m_ui->GetCrowd(1).AddPeople(100);
        PlayUntilSummary(2);
        Frame(240);  // the summary's buttons have grown in
        NoteBubbleLines(*m_ui);
        i32 said = 0;
        for (i32 i = 0; i < m_ui->GetBubbles().GetCount(); ++i)
            said += m_ui->GetBubbles()[i].IsActive() ? 1 : 0;
        ASSERT_EQ(said, 2) << "the crowd did not say its two lines at the fall ";
        for (const std::string& fault :
             CoveredLines(*m_ui, *m_driver, std::string("summary at ") + size.name))
            ADD_FAILURE() << fault;
        for (const std::string& fault : layoutcheck::Check(
                 m_ui.get(), RoundWorld::GetRenderer(), Buffer(), std::string("summary at ") + size.name,
                 &IsExplained, layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
            ADD_FAILURE() << fault;
        // The share: the summary with its note while the GIF is made, and once it is shared.
        TapButton(m_ui->GetSummary().GetShareButton());
        Frame();
        gCreatingGif = layoutcheck::Ascii(m_ui->GetSummary().GetCreatingText().GetText());
        ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareMessage);
        for (const std::string& fault : layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                                           std::string("share at ") + size.name, &IsExplained,
                                                           layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
            ADD_FAILURE() << fault;
        for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
            Frame(1, true);
        ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
        for (const std::string& fault : layoutcheck::Check(
                 m_ui.get(), RoundWorld::GetRenderer(), Buffer(), std::string("shared at ") + size.name,
                 &IsExplained, layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
            ADD_FAILURE() << fault;
    }
    RoundWorld::SetScreenSize(kScreenWidth, kScreenHeight);
}

// The two lines of a fall as close as the crowd's seats allow: the first speaker on the lowest
// back row (y 294) at the left end of its range, the second on the highest (y 254) at the right
// end of its own, so the first bubble (90 above its speaker) reaches down over the second (28
// above its speaker, mirrored). The bubbles may overlap; neither line may lie under the other.
TEST_F(RoundTest, TheFallsTwoLinesStayReadableWhereTheirBubblesOverlap) {
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    EffectList<Speech>& bubbles = m_ui->GetBubbles();
    bubbles[0].Say(L"Shake it off!", Vector3(-70.0f + 12.0f, 294.0f - 90.0f, 0.0f), 0, 0, 6.0f, 0.0f);
    bubbles[1].Say(L"Get back up!", Vector3(-10.0f - 20.0f, 254.0f - 28.0f, 0.0f), 1, 1, 6.0f, 0.15f);
    Frame(40);
    ASSERT_TRUE(bubbles[0].alpha > 0.99f && bubbles[1].alpha > 0.99f);
    Vector3 a0, b0, a1, b1;
    bubbles[0].bubble.GetExtent(a0, b0);
    bubbles[1].bubble.GetExtent(a1, b1);
    ASSERT_GT(Overlap(Rect{a0.x, a0.y, b0.x, b0.y}, Rect{a1.x, a1.y, b1.x, b1.y}), 0.0f)
        << "the bubbles stand apart";
    for (const std::string& fault : CoveredLines(*m_ui, *m_driver, "the fall's lines"))
        ADD_FAILURE() << fault;
}

// The game area of the current window, in world units.
struct Area {
    Vector3 min, max;
    Area() { GetVisibleScreenRect(gViewTransform, min, max); }
    bool Holds(f32 x0, f32 y0, f32 x1, f32 y1, f32 slack = 0.0f) const {
        return x0 >= min.x - slack && y0 >= min.y - slack && x1 <= max.x + slack && y1 <= max.y + slack;
    }
};

// The whole window, in world units, wherever a screen has scrolled the view.
struct Window {
    Vector3 min, max;
    Window() { GetWindowRect(CameraView(gViewTransform), min, max); }
};

// Each quad as last drawn covers the whole window.
void ExpectOverTheWholeWindow(std::initializer_list<const Sprite*> quads, const std::string& where) {
    const Window window;
    for (const Sprite* quad : quads) {
        EXPECT_FLOAT_EQ(quad->GetPosition().x, window.min.x) << where;
        EXPECT_FLOAT_EQ(quad->GetPosition().y, window.min.y) << where;
        EXPECT_FLOAT_EQ(quad->GetSize()[0], window.max.x - window.min.x) << where << ": its width";
        EXPECT_FLOAT_EQ(quad->GetSize()[1], window.max.y - window.min.y) << where << ": its height";
    }
}

// What of the round follows the game area's shape, checked after the window changed it and a
// drawing: the back button in the window's bottom left corner, the slow motion's tint covering the
// whole window, the front crowd's rows spanning the area's width and every figure inside it.
void ExpectRoundFitsTheArea(GameUI& ui, RoundDriver& driver, const std::string& where) {
    const Area area;
    const Window window;
    driver.Draw();
    Button& back = ui.GetBackButton();
    const Vector3 b = back.GetPosition();
    EXPECT_NEAR(b.x - back.GetWidth() / 2, window.min.x + 8.0f, 1.0f) << where << ": the back button's left";
    EXPECT_NEAR(b.y + back.GetHeight() / 2, window.max.y - 8.0f, 1.0f)
        << where << ": the back button's bottom";
    ExpectOverTheWholeWindow({&ui.GetFlash()}, where + ": the tint");
    Crowd& front = ui.GetCrowd(0);
    f32 left = 0.0f, right = 0.0f;
    for (i32 i = 0; i < front.GetPeopleCount(); ++i) {
        const Vector3 p = front.GetPersonPosition(i);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        EXPECT_TRUE(area.Holds(p.x, p.y, p.x, p.y)) << where << ": a figure at x " << p.x << " off the area";
    }
    // The front rows run to within a few seats of the area's sides.
    EXPECT_LT(left, area.min.x + 100.0f) << where << ": the front crowd ends short of the area's left";
    EXPECT_GT(right, area.max.x - 100.0f) << where << ": the front crowd ends short of the area's right";
}

// A round started in the game's window and resized while it runs, to a wide and to a tall window:
// the round lays itself out again for the new game area, its texts and buttons inside it, and the
// summary that follows too.
TEST_F(RoundTest, ARoundResizedWhileItRunsLaysItselfOutForTheNewArea) {
    SkipTutorial();
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    m_ui->GetCrowd(0).AddPeople(1000);
    m_ui->GetCrowd(1).AddPeople(100);
    Frame(100);
    const layoutcheck::WindowSize sizes[] = {{1280, 720, "wide 1280x720"}, {640, 1387, "tall 640x1387"}};
    for (const layoutcheck::WindowSize& size : sizes) {
        RoundWorld::SetScreenSize(size.width, size.height);
        Frame();
        const std::string where = std::string("round resized to ") + size.name;
        ExpectRoundFitsTheArea(*m_ui, *m_driver, where);
        NoteBubbleLines(*m_ui);
        for (const std::string& fault :
             layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(), where, &IsExplained,
                                layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
            ADD_FAILURE() << fault;
    }
    // Back to the wide window for the fall: the summary opens laid out for it.
    RoundWorld::SetScreenSize(1280, 720);
    PlayUntilSummary(1);
    Frame(240);
    NoteBubbleLines(*m_ui);
    for (const std::string& fault : layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                                       "summary resized to wide 1280x720", &IsExplained,
                                                       layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
        ADD_FAILURE()
            << fault;  // The dim behind the note while the GIF is made, the flash once it is shared.
    TapButton(m_ui->GetSummary().GetShareButton());
    Frame();
    ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareMessage);
    m_driver->Draw();
    ExpectOverTheWholeWindow({&m_ui->GetSummary().GetDim()}, "the summary's dim");
    for (i32 i = 0; i < 20 && m_ui->GetSummary().GetShareState() != SummaryUI::kShareDone; ++i)
        Frame(1, true);
    ASSERT_EQ(m_ui->GetSummary().GetShareState(), SummaryUI::kShareDone);
    ExpectOverTheWholeWindow({&m_ui->GetSummary().GetFlash()}, "the summary's flash");
}

// The skater's picture as drawn: its sprite's corners through its transform.
Area SkaterExtent(const Skater3& skater) {
    const Sprite& sprite = skater.skaterSprite;
    const Transform& t = sprite.GetTransform();
    const f32* size = sprite.GetSize();
    const f32* anchor = sprite.GetAnchor();
    const f32* scale = sprite.GetScale();
    Area out;
    out.min = Vector3(1e9f, 1e9f, 0.0f);
    out.max = Vector3(-1e9f, -1e9f, 0.0f);
    for (f32 u : {0.0f, 1.0f})
        for (f32 v : {0.0f, 1.0f}) {
            const f32 x = (u - anchor[0]) * size[0] * scale[0], y = (v - anchor[1]) * size[1] * scale[1];
            const f32 wx = x * t.e11 + y * t.e21 + t.e41, wy = x * t.e12 + y * t.e22 + t.e42;
            out.min = Vector3(std::min(out.min.x, wx), std::min(out.min.y, wy), 0.0f);
            out.max = Vector3(std::max(out.max.x, wx), std::max(out.max.y, wy), 0.0f);
        }
    return out;
}

// While it lives, every trick has a long name (when asked), as long as a translation might give.
class LongTrickNames {
public:
    explicit LongTrickNames(bool on) {
        if (!on)
            return;
        for (const wchar_t* key :
             {L"Trick_FrontSpin", L"Trick_FrontQuick", L"Trick_FrontPlant", L"Trick_Fakie", L"Trick_Grind",
              L"Trick_BackSpin", L"Trick_BackQuick", L"Trick_BackPlant"}) {
            m_saved.push_back({key, GameStrings::Instance()->Get(key)});
            GameStrings::Instance()->Set(key, L"Backside Fakie Plant #SpinCount");
        }
    }
    ~LongTrickNames() {
        for (const auto& [key, text] : m_saved)
            GameStrings::Instance()->Set(key, text.GetBuffer());
    }

private:
    std::vector<std::pair<const wchar_t*, CString<wchar_t>>> m_saved;
};

// The round's tests that play whole rounds at each of the game's window sizes, a case a size: each
// case is a round's work, and the sizes run side by side.
class RoundAtSize : public RoundTest, public ::testing::WithParamInterface<layoutcheck::WindowSize> {};

// A round driven through ten Perfect landings (the jumps grow to their highest, over 400 units
// above the lip), a trick popping up every few frames wherever the skater is: in every frame the
// skater is drawn inside the game area, and each trick that pops up keeps its name and points
// inside it too.
TEST_P(RoundAtSize, TheSkaterAndItsTrickPopUpsStayInsideTheAreaThroughTheHighestJumps) {
    SkipTutorial();
    const layoutcheck::WindowSize& size = GetParam();
    for (bool longNames : {false, true}) {
        // A translation's longer trick names still fit the narrowest area, but not beside a lip.
        const LongTrickNames names(longNames);
        gGameRNG.Seed(1234);
        NewScreenAt(size.width, size.height);
        m_ui->Init(Buffer());
        ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
        const Area area;
        Skater3& skater = m_ui->GetSkater();
        f32 highest = 1e9f;
        i32 popups = 0;
        for (i32 frame = 0; frame < 20000 && skater.ramps < 10; ++frame) {
            AutoTap();
            // Every few frames a trick pops up where the skater is, each kind in both stances.
            const i32 trick = frame / 6 % (2 * kTrickCount);
            if (frame % 6 == 0) {
                skater.switchStance = trick >= kTrickCount ? 1 : 0;
                skater.tricks[trick % kTrickCount].points = 1440;
            }
            Frame();
            std::ostringstream where;
            where << size.name << (longNames ? ", long names" : "") << ", skater at (" << skater.pos.x << ", "
                  << skater.pos.y << ")";
            highest = std::min(highest, skater.pos.y);
            const Area drawn = SkaterExtent(skater);
            if (!area.Holds(drawn.min.x, drawn.min.y, drawn.max.x, drawn.max.y))
                ADD_FAILURE() << where.str() << ": the skater drawn at (" << drawn.min.x << ", "
                              << drawn.min.y << ")-(" << drawn.max.x << ", " << drawn.max.y
                              << ") leaves the area";
            if (m_ui->GetTrickPopupTime() > 1.5f * kStep)
                continue;
            // A trick popped up in this frame's tick: at its largest.
            ++popups;
            NoteBubbleLines(*m_ui);
            for (const std::string& fault :
                 layoutcheck::Check(m_ui.get(), RoundWorld::GetRenderer(), Buffer(),
                                    where.str() + " under \"" +
                                        layoutcheck::Ascii(m_ui->GetTrickNameText().GetText()) + "\"",
                                    &IsExplained, layoutcheck::Bounds::kGameArea, OnWindow(*m_ui)))
                ADD_FAILURE() << fault;
        }
        ASSERT_GE(skater.ramps, 10) << size.name;
        EXPECT_LT(highest, gRamp.leftLip.y - 400.0f) << size.name << ": the jumps stayed low";
        EXPECT_GE(popups, 100) << size.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundAtSize, ::testing::ValuesIn(layoutcheck::kSizes),
                         [](const auto& info) { return layoutcheck::CaseName(info.param); });

// Draws the round as the menu scene draws it, the window's frame on show; false when the
// frame's buffer cannot be made.
bool DrawWithTheFrameOnShow(RoundDriver& driver) {
    VertexFormat format;
    VertexBuffer* frameVertices = Graphics::Instance()->CreateVertexBuffer(
        MenuBackground::Frame::kVertexCount, &format, USAGE_STREAM, 0);
    if (frameVertices == nullptr)
        return false;
    {
        // The frame's strips map the vertices: the frame goes before them.
        MenuBackground::Frame frame;
        MenuBackground::FrameOnShow onShow(frame, frameVertices);
        driver.Draw();
    }
    Graphics::Instance()->DestroyVertexBuffer(frameVertices);
    return true;
}

// The whole screen as last drawn, RGBA rows from the bottom.
std::vector<u8> ReadScreen() {
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    gGL.Finish();
    std::vector<u8> rgba(static_cast<size_t>(w * h * 4));
    gGL.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The pixels of a world rectangle as last drawn that are near white (every channel over 230).
i32 WhitePixelsIn(const Vector3& a, const Vector3& b) {
    i32 x0, y0, x1, y1;
    RoundWorld::WorldToScreen(a, x0, y0);
    RoundWorld::WorldToScreen(b, x1, y1);
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
    if (x1 <= x0 || y1 <= y0)
        return 0;
    const std::vector<u8> rgba = ReadScreen();
    i32 white = 0;
    for (i32 y = y0; y < y1; ++y)
        for (i32 x = x0; x < x1; ++x) {
            const u8* p = &rgba[static_cast<size_t>((h - 1 - y) * w + x) * 4];
            white += p[0] > 230 && p[1] > 230 && p[2] > 230 ? 1 : 0;
        }
    return white;
}

class RoundAnchorsAtSize : public RoundTest, public ::testing::WithParamInterface<layoutcheck::WindowSize> {};

// The back button stands in the window's bottom-left corner and the head-up display hangs from
// the window's top edge, centred, with the margins they have in the game's own window (where the
// window is the game area): in a wide window the button leaves the area's side, in a tall one
// all of them leave its top and bottom for the window's. Drawn as the menu scene draws the round,
// with the window's frame on show, the score's white digits show wherever they stand.
TEST_P(RoundAnchorsAtSize, TheBackButtonAndTheHeadUpDisplayKeepToTheWindowsEdges) {
    const layoutcheck::WindowSize& size = GetParam();
    SkipTutorial();
    NewScreenAt(size.width, size.height);
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    Frame(80);  // the back button's entrance is over

    ASSERT_TRUE(DrawWithTheFrameOnShow(*m_driver));
    Vector3 a, b;
    const bool drawn = m_ui->GetScoreText().GetDrawnExtent(a, b);
    const i32 white = drawn ? WhitePixelsIn(a, b) : 0;
    ASSERT_TRUE(drawn);
    RoundWorld::GetVertexBuffer()->ResetStream();
    EXPECT_GT(white, 50) << size.name << ": the score's digits do not show";

    const Window window;
    const f32 centre = (window.min.x + window.max.x) * 0.5f;
    const Button& back = m_ui->GetBackButton();
    Vector3 title, score, cash;
    m_ui->GetTitleText().GetPosition(title);
    m_ui->GetScoreText().GetPosition(score);
    m_ui->GetCashText().GetPosition(cash);
    const struct {
        const char* what;
        f32 at, expected;
    } anchors[] = {
        {"the back button's left edge", back.GetPosition().x - back.GetWidth() * 0.5f, window.min.x + 8.0f},
        {"the back button's bottom edge", back.GetPosition().y + back.GetHeight() * 0.5f,
         window.max.y - 8.0f},
        {"the title's line", title.y, window.min.y + 48.0f},
        {"the title's centre", title.x, centre},
        {"the score's line", score.y, window.min.y + 100.0f},
        {"the score's centre", score.x, centre},
        {"the cash's line", cash.y, window.min.y + 188.0f},
    };
    for (const auto& anchor : anchors)
        EXPECT_NEAR(anchor.at, anchor.expected, 0.5f) << size.name << ": " << anchor.what;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundAnchorsAtSize, ::testing::ValuesIn(layoutcheck::kSizes),
                         [](const auto& info) { return layoutcheck::CaseName(info.param); });

// A round played before the stadium in a wide window, drawn as the menu scene draws it (the
// window's frame on show): the stands beside the game area carry the crowd out to both of the
// window's edges, where the frame's stretched stands alone are one colour along each row.
TEST_F(RoundTest, TheStadiumsCrowdReachesBothEdgesOfAWideWindowDuringTheRound) {
    UserData user = *SaveState::Instance()->GetUserData();
    user.skin = GameData::Instance()->GetSkinCount() - 1;  // the stadium
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();
    SkipTutorial();
    NewScreenAt(1280, 720);
    m_ui->Init(Buffer());
    ASSERT_TRUE(RunUntilState(GameUI::kStatePlaying, 10));
    Frame(80);
    ASSERT_TRUE(DrawWithTheFrameOnShow(*m_driver));
    const std::vector<u8> rgba = ReadScreen();
    RoundWorld::GetVertexBuffer()->ResetStream();
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    auto at = [&](i32 x, i32 y) { return &rgba[static_cast<size_t>((h - 1 - y) * w + x) * 4]; };
    // The stands' rows, 100 units either side of the screen's middle; a spectator's width in.
    const i32 top = h / 2 - 100 * h / 1024, bottom = h / 2 + 100 * h / 1024, strip = 24 * h / 1024;
    for (const i32 x0 : {0, w - strip}) {
        i32 busyRows = 0;
        for (i32 y = top; y < bottom; ++y) {
            bool busy = false;
            for (i32 x = x0 + 1; x < x0 + strip && !busy; ++x) {
                const u8* a = at(x, y);
                const u8* b = at(x0, y);
                busy = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
            }
            busyRows += busy;
        }
        EXPECT_GT(busyRows, (bottom - top) / 3)
            << "no crowd at the window's " << (x0 == 0 ? "left" : "right") << " edge";
    }
    RoundWorld::SetScreenSize(kScreenWidth, kScreenHeight);
    // The suite's other rounds are played with the first skin's pictures.
    user.skin = 0;
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();
}

// A line of the crowd said where the fallen skater lies on the summary shows as many white
// letter pixels as with the skater not drawn: the bubbles stand over the skater, which hid part
// of the second line once.
TEST_F(RoundTest, TheCrowdsLinesStandOverTheFallenSkater) {
    SkipTutorial();
    m_ui->Init(Buffer());
    PlayUntilSummary(1);
    Frame(30);
    // Where the skater lies, as drawn: the middle of the pixels that change when its picture is
    // drawn transparent.
    Draw();
    const std::vector<u8> shown = ReadScreen();
    Sprite& body = m_ui->GetSkater().skaterSprite;
    body.SetAlpha(0.0f);
    RoundWorld::GetVertexBuffer()->ResetStream();
    Draw();
    const std::vector<u8> hidden = ReadScreen();
    body.SetAlpha(1.0f);
    RoundWorld::GetVertexBuffer()->ResetStream();
    const i32 w = Graphics::GetScreenWidth(), h = Graphics::GetScreenHeight();
    f32 sumX = 0.0f, sumY = 0.0f;
    i32 changed = 0;
    for (i32 i = 0; i < w * h; ++i) {
        const u8* a = &shown[static_cast<size_t>(i) * 4];
        const u8* b = &hidden[static_cast<size_t>(i) * 4];
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) {
            sumX += static_cast<f32>(i % w);
            sumY += static_cast<f32>(h - 1 - i / w);
            ++changed;
        }
    }
    ASSERT_GT(changed, 200) << "no skater drawn";
    // Screen pixels to world units (the area is centred in the window).
    const f32 unit = GameAreaPixelsPerUnit(static_cast<f32>(w), static_cast<f32>(h));
    const Vector3 skater((sumX / static_cast<f32>(changed) - static_cast<f32>(w) / 2.0f) / unit,
                         (sumY / static_cast<f32>(changed) - static_cast<f32>(h) / 2.0f) / unit, 0.0f);
    // The line said with its middle on the skater: said at the origin first to measure where its
    // line stands from where it is said.
    Speech& line = m_ui->GetBubbles()[1];
    line.Say(L"Next time!", Vector3(0.0f, 0.0f, 0.0f), 0, 0, 6.0f, 0.0f);
    const Rect first = LineRect(line);
    line.Say(L"Next time!",
             Vector3(skater.x - (first.x0 + first.x1) / 2.0f, skater.y - (first.y0 + first.y1) / 2.0f, 0.0f),
             0, 0, 6.0f, 0.0f);
    Frame(40);
    ASSERT_GT(line.alpha, 0.99f);
    const Rect r = LineRect(line);
    // Its white letter pixels, the skater drawn (alpha 1) or not (alpha 0).
    auto whiteLetters = [&](f32 skaterAlpha) {
        body.SetAlpha(skaterAlpha);
        Draw();
        body.SetAlpha(1.0f);
        const i32 white = WhitePixelsIn(Vector3(r.x0, r.y0, 0.0f), Vector3(r.x1, r.y1, 0.0f));
        RoundWorld::GetVertexBuffer()->ResetStream();
        return white;
    };
    const i32 overSkater = whiteLetters(1.0f);
    const i32 alone = whiteLetters(0.0f);
    EXPECT_GT(alone, 40) << "the line does not show";
    EXPECT_GE(overSkater, alone - alone / 50) << "the skater hides the line";
}

}  // namespace
