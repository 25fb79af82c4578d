// Statistics: the first page of the high-score screen. A vertically scrolling list of the
// player's best results (label and grouped value per statistic, spacers between), read from
// the statistics record when the page is built. It scrolls with the finger, flings, pulls
// back beyond its ends, is clipped to its frame by invisible depth-writing quads, and fades
// in and out as the high-score screen shows or hides it.
#pragma once

#include "Game/Menus/StatsFrame.h"
#include "Game/Menus/StatsScroll.h"
#include "Game/UI/ScrollBar.h"
#include "Game/UI/UIElement.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;
class Renderer;

struct StatisticsRow {
    Renderable* drawable = nullptr;  // the text box or the sprite below
    Sprite sprite;                   // spacer rows
    TextBox text;                    // label and value rows
    Vector<float, 3> position;       // relative to the list's origin
    f32 width = 0, height = 0;
    bool visible = false;
};

class Statistics : public UIElement {
public:
    // The statistics in the order shown: text-table key of the label.
    static constexpr i32 kStatCount = 9;
    static const char* const kLabelKeys[kStatCount];

    Statistics();
    ~Statistics() override;

    void Init(VertexBuffer* vb, const Vector<float, 3>& topLeft, f32 width, f32 height);
    // The page moved to another place and width (a resized window); its rows and scroll stay.
    void Place(const Vector<float, 3>& topLeft, f32 width, f32 height);

    void Draw(Renderer* renderer) override;
    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;

    // Written by the high-score screen: the page fades in while set, out while clear.
    void SetShown(bool shown) { m_shown = shown; }
    bool IsShown() const { return m_shown; }

    // Read by the high-score screen and the tests.
    f32 GetFade() const { return m_fade; }
    f32 GetContentHeight() const { return m_contentHeight; }
    f32 GetHeight() const { return m_height; }
    const Vector<float, 3>& GetOrigin() const { return m_origin; }
    const StatsScroll& GetScroll() const { return m_scroll; }
    i32 GetRowCount() const { return m_rows.GetCount(); }
    const StatisticsRow& GetRow(i32 i) const { return m_rows[i]; }
    const StatsFrame& GetFrame() const { return m_frame; }

private:
    StatisticsRow& AddTextRow(const wchar_t* text, const char* font, f32 x, f32 y);
    void PlaceRows();

    VertexBuffer* m_vertexBuffer;
    ArrayFixed<StatisticsRow> m_rows;
    ScrollBar m_scrollBar;
    StatsFrame m_frame;  // frame, clipping masks and shadow edges
    f32 m_fade;
    bool m_shown;
    Vector<float, 3> m_origin;
    f32 m_width, m_height;
    StatsScroll m_scroll;
    f32 m_contentHeight;
};
