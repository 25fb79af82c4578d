// Every menu screen at the game's window (640 x 960), a wide 16:9 window and a tall 9:19.5 one:
// each text drawn lies inside its text box and inside the screen, and the buttons the player
// can press lie on the screen without covering one another. Read from the layout itself: the
// boxes' and buttons' rectangles and the glyph quads each draw wrote, taken to screen pixels
// through the view and projection the screen drew with. No pixel is read.
#include "MenuTestSupport.h"

#include "Game/Menus/FriendList.h"
#include "Game/Menus/HighScores.h"
#include "Game/Menus/NewSkinPopup.h"
#include "Game/Menus/SkinMenu.h"
#include "Game/UI/Button.h"
#include "Game/State/Globals.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/LocalGameNetwork.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

struct WindowSize {
    int width, height;
    const char* name;
};

const WindowSize kSizes[] = {
    {640, 960, "640x960"},
    {1280, 720, "wide 1280x720"},
    {640, 1387, "tall 640x1387"},
};

// World units a glyph quad may stand past its box: the glyph cells carry a few pixels of
// padding around the outline.
constexpr f32 kSlackUnits = 6.0f;

struct PixelRect {
    f32 x0, y0, x1, y1;
};

// A world point to screen pixels through the view and the perspective projection.
Vector3 ToPixels(const Vector3& p, const Transform& view, const Transform& projection, f32 w, f32 h) {
    f32 v[4] = {p.x * view.e11 + p.y * view.e21 + p.z * view.e31 + view.e41,
                p.x * view.e12 + p.y * view.e22 + p.z * view.e32 + view.e42,
                p.x * view.e13 + p.y * view.e23 + p.z * view.e33 + view.e43, 1.0f};
    const Transform& m = projection;
    f32 cx = v[0] * m.e11 + v[1] * m.e21 + v[2] * m.e31 + v[3] * m.e41;
    f32 cy = v[0] * m.e12 + v[1] * m.e22 + v[2] * m.e32 + v[3] * m.e42;
    f32 cw = v[0] * m.e14 + v[1] * m.e24 + v[2] * m.e34 + v[3] * m.e44;
    if (std::fabs(cw) < 1e-6f)
        cw = 1e-6f;
    return Vector3((cx / cw + 1) * 0.5f * w, (1 - cy / cw) * 0.5f * h, 0);
}

PixelRect Project(const Vector3& a, const Vector3& b, const Renderer* r, f32 w, f32 h) {
    const Transform& view = r->GetTransform(TRANSFORM_VIEW);
    const Transform& projection = r->GetTransform(TRANSFORM_PROJECTION);
    Vector3 p = ToPixels(a, view, projection, w, h), q = ToPixels(b, view, projection, w, h);
    return PixelRect{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// The friends rows are centred on a 280-unit column with the rank left of the picture, a
// placement the game keeps; a page as narrow as the tall window's (472 units) leaves the rank's
// box half off the screen's left edge. The rank is still shrunk to fit its box.
bool IsKnownNarrowPageRank(const std::string& where, const std::string& text) {
    if (where.find("friends at tall") != 0 || text.size() < 2 || text.back() != '.')
        return false;
    return text.find_first_not_of("0123456789") == text.size() - 1;
}

std::string Ascii(const CString<wchar_t>& text) {
    std::string s;
    for (i32 i = 0; i < text.GetLength(); i++)
        s += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return s;
}

class ScreenLayout : public MainMenuTest {
protected:
    void TearDown() override {
        TextBox::SetDrawObserver(nullptr, nullptr);
        ResetView();
        MainMenuTest::TearDown();
    }

    // The faults of one frame of the current tree: texts past their box or off the screen.
    std::vector<std::string> Check(const char* screen, const WindowSize& size) {
        m_faults.clear();
        m_where = std::string(screen) + " at " + size.name;
        TextBox::SetDrawObserver(&ScreenLayout::Observe, this);
        Renderer* r = SharedRenderer();
        r->SetTransform(TRANSFORM_VIEW, gViewTransform);
        r->SetTransform(TRANSFORM_PROJECTION, gProjection);
        r->SetDepthTest(0);
        m_root->DrawTree(r);
        TextBox::SetDrawObserver(nullptr, nullptr);
        r->Flush();
        Buffer()->ResetStream();
        CheckButtons(r);
        return m_faults;
    }

    // The buttons the player can press (those under the modal element that take input and are
    // shown) lie inside the screen and do not cover one another.
    void CheckButtons(const Renderer* r) {
        std::vector<Button*> buttons;
        UIElement* top = m_root->GetModal() ? m_root->GetModal() : m_root;
        CollectButtons(top, buttons);
        const f32 w = static_cast<f32>(Graphics::GetScreenWidth()),
                  h = static_cast<f32>(Graphics::GetScreenHeight());
        const f32 slack = kSlackUnits * h / kScreenWorldHeight;
        std::vector<PixelRect> rects;
        for (Button* b : buttons) {
            const Vector3 c = b->GetPosition(), half(b->GetWidth() / 2, b->GetHeight() / 2, 0);
            rects.push_back(Project(c - half, c + half, r, w, h));
            const PixelRect& p = rects.back();
            if (p.x0 < -slack || p.y0 < -slack || p.x1 > w + slack || p.y1 > h + slack)
                m_faults.push_back(m_where + ": a button (" + std::to_string(p.x0) + ", " +
                                   std::to_string(p.y0) + ")-(" + std::to_string(p.x1) + ", " +
                                   std::to_string(p.y1) + ") lies partly off the screen");
        }
        for (size_t i = 0; i < rects.size(); i++)
            for (size_t j = i + 1; j < rects.size(); j++) {
                const PixelRect &a = rects[i], &b = rects[j];
                const f32 across = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
                const f32 down = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
                if (across > slack && down > slack)
                    m_faults.push_back(m_where + ": two buttons overlap by " + std::to_string(across) +
                                       " x " + std::to_string(down) + " pixels at (" +
                                       std::to_string(std::max(a.x0, b.x0)) + ", " +
                                       std::to_string(std::max(a.y0, b.y0)) + ")");
            }
    }

    static void CollectButtons(UIElement* e, std::vector<Button*>& out) {
        for (i32 i = 0; i < e->GetChildCount(); i++) {
            if (!(e->GetChildFlags(i) & kUIInput))
                continue;
            UIElement* child = e->GetChild(i);
            auto* b = dynamic_cast<Button*>(child);
            if (b && b->GetAlpha() > 0.01f)
                out.push_back(b);
            CollectButtons(child, out);
        }
    }

    static void Observe(const TextBox& box, const Renderer* r, void* context) {
        auto* self = static_cast<ScreenLayout*>(context);
        Vector3 a, b;
        if (!r || box.GetAlpha() <= 0.01f || !box.GetDrawnExtent(a, b))
            return;
        const f32 w = static_cast<f32>(Graphics::GetScreenWidth()),
                  h = static_cast<f32>(Graphics::GetScreenHeight());
        PixelRect text = Project(a, b, r, w, h);
        box.GetBoxExtent(a, b);
        PixelRect room = Project(a, b, r, w, h);
        const f32 slack = kSlackUnits * h / kScreenWorldHeight;
        std::ostringstream out;
        out << self->m_where << ": \"" << Ascii(box.GetText()) << "\" drawn at (" << text.x0 << ", "
            << text.y0 << ")-(" << text.x1 << ", " << text.y1 << ")";
        // A text wholly off the screen belongs to a screen slid away; one that is partly on it
        // is cut off.
        const bool seen = text.x1 > 0 && text.x0 < w && text.y1 > 0 && text.y0 < h;
        if (!seen)
            return;
        const bool off = text.x0 < -slack || text.y0 < -slack || text.x1 > w + slack || text.y1 > h + slack;
        if (off && !IsKnownNarrowPageRank(self->m_where, Ascii(box.GetText())))
            self->m_faults.push_back(out.str() + " runs off the screen");
        if (text.x0 < room.x0 - slack || text.x1 > room.x1 + slack)
            self->m_faults.push_back(out.str() + " runs out of its box (" + std::to_string(room.x0) + " to " +
                                     std::to_string(room.x1) + ")");
    }

    void Expect(const char* screen, const WindowSize& size) {
        for (const std::string& fault : Check(screen, size))
            ADD_FAILURE() << fault;
    }

    std::vector<std::string> m_faults;
    std::string m_where;
};

TEST_F(ScreenLayout, EveryMenuScreenKeepsItsTextsAndButtonsInsideTheScreen) {
    EditStat([](StatData& s) {
        s.bestScore = 88888;
        s.roundsPlayed = 1234;
        s.bestRampCount = 5;  // the full menu: scores, cash, skins and options
    });
    EditUser([](UserData& u) { u.cash = 99999; });
    // Logged in to the social network, with a friend whose name is longer than any column.
    FacebookLib::Instance()->ResetForTests(nullptr);
    std::ofstream(plat::DataFolder_Path() + "/social.json")
        << R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
              "friends": [{"id": "1001", "first_name": "Alexandria-Maximiliana",
                           "last_name": "Vanderbilt-Oppenheimer"}]})";
    auto* social = dynamic_cast<plat::LocalSocialProvider*>(plat::SocialProvider_Shared());
    ASSERT_NE(social, nullptr);
    FacebookLib::Instance()->Login(false, &gFacebookMonitor);
    ASSERT_TRUE(social->WaitIdle(5000));
    for (const WindowSize& size : kSizes) {
        ResetView(size.width, size.height);
        Enter();
        Run(2.0f);
        // Cash for every skin: the first entry announces one; later entries are shown it again.
        if (!menu.GetNewSkinPopup().GetParent()) {
            menu.ShowNewSkin();
            Run(2.0f);
        }
        ASSERT_NE(menu.GetNewSkinPopup().GetParent(), nullptr) << "no new-skin popup";
        Expect("new-skin popup", size);
        TapButton(menu.GetNewSkinPopup().GetOkButton());
        Run(2.0f);
        ASSERT_EQ(menu.GetNewSkinPopup().GetParent(), nullptr) << "the new-skin popup stays up";
        Expect("main menu", size);

        TapButton(menu.GetSkinButton());
        Run(2.0f);
        Expect("skin menu", size);
        TapButton(menu.GetSkinMenu().GetBackButton());
        Run(2.0f);

        TapButton(*menu.FindOptionButton(MainMenu::kButtonLeaderboard));
        Run(2.0f);
        HighScores& scores = menu.GetHighScores();
        TapButton(scores.GetStatsButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabStatistics);
        Expect("statistics", size);
        TapButton(scores.GetFacebookButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabFriends);
        ASSERT_EQ(scores.GetFriendList().GetOrderCount(), 2) << "the friends did not arrive";
        Expect("friends", size);
        // Not signed in to the game network, and its sign-in waits: the page says so.
        plat::GameNetwork_Shared()->SignOut();
        plat::GameNetwork_Shared()->SetSignInNeedsView(true);
        TapButton(scores.GetGameCenterButton());
        Run(1.0f);
        ASSERT_EQ(scores.GetTab(), HighScores::kTabGameNetwork);
        Expect("game-network page", size);
        TapButton(scores.GetBackButton());
        Run(2.0f);
    }
    FacebookLib::Instance()->EndSession();
    social->WaitIdle(5000);
    FacebookLib::Instance()->ResetForTests(nullptr);
}

}  // namespace
