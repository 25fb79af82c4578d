// The skin menu opened from the main menu: the pan in and out of the view, locked and available
// cards (state and picture), choosing, trying on and taking back, cash arriving while it is
// open, and what the close saves.
#include "MenuTestSupport.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/Menus/SkinMenu.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Tessam/XML.h"

#include <algorithm>

namespace {

class SkinMenuTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        EditStat([](StatData& s) { s.bestRampCount = 2; });
    }
    // Enters the menu with that cash and skin (nothing left to announce) and opens the skin
    // menu with its button, letting the pan settle. Without cash the button is not there: the
    // menu opens the skin menu the way the button would.
    void OpenWith(i32 cash, i32 skin) {
        EditUser([&](UserData& u) {
            u.cash = cash;
            u.skin = skin;
            u.skinSeen = GameData::Instance()->FindAffordableSkin(cash);
        });
        Enter();
        if (cash > 0)
            TapButton(menu.GetSkinButton());
        else
            Skins().Open(&menu);
        Run(1.5f);
        ASSERT_EQ(Skins().GetCardCount(), SkinCount());
    }
    SkinMenu& Skins() { return menu.GetSkinMenu(); }
    void TapCard(i32 i) {
        Tap(Skins().GetCard(i).position);
        Frame();
    }
    void Back() {
        TapButton(Skins().GetBackButton());
        Run(1.5f);
    }
};

}  // namespace

TEST_F(SkinMenuTest, TheSkinButtonPansTheViewToTheSkinMenuAndBackReturnsIt) {
    OpenWith(SkinPrice(2), 0);
    ASSERT_EQ(Skins().GetState(), SkinMenu::kStateOpen);
    EXPECT_EQ(menu.GetModal(), &Skins());
    const f32 d = 768 * gViewTransform.e11;
    EXPECT_FLOAT_EQ(Skins().GetScroll().x, -d);
    EXPECT_FLOAT_EQ(gViewTransform.e41, -d);
    EXPECT_NEAR(Skins().GetDimmer().GetAlpha(), 0.5f, 1e-4f);
    EXPECT_EQ(Skins().GetCardCount(), SkinCount());

    Back();
    EXPECT_EQ(Skins().GetState(), SkinMenu::kStateClosed);
    EXPECT_EQ(menu.GetModal(), nullptr);
    EXPECT_LT(menu.FindChild(&Skins()), 0);
    EXPECT_EQ(gViewTransform.e41, 0.0f);
    EXPECT_EQ(gViewTransform.e43, kCameraDepth);
    // Closing marks what the cash buys as seen, in memory and in the file.
    EXPECT_EQ(SavedUser().skinSeen, 2);
}

// A card is locked when its price is above the cash, except the first and the last skin.
TEST_F(SkinMenuTest, CardsAreLockedByPriceButNeverTheFirstOrTheLast) {
    const i32 n = SkinCount();
    for (i32 cash : {0, SkinPrice(3), SkinPrice(n - 2), 1000000}) {
        SCOPED_TRACE(testing::Message() << "cash " << cash);
        OpenWith(cash, 0);
        for (i32 i = 0; i < n; i++) {
            const bool expected = i > 0 && i < n - 1 && SkinPrice(i) > cash;
            EXPECT_EQ(Skins().GetCard(i).locked, expected) << "card " << i;
            EXPECT_EQ(Skins().GetCard(i).picture.GetFrame(), expected ? 1 : 0) << "card " << i;
        }
        Back();
    }
}

// Trying on a locked skin wears it at once (and saves it), and the close takes it back to the
// last available choice.
TEST_F(SkinMenuTest, ALockedSkinIsTriedOnAndTakenBackOnClose) {
    OpenWith(SkinPrice(2), 1);
    ASSERT_TRUE(Skins().GetCard(5).locked);
    TapCard(5);
    EXPECT_EQ(User().skin, 5);
    EXPECT_EQ(SavedUser().skin, 5);
    EXPECT_EQ(Skins().GetSelection(), 1);
    EXPECT_EQ(Skins().GetState(), SkinMenu::kStateOpen);

    Back();
    EXPECT_EQ(User().skin, 1);
    EXPECT_EQ(SavedUser().skin, 1);
    EXPECT_EQ(SavedUser().skinSeen, 2);
}

TEST_F(SkinMenuTest, AnAvailableSkinChosenAfterALockedOneStays) {
    OpenWith(SkinPrice(2), 0);
    TapCard(4);
    TapCard(2);
    EXPECT_EQ(User().skin, 2);
    EXPECT_EQ(Skins().GetSelection(), 2);
    Back();
    EXPECT_EQ(User().skin, 2);
    EXPECT_EQ(SavedUser().skin, 2);
    // The main menu's skin button shows the skin now worn.
    EXPECT_EQ(menu.GetSkinButton().GetAnimation().u, GetSpriteRect("location2").u);
    EXPECT_EQ(menu.GetSkinButton().GetAnimation().v, GetSpriteRect("location2").v);
}

// The reward panel of the skin menu asks over the skin menu and hands the input back to it.
TEST_F(SkinMenuTest, ItsRewardPanelAsksOverItAndReturnsToIt) {
    OpenWith(SkinPrice(1), 0);
    TapButton(Skins().GetVideoPanel().GetButton());
    Run(0.5f);
    Popup& question = Skins().GetVideoPanel().GetQuestion();
    ASSERT_TRUE(question.IsOpen());
    EXPECT_EQ(menu.GetModal(), &question);
    EXPECT_GT(question.GetFrameCentre().x, 700.0f);  // on the skin menu's screen
    TapButton(*question.GetButton(0));
    EXPECT_EQ(question.GetResult(), Popup::kNo);
    EXPECT_EQ(menu.GetModal(), &Skins());
    EXPECT_TRUE(Events("RewardVideoAttempt").empty());
    Back();
    EXPECT_EQ(menu.GetModal(), nullptr);
}

TEST_F(SkinMenuTest, TheLastSkinIsAlwaysAvailableAndKeptOnClose) {
    const i32 last = SkinCount() - 1;
    OpenWith(0, 0);
    EXPECT_FALSE(Skins().GetCard(last).locked);
    TapCard(last);
    EXPECT_EQ(Skins().GetSelection(), last);
    Back();
    EXPECT_EQ(SavedUser().skin, last);
}

// The stadium's backdrop is loaded only while it is selected, and from the press that chooses
// it: a frame drawn before the next tick shows the stadium whole.
TEST_F(SkinMenuTest, TheStadiumsBackdropIsThereFromThePressThatChoosesIt) {
    const i32 last = SkinCount() - 1;
    OpenWith(0, 0);
    EXPECT_EQ(GetSpriteRect("stadium_bg").texture, nullptr);
    Press(Skins().GetCard(last).position);
    ASSERT_EQ(Skins().GetState(), SkinMenu::kStateChosen);
    EXPECT_EQ(User().skin, last);
    EXPECT_NE(GetSpriteRect("stadium_bg").texture, nullptr);
    Frame();
    EXPECT_EQ(GetSkinTextures()[kSkinBackground].texture, GetSpriteRect("stadium_bg").texture);
    TapCard(0);
    EXPECT_EQ(GetSpriteRect("stadium_bg").texture, nullptr);
}

// Only a press chooses: a release or a move over a card does nothing, and so does a press on
// the card already worn.
TEST_F(SkinMenuTest, OnlyAPressOnAnotherCardChooses) {
    OpenWith(SkinPrice(3), 1);
    Release(Skins().GetCard(2).position);
    Frame();
    EXPECT_EQ(User().skin, 1);
    Tap(Skins().GetCard(1).position);
    EXPECT_EQ(Skins().GetState(), SkinMenu::kStateOpen);
    EXPECT_EQ(User().skin, 1);
    Press(Skins().GetCard(3).position);
    EXPECT_EQ(Skins().GetState(), SkinMenu::kStateChosen);
    EXPECT_EQ(User().skin, 3);
}

// Cash that arrives while the menu is open (a reward video) unlocks cards at the next tick.
TEST_F(SkinMenuTest, CashArrivingWhileOpenUnlocksCardsAtTheNextTick) {
    OpenWith(SkinPrice(1), 0);
    ASSERT_TRUE(Skins().GetCard(2).locked);
    EditUser([](UserData& u) { u.cash = SkinPrice(2); });
    Frame();
    EXPECT_FALSE(Skins().GetCard(2).locked);
    EXPECT_EQ(Skins().GetCard(2).picture.GetFrame(), 0);
    EXPECT_TRUE(Skins().GetCard(3).locked);
}

// What is drawn: a locked card shows the locked half of its picture and its price below it; the
// same card unlocked shows the other half and no price. The first card is the control.
TEST_F(SkinMenuTest, ALockedCardLooksDifferentFromTheSameCardAvailable) {
    OpenWith(0, 0);
    ASSERT_TRUE(Skins().GetCard(3).locked);
    Draw();
    const Vector3 card3 = Skins().GetCard(3).position;
    const Vector3 price3 = card3 + Vector3(0, 8, 0);
    const Vector3 card0 = Skins().GetCard(0).position + Vector3(0, -30, 0);
    const Rgb lockedCard = MeanAround(card3 + Vector3(0, -30, 0), 12);
    const Rgb lockedPrice = MeanAround(price3, 6);
    const Rgb firstBefore = MeanAround(card0, 12);
    const Rgb background = MeanAround(Vector3(768 + 360, 0, 0), 4);
    EXPECT_GT(ColourDistance(lockedCard, background), 20) << "the card is not drawn";

    EditUser([](UserData& u) { u.cash = 1000000; });
    Frame();
    ASSERT_FALSE(Skins().GetCard(3).locked);
    Draw();
    EXPECT_GT(ColourDistance(MeanAround(card3 + Vector3(0, -30, 0), 12), lockedCard), 20)
        << "locked and available pictures look alike";
    EXPECT_GT(ColourDistance(MeanAround(price3, 6), lockedPrice), 20) << "the price stays drawn";
    EXPECT_LE(ColourDistance(MeanAround(card0, 12), firstBefore), 6) << "the control card changed";
}

// Settings with one skin: its card is the first and the last, never locked, alone in the centre.
TEST_F(SkinMenuTest, ASingleSkinIsOneCentredAvailableCard) {
    struct RestoreSettings {
        ~RestoreSettings() { EXPECT_TRUE(GameData::Instance()->Reload()); }
    } restore;
    XmlDocument solo{CString<wchar_t>(
        L"<Settings><Skins><Skin name=\"Solo\" res=\"skin12\" cash=\"500\" icon=\"0\"/></Skins></Settings>")};
    ASSERT_TRUE(GameData::Instance()->LoadFrom(solo));
    EditUser([](UserData& u) { u.cash = 0; });
    Enter();
    Skins().Open(&menu);
    Run(1.5f);
    ASSERT_EQ(Skins().GetCardCount(), 1);
    EXPECT_FALSE(Skins().GetCard(0).locked);
    EXPECT_EQ(Skins().GetCard(0).position.x, 768.0f);
    EXPECT_EQ(menu.GetModal(), &Skins());
    Back();
    EXPECT_EQ(SavedUser().skin, 0);
    EXPECT_EQ(SavedUser().skinSeen, 0);
}

// Whatever the number of skins, the other cards fill rows of three and the last card sits alone
// and centred in the row below them: the game's own skins and settings of 7 to 10 skins.
TEST_F(SkinMenuTest, TheLastCardHasACentredRowOfItsOwnBelowTheOthers) {
    struct RestoreSettings {
        ~RestoreSettings() { EXPECT_TRUE(GameData::Instance()->Reload()); }
    } restore;
    const i32 counts[] = {0, 7, 8, 9, 10};  // 0: the game's own settings
    for (i32 n : counts) {
        SCOPED_TRACE(n);
        if (n > 0) {
            CString<wchar_t> xml(L"<Settings><Skins>");
            for (i32 i = 0; i < n; ++i) {
                CString<wchar_t> skin;
                skin.Format(L"<Skin name=\"S%d\" res=\"skin%d\" cash=\"%d\" icon=\"%d\"/>", i, i, i * 100, i);
                xml += skin;
            }
            xml += L"</Skins></Settings>";
            XmlDocument settings{xml};
            ASSERT_TRUE(GameData::Instance()->LoadFrom(settings));
        }
        Enter();
        Skins().Open(&menu);
        const i32 count = Skins().GetCardCount();
        ASSERT_EQ(count, n > 0 ? n : SkinCount());
        const Vector3 last = Skins().GetCard(count - 1).position;
        EXPECT_EQ(last.x, 768.0f);
        f32 lowest = -1.0e9f;
        for (i32 i = 0; i < count - 1; ++i) {
            const Vector3 p = Skins().GetCard(i).position;
            EXPECT_EQ(p.x, 768.0f + static_cast<f32>(i % 3 - 1) * 148.0f) << "card " << i;
            lowest = std::max(lowest, p.y);
        }
        // A row further down, and the last card's own 16 units lower still.
        EXPECT_EQ(last.y, lowest + 148.0f + 16.0f);
        Skins().Close();
    }
}
