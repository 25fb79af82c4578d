// Friends' names in every script on the friends page, drawn whole and read back by pixel. The
// same test runs in the English texts (game_menus_scores_draw_test) and in the Japanese ones
// (game_menus_scores_names_ja_test), whose fonts hold kana and kanji but not every one.
#include "ScoresDraw.h"

#include <utility>
#include <vector>

namespace {

// Names in any script are drawn whole, whatever the fonts of the texts hold: every character but
// the spaces gets a glyph quad and the name shows white on its tile; a character no installed
// font has is drawn as the replacement glyph, not dropped.
TEST_F(ScoresDraw, FriendsNamesInEveryScriptAreDrawnWhole) {
    FacebookLib::Instance()->ResetForTests(nullptr);
    WriteData("social.json",
              R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
        "friends": [{"id": "1001", "first_name": "Åsa", "last_name": "Öberg-Núñez"},
                    {"id": "1002", "first_name": "Νίκος", "last_name": "Παπαδάκης"},
                    {"id": "1003", "first_name": "Иван", "last_name": "Петров"},
                    {"id": "1004", "first_name": "花子", "last_name": "山田"},
                    {"id": "1005", "first_name": "민준", "last_name": "김"},
                    {"id": "1006", "first_name": "伟", "last_name": "王󰀁"}]})");
    // The glyph quads of each name: one a glyph of the fonts' own, two (outline and fill) a glyph
    // drawn from the installed faces.
    const std::vector<std::pair<CString<wchar_t>, i32>> names = {
        {L"Åsa Öberg-Núñez", 14}, {L"Νίκος Παπαδάκης", 28}, {L"Иван Петров", 20},
        {L"花子 山田", 8},        {L"민준 김", 6},          {L"伟 王\U000F0001", 6},
    };
    WithFriendsPage(Vector3(-384, -500, 0), 768, 1000, [&](FriendList& page) {
        Draw();
        for (const auto& [text, quads] : names) {
            const FriendRecord* named = nullptr;
            for (i32 i = 0; i < page.GetOrderCount(); i++)
                if (page.GetOrdered(i).name == text)
                    named = &page.GetOrdered(i);
            CString<char> narrow;
            ToNarrowString(text, narrow);
            SCOPED_TRACE(narrow.GetBuffer());
            ASSERT_TRUE(named && named->row) << "the friend has no row";
            const TextBox& name = named->row->nameText;
            ASSERT_EQ(name.GetGlyphQuadCount(), quads) << "characters of the name are not drawn";
            for (i32 k = 0; k < name.GetGlyphQuadCount(); k++)
                EXPECT_NE(name.GetGlyphQuadTexture(k), nullptr);
            Vector3 at;
            name.GetPosition(at);
            const f32 nameTop = at.y + static_cast<f32>(name.GetY());
            EXPECT_GT(BrightestIn(at.x + 4, at.x + 60, nameTop + 8, nameTop + 36), 600)
                << "the name is not drawn";
        }
    });
    FacebookLib::Instance()->ResetForTests(nullptr);
}

}  // namespace
