// The new-skin popup: announced by the menu's entry, OK wears the new skin and fades the popup
// out, a second OK is ignored, the popup opens over a sub-screen and hands modality back to it,
// and what is drawn while it shows.
#include "MenuTestSupport.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Menus/NewSkinPopup.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Services/QelAdKit.h"

namespace {

class NewSkinTest : public MainMenuTest {
protected:
    // Enters with cash that buys skin 2 while skin 0 is worn and nothing was announced.
    void EnterAnnouncing() {
        EditUser([](UserData& u) {
            u.cash = SkinPrice(2);
            u.skin = 0;
            u.skinSeen = 0;
        });
        Enter();
    }
    NewSkinPopup& Popup() { return menu.GetNewSkinPopup(); }
};

}  // namespace

TEST_F(NewSkinTest, OkWearsTheNewSkinAndFadesThePopupOut) {
    EnterAnnouncing();
    ASSERT_TRUE(Popup().IsVisible());
    EXPECT_EQ(Popup().GetState(), NewSkinPopup::kStateShown);
    EXPECT_EQ(menu.GetModal(), &Popup());
    EXPECT_EQ(Popup().GetSkinPicture().GetAnimation().texture, GetSpriteRect("location2").texture);

    Run(1.0f);
    TapButton(Popup().GetOkButton());
    EXPECT_EQ(Popup().GetState(), NewSkinPopup::kStateFading);
    EXPECT_EQ(User().skin, 2);
    const SpriteAnimation worn = GetSkinTextures()[kSkinSkater];
    EXPECT_NE(worn.texture, nullptr);
    Run(0.1f);
    EXPECT_GT(Popup().GetAlpha(), 0.0f);
    EXPECT_LT(Popup().GetAlpha(), 1.0f);
    Run(0.15f);
    EXPECT_EQ(Popup().GetState(), NewSkinPopup::kStateClosed);
    EXPECT_FALSE(Popup().IsVisible());
    EXPECT_EQ(menu.GetModal(), nullptr);
    EXPECT_LT(menu.FindChild(&Popup()), 0);

    // The tag stays (skins are marked seen by the skin menu), but the next entry announces
    // nothing: the new skin is worn.
    EXPECT_EQ(menu.GetNewTag().GetShader(), 1);
    m_analytics.Clear();
    Enter();
    EXPECT_FALSE(Popup().IsVisible());
    EXPECT_TRUE(Events("Unlock_2").empty());
}

TEST_F(NewSkinTest, ASecondOkWhileFadingCountsForNothing) {
    EnterAnnouncing();
    Run(1.0f);
    TapButton(Popup().GetOkButton());
    ASSERT_EQ(Popup().GetState(), NewSkinPopup::kStateFading);
    EditUser([](UserData& u) { u.skin = 0; });
    Press(Popup().GetOkButton().GetPosition());
    Release(Popup().GetOkButton().GetPosition());
    Frame();
    EXPECT_EQ(User().skin, 0);  // not worn a second time
    Run(0.3f);
    EXPECT_EQ(Popup().GetState(), NewSkinPopup::kStateClosed);
}

// A reward paid while the skin menu is open: the popup joins the skin menu, and the thank-you
// joins the popup; each hands modality back to the screen below when it closes.
TEST_F(NewSkinTest, OpenedOverTheSkinMenuItReturnsModalityToIt) {
    EditStat([](StatData& s) { s.bestRampCount = 2; });
    EditUser([](UserData& u) {
        u.cash = SkinPrice(2) - 100;
        u.skin = 1;
        u.skinSeen = 1;
    });
    Enter();
    TapButton(menu.GetSkinButton());
    Run(1.0f);
    ASSERT_EQ(menu.GetModal(), &menu.GetSkinMenu());

    QelAdKit::Instance()->FetchAd(3, L"cash-menu");
    SettleAds();
    QelAdKit::Instance()->ShowAd(L"cash-menu");
    SettleAds();
    Frame();
    ASSERT_EQ(User().cash, SkinPrice(2) + 150);
    EXPECT_EQ(Popup().GetParent(), &menu.GetSkinMenu());
    EXPECT_EQ(menu.GetPopup().GetParent(), &Popup());
    EXPECT_EQ(menu.GetModal(), &menu.GetPopup());

    Run(0.5f);
    TapButton(*menu.GetPopup().GetButton(0));
    EXPECT_EQ(menu.GetModal(), &Popup());
    TapButton(Popup().GetOkButton());
    Run(0.3f);
    EXPECT_EQ(menu.GetModal(), &menu.GetSkinMenu());
    EXPECT_EQ(User().skin, 2);
    // Back on the skin menu, which works on.
    TapButton(menu.GetSkinMenu().GetBackButton());
    Run(1.5f);
    EXPECT_EQ(menu.GetModal(), nullptr);
    EXPECT_EQ(SavedUser().skin, 2);
    EXPECT_EQ(SavedUser().skinSeen, 2);
    // Everything affordable has been seen: the new tag is gone.
    EXPECT_EQ(menu.GetNewTag().GetShader(), 0);
}

TEST_F(NewSkinTest, ThePanelIsDrawnWhileShownAndGoneAfterTheFade) {
    EditUser([](UserData& u) {
        u.cash = 0;
        u.skin = 0;
    });
    Enter();
    Run(1.0f);
    Draw();
    const Vector3 panel(0, -100, 0);
    const Rgb without = MeanAround(panel, 10);

    EnterAnnouncing();
    Run(1.0f);
    Draw();
    EXPECT_GT(ColourDistance(MeanAround(panel, 10), without), 20) << "the popup is not drawn";

    TapButton(Popup().GetOkButton());
    EditUser([](UserData& u) { u.skin = 0; });  // the same backdrop as the first picture
    LoadSkinTextures();
    Run(0.3f);
    Draw();
    EXPECT_LE(ColourDistance(MeanAround(panel, 10), without), 6) << "the popup stays drawn";
}
