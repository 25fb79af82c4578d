// What the high-score pages draw on the game's real pack, read back by pixel on a headless
// device: the statistics list clipped at its window's edge, the game-network page while it
// waits, the friends page's logged-out prompt, and friends' names in every script.
#include "../Main/MenuTestSupport.h"
#include "ScoresDraw.h"
#include "ScoresPictures.h"

#include "Game/Menus/FriendList.h"
#include "Game/Menus/GameCenterPage.h"
#include "Game/Menus/Statistics.h"
#include "Game/State/Globals.h"
#include "Platform/GL/GLContext.h"
#include "Platform/Services/DataFolder.h"
#include "Platform/Services/SocialProvider.h"
#include "Services/FacebookLib.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"

#include <fstream>
#include <functional>
#include <thread>

#include <algorithm>
#include <cstdint>

namespace {

TEST_F(ScoresDraw, StatisticsRowsAreClippedAtTheWindowsTopEdge) {
    EditStat([](StatData& s) { s.bestScore = 888888; });
    Statistics page;
    const f32 top = -220;
    page.Init(Buffer(), Vector3(-384, top, 0), 768, 450);
    m_tree.AddChild(&page, kUIAll);
    page.SetShown(true);
    page.SetFlags(kUIAll);
    Run(0.5f);
    Draw();
    // The big value "888,888" lies inside the window, below its label.
    const StatisticsRow& value = page.GetRow(1);
    f32 valueMid = top + value.position.y + value.height / 2;
    EXPECT_GT(Brightest(-120, 120, valueMid), 600) << "the value is drawn";

    // Scroll until the value row straddles the top edge: its upper part must not show above it.
    f32 lift = value.position.y + value.height / 2;
    DragAndHold(Vector3(0, 0, 0), Vector3(0, -lift, 0));
    ASSERT_NEAR(page.GetScroll().GetShown(), -lift, 2.0f);  // touches land on whole pixels (2 units)
    Draw();
    EXPECT_GT(BrightestIn(-120, 120, top + 6, top + value.height / 2 - 4), 600) << "its lower half shows";
    EXPECT_LT(BrightestIn(-120, 120, top - value.height / 2 + 4, top - 8), 120)
        << "its upper half is clipped";
    Lift();
    m_tree.RemoveChild(&page);
}

TEST_F(ScoresDraw, TheGameNetworkPageShowsOnlyWhileWanted) {
    GameCenterPage page;
    page.Init(Buffer(), Vector3(-384, -220, 0), 768, 450);
    m_tree.AddAfter(&page);
    Vector3 centre(0, -220 + 225 - 32, 0);
    Draw();
    int hidden = BrightestIn(-60, 60, centre.y - 60, centre.y + 60);
    page.SetShown(true);
    page.GetLoadingIcon().Start(56);
    for (int i = 0; i < 20; i++) {
        page.Update(kStep);
        page.PostUpdate();
    }
    Draw();
    int shown = BrightestIn(-60, 60, centre.y - 60, centre.y + 60);
    EXPECT_LT(hidden, 60);
    EXPECT_GT(shown, 300);
    m_tree.RemoveRenderable(&page);
}

// Profile pictures become textures on the picture thread, in the loading context (as the shell's
// maker does).
struct LoaderContextMaker : IPictureTextureMaker {
    ITexture* MakePictureTexture(const u8* rgba, i32 w, i32 h) override {
        if (!GLContext_BeginLoader())
            return nullptr;
        auto* t = new TextureGL("avatar");
        bool ok = t->CreateFromTexture(rgba, w, h, 4);
        GLContext_EndLoader();
        if (!ok) {
            delete t;
            return nullptr;
        }
        return t;
    }
};

// A picture that is not square shows its centre square, cropped, not squeezed: the player's is
// three times as wide as tall, Cy's three times as tall as wide, each red, green and blue in
// thirds; their avatars are green from edge to edge.
TEST_F(ScoresDraw, AFetchedProfilePictureReplacesThePlaceholderInItsRow) {
    FacebookLib::Instance()->ResetForTests(nullptr);
    LoaderContextMaker maker;
    FacebookLib::Instance()->SetTextureMaker(&maker);
    plat::MakeDirs0700(plat::DataFolder_Path() + "/pics", nullptr);
    WriteData("social.json",
              R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
        "friends": [{"id": "1001", "first_name": "Bo", "last_name": "Berg"},
                    {"id": "1002", "first_name": "Cy", "last_name": "Dahl"}], "pictures": "pics"})");
    const TgaColour red = {220, 30, 30}, green = {20, 220, 40}, blue = {30, 30, 220};
    WriteData("pics/42.tga", TgaBands(60, 20, red, green, blue));
    WriteData("pics/1002.tga", TgaBands(20, 60, red, green, blue));
    // As long as the picture thread takes, until the pictures arrive or their fetch has failed.
    auto fetch = [this](FriendList& page) {
        auto fetched = [&page] {
            for (i32 i = 0; i < page.GetRecordCount(); i++)
                if (page.GetRecord(i).id != FriendRecord::kNoId && !page.GetRecord(i).avatar &&
                    !page.GetRecord(i).pictureFailed)
                    return false;
            return page.GetRecordCount() == 3;
        };
        while (page.GetAvatarLoader().IsRunning() && !fetched()) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto isGreen = [&](const Rgb& c) {
        return std::abs(c.r - green[0]) + std::abs(c.g - green[1]) + std::abs(c.b - green[2]) < 40;
    };
    WithFriendsPage(
        Vector3(-384, -220, 0), 768, 450,
        [&](FriendList& page) {
            const FriendRecord& me = page.GetRecord(0);
            ASSERT_NE(me.avatar, nullptr) << "the player's picture did not arrive; the game said: " << Said();
            ASSERT_EQ(page.GetOrderCount(), 3);
            const FriendRecord& bo = page.GetOrdered(1);
            const FriendRecord& cy = page.GetOrdered(2);
            ASSERT_NE(cy.avatar, nullptr) << "Cy's picture did not arrive; the game said: " << Said();
            ASSERT_TRUE(me.row && bo.row && cy.row);
            Draw();
            // The avatar is 80 units a side: 30 units from its centre lies in a squeezed picture's
            // outer thirds.
            const Vector3 mine = me.row->avatar.GetPosition(), cys = cy.row->avatar.GetPosition();
            const Vector3 across(30, 0, 0), down(0, 30, 0);
            for (const Vector3& at : {mine, mine - across, mine + across})
                EXPECT_TRUE(isGreen(MeanAround(at, 3))) << "the player's picture at x " << at.x - mine.x;
            for (const Vector3& at : {cys, cys - down, cys + down})
                EXPECT_TRUE(isGreen(MeanAround(at, 3))) << "Cy's picture at y " << at.y - cys.y;
            EXPECT_GT(ColourDistance(MeanAround(mine, 3), MeanAround(bo.row->avatar.GetPosition(), 3)), 60)
                << "Bo, without a picture, keeps the placeholder";
        },
        fetch);
    FacebookLib::Instance()->SetTextureMaker(nullptr);
    FacebookLib::Instance()->ResetForTests(nullptr);
}

TEST_F(ScoresDraw, LoggedOutTheFriendsPageDrawsTheNetworkLogoAndPrompt) {
    FriendList page;
    page.Init(Buffer(), Vector3(-384, -220, 0), 768, 450);
    page.GetAvatarLoader().SetStopWait(UINT32_MAX);  // its end waits for a picture on its way
    m_tree.AddChild(&page, kUIAll);
    page.SetActive(true);
    Run(0.5f);
    Draw();
    const Vector3 logo = page.GetNetworkLogo().GetPosition();
    EXPECT_GT(BrightestIn(logo.x - 20, logo.x + 20, logo.y - 20, logo.y + 20), 200);
    // Inactive, the page fades away.
    page.SetActive(false);
    Run(0.5f);
    Draw();
    EXPECT_LT(BrightestIn(logo.x - 20, logo.x + 20, logo.y - 20, logo.y + 20), 30);
    m_tree.RemoveChild(&page);
}

}  // namespace

namespace {

// A name longer than its column ends in "..." inside the column: nothing of it is drawn past the
// column's end, under the scroll bar or off the page.
TEST_F(ScoresDraw, ALongFriendNameIsCutInsideItsColumn) {
    FacebookLib::Instance()->ResetForTests(nullptr);
    const CString<wchar_t> longName(L"Alexandria-Maximiliana Vanderbilt-Oppenheimer");
    WriteData("social.json",
              R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
        "friends": [{"id": "1001", "first_name": "Alexandria-Maximiliana", "last_name": "Vanderbilt-Oppenheimer"}]})");
    const f32 left = -384, width = 768;
    WithFriendsPage(Vector3(left, -220, 0), width, 450, [&](FriendList& page) {
        const FriendRecord* named = nullptr;
        for (i32 i = 0; i < page.GetOrderCount(); i++)
            if (page.GetOrdered(i).name == longName)
                named = &page.GetOrdered(i);
        ASSERT_TRUE(named && named->row) << "the friend with the long name has no row";
        const TextBox& name = named->row->nameText;
        ASSERT_GT(name.MeasureText(name.GetText().GetBuffer()), name.GetWidth())
            << "the name must be too long";
        Vector3 at;
        name.GetPosition(at);
        const f32 columnEnd = at.x + static_cast<f32>(name.GetX() + name.GetWidth());
        const f32 scrollBarLeft = left + width - 12;
        EXPECT_LE(columnEnd, scrollBarLeft) << "the name's column runs under the scroll bar";
        Draw();
        // The white name sits on the row's purple tile: right of the column nothing is bright.
        const f32 nameTop = at.y + static_cast<f32>(name.GetY());
        EXPECT_LT(BrightestIn(columnEnd + 2, left + width - 2, nameTop + 8, nameTop + 36), 500)
            << "the name is drawn past its column";
        EXPECT_GT(BrightestIn(at.x + 8, at.x + 120, nameTop + 8, nameTop + 36), 600)
            << "the name is not drawn";
    });
    FacebookLib::Instance()->ResetForTests(nullptr);
}

}  // namespace
