// The settings: skins with their cash values and the affordable-skin rule, refused settings, and
// the text table with its trimming and "#Name" expansion.
#include "Game/State/GameData.h"
#include "StateTestSupport.h"
#include "Tessam/XML.h"

#include <string>

namespace {

// This parses the wide text into a document and hands it to the GameData instance. It returns
// whether that instance accepted it.
bool LoadSettings(const wchar_t* text) {
    XmlDocument document{CString<wchar_t>(text)};
    return GameData::Instance()->LoadFrom(document);
}

// Case is ignored in the sex values: "Female" and "FEMALE" both read as not male, and "male" reads
// as male. Bo, with no sex attribute, also reads as male. The string carries leading and trailing
// whitespace to exercise trimming.
const wchar_t* kFourSkins =
    L"<Settings><Skins>"
    L"<Skin name=\"Ana\" res=\"skin0\" cash=\"0\" icon=\"0\" sex=\"Female\"/>"
    L"<Skin name=\"Bo\" res=\"skin1\" cash=\"100\" icon=\"1\"/>"
    L"<Skin name=\"Cy\" res=\"skin2\" cash=\"500\" icon=\"2\" sex=\"FEMALE\"/>"
    L"<Skin name=\"Stadium\" res=\"skin12\" cash=\"99999\" icon=\"3\" sex=\"male\"/>"
    L"</Skins><Strings><String name=\"GD_Hello\">  Hello there \n</String></Strings></Settings>";

TEST(GameDataTest, SkinsAreReadInOrderWithTheirAttributes) {
    ASSERT_TRUE(LoadSettings(kFourSkins));
    GameData* data = GameData::Instance();
    ASSERT_EQ(data->GetSkinCount(), 4);
    struct Expect {
        const wchar_t* name;
        const wchar_t* res;
        i32 cash;
        i32 icon;
        u32 male;
    };
    const Expect expected[] = {{L"Ana", L"skin0", 0, 0, 0},
                               {L"Bo", L"skin1", 100, 1, 1},
                               {L"Cy", L"skin2", 500, 2, 0},
                               {L"Stadium", L"skin12", 99999, 3, 1}};
    for (i32 k = 0; k < 4; ++k) {
        const Skin* skin = data->GetSkin(k);
        EXPECT_TRUE(skin->name == expected[k].name) << k;
        EXPECT_TRUE(skin->res == expected[k].res) << k;
        EXPECT_EQ(skin->cash, expected[k].cash) << k;
        EXPECT_EQ(skin->icon, expected[k].icon) << k;
        EXPECT_EQ(skin->male, expected[k].male) << k;
    }
    // The text is trimmed of leading and trailing spaces and the newline.
    EXPECT_TRUE(GameStrings::Instance()->Get(L"GD_Hello") == L"Hello there");
}

// The affordable skin is the last one whose cash is at most the amount, but never the last skin of
// a longer list. With 250, Bo (100) qualifies and Cy (500) does not, giving 1. Even 1000000 stops
// at Cy, index 2. A negative amount still gives 0.
TEST(GameDataTest, TheAffordableSkinIsTheHighestPaidForButNeverTheLast) {
    ASSERT_TRUE(LoadSettings(kFourSkins));
    GameData* data = GameData::Instance();
    const i32 cases[][2] = {{0, 0}, {99, 0}, {100, 1}, {250, 1}, {500, 2}, {10000, 2}, {1000000, 2}, {-5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(data->FindAffordableSkin(c[0]), c[1]) << "cash " << c[0];

    // From the player's record.
    UserData user = UserData::Defaults();
    // The call without arguments takes its cash from the player's record in SaveState. Reset
    // afterwards so later tests do not see this record.
    user.cash = 250;
    SaveState::Instance()->SetUserData(user);
    EXPECT_EQ(data->FindAffordableSkin(), 1);
    SaveState::Instance()->Reset();

    // The root element's name is not checked. With a single skin, that skin is returned whatever
    // the cash.
    ASSERT_TRUE(LoadSettings(L"<S><Skins><Skin name=\"Only\" cash=\"0\"/></Skins></S>"));
    EXPECT_EQ(data->FindAffordableSkin(1000000), 0);
    EXPECT_EQ(data->GetSkin(0)->male, 1u);  // no "sex" attribute
    EXPECT_EQ(data->GetSkin(0)->icon, 0);   // no "icon" attribute
}

// Indices below 0 give the first skin and indices past the end give the last; 1 << 30 checks that
// a large value is clamped too.
TEST(GameDataTest, SkinIndicesFromOutsideAreClampedToTheList) {
    ASSERT_TRUE(LoadSettings(kFourSkins));
    const i32 cases[][2] = {{-1, 0}, {0, 0}, {3, 3}, {4, 3}, {1 << 30, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(GameData::Instance()->ClampSkinIndex(c[0]), c[1]) << c[0];
}

TEST(GameDataTest, SettingsWithoutSkinsAreRefusedWithAClearErrorAndAddNoTexts) {
    ASSERT_TRUE(LoadSettings(kFourSkins));
    GameData* data = GameData::Instance();
    // A refused reload empties the skin list and leaves an error that names the missing resource.
    data->Reload();  // no loader resource in this test: refused, the list emptied
    EXPECT_EQ(data->GetSkinCount(), 0);
    EXPECT_NE(std::string(data->GetError().GetBuffer()).find("xml_settings"), std::string::npos);

    // The Strings section of a document with no skins is not added to the table.
    EXPECT_FALSE(LoadSettings(
        L"<Settings><Skins/><Strings><String name=\"GD_NoSkins\">x</String></Strings></Settings>"));
    EXPECT_NE(std::string(data->GetError().GetBuffer()).find("no skins"), std::string::npos);
    EXPECT_TRUE(GameStrings::Instance()->Get(L"GD_NoSkins").IsEmpty());
    // Empty text has no root and is refused with an error that says so. A later successful load
    // clears the error.
    EXPECT_FALSE(LoadSettings(L""));
    EXPECT_NE(std::string(data->GetError().GetBuffer()).find("root"), std::string::npos);
    EXPECT_TRUE(LoadSettings(kFourSkins));
    EXPECT_TRUE(data->GetError().IsEmpty());
}

struct ExpansionCase {
    const wchar_t* name;
    const wchar_t* expected;
};

// Texts of the table used by the expansion cases (names prefixed to stay apart from other tests).
void SetExpansionTexts() {
    // All names start with X_ so these texts cannot collide with texts other tests put in the same
    // table.
    GameStrings* s = GameStrings::Instance();
    s->Set(L"X_a", L"Hi #X_b!");
    s->Set(L"X_b", L"there");
    s->Set(L"X_missing", L"Hi #X_nobody!");
    s->Set(L"X_end", L"ends with #");
    s->Set(L"X_blank", L"a # b");
    s->Set(L"X_hashes", L"##X_b#");
    s->Set(L"X_nested", L"[#X_a]");
    s->Set(L"X_twice", L"#X_b and #X_b");
    s->Set(L"X_self", L"me #X_self");
    s->Set(L"X_c1", L"1#X_c2");
    s->Set(L"X_c2", L"2#X_c1");
    s->Set(L"X_wide", L"\x00e9#X_b\x3000");
    s->Set(L"X_trim", L"\x3000\t  padded \n\r");
}

// A known #Name is replaced, while an unknown name and a lone # stay as written. Expansion nests.
// A name already being expanded is left literal, so X_c1 gives "1" + "2#X_c1". Lookup is
// case-sensitive, and a missing name gives empty text. The ideographic space, tabs and line ends
// are trimmed from the ends.
TEST(GameStringsTest, ExpansionReplacesKnownNamesAndLeavesTheRest) {
    SetExpansionTexts();
    const ExpansionCase cases[] = {
        {L"X_a", L"Hi there!"},
        {L"X_missing", L"Hi #X_nobody!"},
        {L"X_end", L"ends with #"},
        {L"X_blank", L"a # b"},
        {L"X_hashes", L"#there#"},
        {L"X_nested", L"[Hi there!]"},
        {L"X_twice", L"there and there"},
        {L"X_self", L"me #X_self"},
        {L"X_c1", L"12#X_c1"},
        {L"X_c2", L"21#X_c2"},
        {L"X_wide", L"\x00e9there"},
        {L"X_trim", L"padded"},
        {L"x_a", L""},
        {L"X_unknown", L""},
    };
    for (const ExpansionCase& c : cases)
        EXPECT_TRUE(GameStrings::Instance()->Get(c.name) == c.expected)
            << std::wstring(c.name) << " gave "
            << std::wstring(GameStrings::Instance()->Get(c.name).GetBuffer());
}

TEST(GameStringsTest, ExpansionHappensAtGetSoALaterTextIsPickedUp) {
    GameStrings* s = GameStrings::Instance();
    // The table lives as long as the process: a name of this run's own is not in it yet.
    static int run = 0;
    const std::wstring who = L"L_who" + std::to_wstring(run++);
    const std::wstring greet = L"Hello #" + who;
    s->Set(L"L_greet", greet.c_str());
    EXPECT_TRUE(s->Get(L"L_greet") == greet.c_str());
    s->Set(who.c_str(), L"world");
    EXPECT_TRUE(s->Get(L"L_greet") == L"Hello world");
    s->Set(who.c_str(), L"again");  // replaced, not added
    EXPECT_TRUE(s->Get(L"L_greet") == L"Hello again");
}

// Two limits are exercised: a reference chain of kMaxExpansionDepth + 4 levels stops before
// reaching "end" and leaves a #D_ reference literal. A doubling tree is capped in length.
TEST(GameStringsTest, DeepAndExplosiveReferencesStayBounded) {
    GameStrings* s = GameStrings::Instance();
    // A chain deeper than the bound: the far end stays as written.
    const i32 depth = GameStrings::kMaxExpansionDepth + 4;
    for (i32 k = 0; k < depth; ++k) {
        std::wstring name = L"D_" + std::to_wstring(k);
        std::wstring text = L"<#D_" + std::to_wstring(k + 1) + L">";
        s->Set(name.c_str(), text.c_str());
    }
    s->Set((L"D_" + std::to_wstring(depth)).c_str(), L"end");
    std::wstring chain(s->Get(L"D_0").GetBuffer());
    EXPECT_EQ(chain.find(L"end"), std::wstring::npos);
    EXPECT_NE(chain.find(L"#D_"), std::wstring::npos);

    // Each level doubles the text: without a bound this would be 2^20 copies.
    for (i32 k = 0; k < 20; ++k) {
        std::wstring name = L"E_" + std::to_wstring(k);
        std::wstring next = L"#E_" + std::to_wstring(k + 1);
        s->Set(name.c_str(), (next + next).c_str());
    }
    // Fully expanded, E_0 would be 2^20 copies of these 10 characters; the check only allows
    // 65536.
    s->Set(L"E_20", L"0123456789");
    EXPECT_LE(s->Get(L"E_0").GetLength(), 1 << 16);
}

}  // namespace
