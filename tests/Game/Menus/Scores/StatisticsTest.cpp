// The statistics page: its rows from the statistics record, the fade, the scrolling by touch,
// and which rows keep their vertices.
#include "ScoresTestSupport.h"

#include "Game/Menus/Statistics.h"
#include "Game/State/SaveState.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <string>

namespace {

// The page sits at x = -384, y = -220 and is 768 wide, under the fixture's root so the touch
// helpers reach it.
class StatisticsPage : public ScoresTest {
protected:
    // Tests pass 300 to get content taller than the view and 4000 to get it shorter.
    void Build(f32 height = 450) {
        m_page.Init(&m_vb, Vector3(-384, -220, 0), 768, height);
        m_root.AddChild(&m_page, kUIAll);
    }
    // Build leaves the page hidden; only Show makes it take input and fade in.
    void Show() {
        m_page.SetShown(true);
        m_page.SetFlags(kUIAll);
    }
    Statistics m_page;
};

// Sets each statistic, including zero and values with and without thousands, and checks that rows
// carry the text table's labels and values grouped by commas, for example 1234567 as 1,234,567 and
// 999 unchanged.
TEST_F(StatisticsPage, RowsShowEveryStatisticAsLabelAndGroupedValue) {
    StatData stat = *SaveState::Instance()->GetStatData();
    stat.bestScore = 1234567;
    stat.bestCash = 2500;
    stat.bestPerfectCount = 7;
    stat.bestPerfectChain = 3;
    stat.mostFlips = 12;
    stat.bestInverts = 1000;
    stat.bestQuick = 5;
    stat.bestGrind = 0;
    stat.bestSlide = 999;
    SaveState::Instance()->SetStatData(stat);
    Build();

    struct Row {
        const char* label;
        const char* value;
    } expected[] = {
        {"Best score", "1,234,567"}, {"Best cash", "2,500"}, {"Perfect landings", "7"},
        {"Perfect chain", "3"},      {"Most flips", "12"},   {"Inverts", "1,000"},
        {"Quick tricks", "5"},       {"Grinds", "0"},        {"Slides", "999"},
    };
    // label, value and a spacer for each statistic but the last
    ASSERT_EQ(m_page.GetRowCount(), 9 * 3 - 1);
    // Statistic i has its label at row 3i, its value at 3i + 1 and its spacer at 3i + 2; with 9
    // statistics that is 26 rows.
    for (int i = 0; i < 9; i++) {
        const StatisticsRow& label = m_page.GetRow(i * 3);
        const StatisticsRow& value = m_page.GetRow(i * 3 + 1);
        EXPECT_EQ(label.drawable, &label.text);
        EXPECT_EQ(Narrow(label.text.GetText()), expected[i].label);
        EXPECT_EQ(Narrow(value.text.GetText()), expected[i].value);
        if (i < 8) {
            const StatisticsRow& spacer = m_page.GetRow(i * 3 + 2);
            EXPECT_EQ(spacer.drawable, &spacer.sprite);
            EXPECT_GT(spacer.position.y, value.position.y);
        }
    }
    // The values were read when the page was built.
    stat.bestScore = 5;
    SaveState::Instance()->SetStatData(stat);
    Frames(m_root, 3);
    EXPECT_EQ(Narrow(m_page.GetRow(1).text.GetText()), "1,234,567");
}

// Eight frames shown give 0.5, a rate of 5 a second; 16 more would pass 1 and hold at 1; four
// hidden frames, 0.05 s, bring it to 0.75.
TEST_F(StatisticsPage, FadesInWhileShownAndOutWhenHidden) {
    Build();
    Frames(m_root, 8);  // 0.1 s hidden: stays 0
    EXPECT_EQ(m_page.GetFade(), 0);
    Show();
    Frames(m_root, 8);
    EXPECT_NEAR(m_page.GetFade(), 0.5f, 1e-4f);
    Frames(m_root, 16);
    EXPECT_EQ(m_page.GetFade(), 1);
    m_page.SetShown(false);
    Frames(m_root, 4);
    EXPECT_NEAR(m_page.GetFade(), 0.75f, 1e-4f);
}

TEST_F(StatisticsPage, AFingerScrollsTheListOnlyWhileShownAndInsideTheView) {
    Build(300);
    ASSERT_GT(m_page.GetContentHeight(), m_page.GetHeight());
    Frames(m_root, 1);
    // Not shown: touches pass through.
    Press(0, -100);
    MoveTo(0, -150);
    Frames(m_root, 1);
    EXPECT_EQ(m_page.GetScroll().GetShown(), 0);
    Release();

    Show();
    // The view starts at the page's origin y = -220; the view edges count as outside.
    Press(0, -300);  // above the view (it starts at y = -220): no drag
    MoveTo(0, -350);
    Frames(m_root, 1);
    EXPECT_FALSE(m_page.GetScroll().IsDragging());
    EXPECT_EQ(m_page.GetScroll().GetShown(), 0);
    Release();

    Press(0, -100);
    // The drag begins on the press itself, before any frame runs.
    EXPECT_TRUE(m_page.GetScroll().IsDragging());
    MoveTo(0, -140);
    Frames(m_root, 1);
    // The finger moved from -100 to -140, so the list follows by -40.
    EXPECT_NEAR(m_page.GetScroll().GetShown(), -40, 1e-3f);
    Release();
    EXPECT_FALSE(m_page.GetScroll().IsDragging());
    Frames(m_root, 400);
    // Flung on by 24 x 40 but held inside the content's range.
    f32 range = m_page.GetContentHeight() - m_page.GetHeight();
    // 40 from the drag plus 960 from the fling is 1000, held to the content's range, within 1
    // unit.
    EXPECT_NEAR(m_page.GetScroll().GetShown(), -std::min(range, 40.0f + 960.0f), 1.0f);
}

// With a 4000-high view the content fits, so a press is not consumed and a drag leaves the scroll
// at 0.
TEST_F(StatisticsPage, ContentShorterThanTheViewNeverScrollsNorTakesInput) {
    Build(4000);
    Show();
    ASSERT_LT(m_page.GetContentHeight(), m_page.GetHeight());
    UIInputEvent press{kInputPressed, 0, 384, 600};
    EXPECT_FALSE(m_page.OnInput(&press));
    Press(0, 100);
    MoveTo(0, 40);
    Frames(m_root, 20);
    EXPECT_EQ(m_page.GetScroll().GetShown(), 0);
    Release();
}

TEST_F(StatisticsPage, RowsOutsideTheWindowGiveTheirVerticesBack) {
    Build(300);
    Show();
    Frames(m_root, 1);
    // True when the drawable the row uses has a vertex buffer, whether that is its sprite or its
    // text.
    auto attached = [&](int i) {
        const StatisticsRow& r = m_page.GetRow(i);
        return r.drawable == &r.sprite ? r.sprite.GetVertexBuffer() != nullptr
                                       : r.text.GetVertexBuffer() != nullptr;
    };
    int last = m_page.GetRowCount() - 1;
    EXPECT_TRUE(m_page.GetRow(0).visible);
    EXPECT_TRUE(attached(0));
    EXPECT_FALSE(m_page.GetRow(last).visible);
    EXPECT_FALSE(attached(last));
    // Scroll to the end: the first rows leave, the last ones come in.
    Press(0, 0);
    // A drag of 1000 is longer than the range; 400 frames, 5 s, leave the list settled at its end.
    MoveTo(0, -1000);
    Frames(m_root, 1);
    Release();
    Frames(m_root, 400);
    EXPECT_FALSE(m_page.GetRow(0).visible);
    EXPECT_FALSE(attached(0));
    EXPECT_TRUE(m_page.GetRow(last).visible);
    EXPECT_TRUE(attached(last));
    // A visible row sits at origin + its position + the scroll offset.
    const StatisticsRow& r = m_page.GetRow(last);
    Vector3 at = r.sprite.GetPosition();
    if (r.drawable == &r.text)
        r.text.GetPosition(at);
    // -220 is the origin y that Build gives the page.
    EXPECT_NEAR(at.y, -220 + r.position.y + m_page.GetScroll().GetShown(), 1e-3f);
}

}  // namespace
