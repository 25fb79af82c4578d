// Friends' rows with names an outside account made hostile, on the game's real pack: every text
// of a row stays on it, the names leave the vertex stream to every row and button after them,
// and ranks up to 999 keep the names' size.
#include "ScoresDraw.h"

#include <string>

namespace {

std::string Repeat(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

// social.json of the player and the friends, each {"first_name": name}.
std::string Social(const std::vector<std::string>& names) {
    std::string s = R"({"login": "success", "user": {"id": "42", "first_name": "Ana", "last_name": "Lund"},
        "friends": [)";
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? ", " : "") + std::string(R"({"id": ")") + std::to_string(1001 + i) +
             R"(", "first_name": ")" + names[i] + "\"}";
    return s + "]}";
}

// The narrowest page the game lays out (a tall window's) and the widest (a wide window's).
const f32 kPageWidths[] = {kGameAreaMinWidth, kGameAreaMaxWidth};

// Stacked marks, a long name and right-to-left overrides: every glyph each row draws lies on
// the row's tile (its name) or in its slot (its rank and score), and nothing of a name shows
// above the page.
TEST_F(ScoresDraw, EveryTextOfAFriendsRowStaysOnItsRow) {
    FacebookLib::Instance()->ResetForTests(nullptr);
    WriteData("social.json", Social({"Zalgo Z" + Repeat("\u0301", 200), "Bo", Repeat("a", 1500),
                                     Repeat("\u202E"
                                            "Cy Dahl",
                                            50)}));
    for (f32 width : kPageWidths) {
        SCOPED_TRACE(width);
        const f32 pageTop = -220;
        WithFriendsPage(Vector3(-width / 2, pageTop, 0), width, 450, [&](FriendList& page) {
            Draw();
            i32 rows = 0;
            for (i32 i = 0; i < page.GetOrderCount(); i++) {
                const FriendRecord& r = page.GetOrdered(i);
                if (!r.visible || !r.row)
                    continue;
                ++rows;
                const Vector3 tile = r.row->background.GetPosition();
                const f32 tileTop = tile.y, tileBottom = tile.y + r.row->background.GetSize()[1];
                const f32 slotTop = tileTop - (r.slotHeight - (tileBottom - tileTop)) / 2;
                const TextBox* texts[] = {&r.row->nameText, &r.row->rankText, &r.row->scoreText};
                for (const TextBox* text : texts) {
                    Vector3 lo, hi;
                    if (!text->GetDrawnExtent(lo, hi))
                        continue;
                    const bool name = text == &r.row->nameText;
                    EXPECT_GE(lo.y, name ? tileTop : slotTop) << "row " << i << (name ? " name" : "");
                    EXPECT_LE(hi.y, name ? tileBottom : slotTop + r.slotHeight) << "row " << i;
                    EXPECT_GE(lo.x, tile.x) << "row " << i;
                    EXPECT_LE(hi.x, tile.x + width) << "row " << i;
                }
            }
            EXPECT_GE(rows, 4);
            const FriendRecord& zalgo = page.GetOrdered(1);
            ASSERT_TRUE(zalgo.row);
            Vector3 at;
            zalgo.row->nameText.GetPosition(at);
            EXPECT_LT(BrightestIn(at.x, at.x + 200, pageTop - 200, pageTop - 4), 200)
                << "the marks are drawn above the page";
        });
    }
    FacebookLib::Instance()->ResetForTests(nullptr);
}

// 200 friends each named 1,500 times "a", scrolled to the end: every row keeps its rank, name
// and score whole, and the invite button is drawn as with short names.
TEST_F(ScoresDraw, LongNamesLeaveEveryRowAndTheInviteButtonWhole) {
    Rgb invite[2];
    for (int hostile = 0; hostile < 2; ++hostile) {
        FacebookLib::Instance()->ResetForTests(nullptr);
        std::vector<std::string> names;
        for (int i = 0; i < 200; ++i)
            names.push_back(hostile ? Repeat("a", 1500) : "F" + std::to_string(i));
        WriteData("social.json", Social(names));
        WithFriendsPage(Vector3(-384, -400, 0), 768, 800, [&](FriendList& page) {
            for (int drag = 0; drag < 80; ++drag) {
                DragAndHold(Vector3(0, 300, 0), Vector3(0, -300, 0));
                Lift();
                Frame();
            }
            Run(2.0f);
            const FriendRecord& last = page.GetOrdered(page.GetOrderCount() - 1);
            ASSERT_TRUE(last.visible && last.row) << "not scrolled to the end";
            Draw();
            for (i32 i = 0; i < page.GetOrderCount(); i++) {
                const FriendRecord& r = page.GetOrdered(i);
                if (!r.visible || !r.row)
                    continue;
                const FriendRow& row = *r.row;
                const i32 rankLength = row.rankText.GetText().GetLength();
                EXPECT_EQ(row.rankText.GetGlyphQuadCount(), rankLength) << "rank of row " << i + 1;
                EXPECT_GE(row.nameText.GetGlyphQuadCount(), hostile ? 8 : 3) << "name of row " << i + 1;
                i32 letters = 0;
                for (wchar_t c : std::wstring(row.scoreText.GetText().GetBuffer()))
                    letters += c != L' ';
                EXPECT_EQ(row.scoreText.GetGlyphQuadCount(), letters) << "score of row " << i + 1;
            }
            invite[hostile] = MeanAround(page.GetInviteButton().GetPosition(), 3);
        });
    }
    EXPECT_NEAR(invite[1].r, invite[0].r, 8) << "the invite button is not drawn";
    EXPECT_NEAR(invite[1].g, invite[0].g, 8);
    EXPECT_NEAR(invite[1].b, invite[0].b, 8);
    FacebookLib::Instance()->ResetForTests(nullptr);
}

// Ranks from 1 to 999 are set at the names' size at every page width the game lays out: the rank
// column holds the widest of them without shrinking it.
TEST_F(ScoresDraw, RanksUpTo999KeepTheNamesSize) {
    FacebookLib::Instance()->ResetForTests(nullptr);
    WriteData("social.json", Social({"Bo", "Cy"}));
    for (f32 width : {kGameAreaMinWidth, 768.0f, kGameAreaMaxWidth}) {
        SCOPED_TRACE(width);
        WithFriendsPage(Vector3(-width / 2, -220, 0), width, 450, [&](FriendList& page) {
            const FriendRecord& first = page.GetOrdered(0);
            ASSERT_TRUE(first.row);
            TextBox rank = first.row->rankText;
            EXPECT_EQ(rank.GetFont(), first.row->nameText.GetFont());
            for (const wchar_t* text : {L"1.", L"9.", L"10.", L"16.", L"99.", L"100.", L"888.", L"999."}) {
                EXPECT_LE(rank.MeasureText(text), rank.GetWidth()) << "does not fit at full size";
            }
            EXPECT_FLOAT_EQ(first.row->rankText.GetScale(), 1.0f);
            // The column ends left of the picture and starts inside the page.
            Vector3 at;
            first.row->rankText.GetPosition(at);
            EXPECT_GE(at.x + static_cast<f32>(rank.GetX()), -width / 2);
        });
    }
    FacebookLib::Instance()->ResetForTests(nullptr);
}

}  // namespace
