// Statistics: the high-score screen's list of the player's best results.
#include "Game/Menus/Statistics.h"

#include "Game/Menus/MenuArt.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Tessam/Graphics/Text/TextFormat.h"
#include "Tessam/ValueFunctions.h"

namespace {
constexpr f32 kFadeSeconds = 0.2f;
constexpr f32 kFirstRowY = 48.0f;
constexpr f32 kLabelGap = 8.0f;     // between a label and its value
constexpr f32 kSpacerTop = 16.0f;   // from a value to the spacer below it
constexpr f32 kSpacerStep = 38.0f;  // what a spacer adds to the list
constexpr f32 kContentMargin = 64.0f;
constexpr f32 kScrollBarWidth = 12.0f;
constexpr f32 kMaskWidthExtra = 16.0f;
constexpr i32 kShaderTextured = 1;

// The statistic of label i, in the order of kLabelKeys.
i32 StatValue(const StatData& s, i32 i) {
    // The order here must match kLabelKeys, and i must lie in 0 to kStatCount - 1, because the
    // array is indexed without a check.
    const i32 values[Statistics::kStatCount] = {s.bestScore,        s.bestCash,  s.bestPerfectCount,
                                                s.bestPerfectChain, s.mostFlips, s.bestInverts,
                                                s.bestQuick,        s.bestGrind, s.bestSlide};
    return values[i];
}

// Each byte of key becomes one wide character, so only plain ASCII keys such as those in
// kLabelKeys come through unchanged.
CString<wchar_t> WideKey(const char* key) {
    CString<wchar_t> w;
    for (const char* c = key; *c; ++c)
        w.AppendChar(static_cast<wchar_t>(*c));
    return w;
}
}  // namespace

const char* const Statistics::kLabelKeys[kStatCount] = {
    "StatBestScore",   "StatBestCash",  "StatBestPerfectCount", "StatBestPerfectChain", "StatMostFlips",
    "StatBestInverts", "StatBestQuick", "StatBestGrind",        "StatBestSlide",
};

Statistics::Statistics()
    : m_vertexBuffer(nullptr), m_fade(0), m_shown(false), m_width(0), m_height(0), m_contentHeight(0) {}

Statistics::~Statistics() {}

// The text box spans 512 units centred on x and hangs down from y. Its measured width and height
// are stored on the row: Init uses the height to step y, and PlaceRows uses it to decide
// visibility.
StatisticsRow& Statistics::AddTextRow(const wchar_t* text, const char* font, f32 x, f32 y) {
    StatisticsRow& row = m_rows.AddDefault();
    SetupText(row.text, m_vertexBuffer, font, TEXTALIGN_CENTER | TEXTALIGN_TOP, -256, 0, 512, 80);
    row.text.SetText(text);
    row.text.SetPosition(Vector3(x, y, 0));
    row.drawable = &row.text;
    row.position = Vector3(x, y, 0);
    row.width = static_cast<f32>(row.text.GetTextWidth());
    row.height = static_cast<f32>(row.text.GetTextHeight());
    return row;
}

void Statistics::Init(VertexBuffer* vb, const Vector3& topLeft, f32 width, f32 height) {
    // m_width is set to width before Place runs, so Place's centring shift is zero the first time.
    m_vertexBuffer = vb;
    m_width = width;
    m_fade = 0;
    m_shown = false;
    m_scroll.Reset();
    SetFlags(kUITick | kUIUpdate | kUIDraw);

    m_scrollBar.Setup(vb);

    // The values are read once, here: the page shows the records as they were when built.
    StatData stat = *SaveState::Instance()->GetStatData();
    SpriteAnimation spacer = GetSpriteRect("spacer");
    m_rows.Clear();
    f32 x = width / 2;
    f32 y = kFirstRowY;
    // Each statistic adds a label row and a value row, and every statistic except the last also
    // adds a spacer row. The nine statistics therefore give 26 rows.
    for (i32 i = 0; i < kStatCount; i++) {
        CString<wchar_t> key = WideKey(kLabelKeys[i]);
        StatisticsRow& label =
            AddTextRow(GameStrings::Instance()->Get(key.GetBuffer()).GetBuffer(), "white_text_38", x, y);
        y += label.height + kLabelGap;
        CString<wchar_t> value;
        FormatGroupedNumber(StatValue(stat, i), value, L",");
        StatisticsRow& number = AddTextRow(value.GetBuffer(), "white_text_74", x, y);
        y += number.height;
        // The spacer's own height never moves y. Instead, y grows by kSpacerStep, so the next
        // label starts 38 units below the value above it.
        if (i + 1 < kStatCount) {
            StatisticsRow& row = m_rows.AddDefault();
            row.sprite.SetVertexBuffer(vb);
            row.sprite.SetAnimation(spacer);
            row.sprite.SetShader(kShaderTextured);
            row.sprite.SetColor(0xFFFFFFFF);
            row.width = static_cast<f32>(spacer.width);
            row.height = static_cast<f32>(spacer.height);
            // The sprite is anchored at its left edge, so it moves back half its width to sit
            // centred on x.
            row.position = Vector3(x - row.width / 2, y + kSpacerTop, 0);
            row.sprite.SetPosition(row.position);
            row.drawable = &row.sprite;
            y += kSpacerStep;
        }
    }
    // The margin leaves room below the last value. The scroll range is this height minus the
    // window height, or 0 when the list fits.
    m_contentHeight = y + kContentMargin;
    Place(topLeft, width, height);
}

void Statistics::Place(const Vector3& topLeft, f32 width, f32 height) {
    // The rows are centred on the page.
    const f32 shift = (width - m_width) / 2;
    for (i32 i = 0; i < m_rows.GetCount(); i++)
        m_rows[i].position.x += shift;
    m_origin = topLeft;
    m_width = width;
    m_height = height;
    m_frame.Init(m_vertexBuffer, topLeft, width, height, kMaskWidthExtra);
    m_scrollBar.SetRect(topLeft.x + width - kScrollBarWidth, topLeft.y, kScrollBarWidth, height);
    PlaceRows();
}

void Statistics::Tick(f32 step) {
    // At 60 ticks per second, each tick changes the fade by about 0.083, so a full fade takes
    // about 12 ticks.
    m_fade += (m_shown ? step : -step) / kFadeSeconds;
    m_fade = m_fade < 0 ? 0 : (m_fade > 1 ? 1 : m_fade);
    f32 range = m_contentHeight - m_height;
    m_scroll.Tick(step, range > 0 ? range : 0, m_height);
    m_scrollBar.SetRange(m_origin.y, m_origin.y + m_contentHeight);
    // The shown offset is 0 at the top and negative when scrolled down, so the bar's position
    // moves down as the list scrolls down.
    m_scrollBar.SetPosition(m_origin.y - m_scroll.GetShown());
    m_scrollBar.Update(step);
}

void Statistics::PlaceRows() {
    f32 top = m_origin.y;
    f32 bottom = m_origin.y + m_height;
    for (i32 i = 0; i < m_rows.GetCount(); i++) {
        StatisticsRow& row = m_rows[i];
        Vector3 at(m_origin.x + row.position.x, m_origin.y + row.position.y + m_scroll.GetShown(),
                   m_origin.z + row.position.z);
        // A row is visible if any part of it overlaps the window. For example, a 40-unit row
        // starting 30 units above the top still shows.
        row.visible = !(at.y + row.height < top || at.y > bottom);
        // Rows wholly outside the window give their vertices back.
        VertexBuffer* vb = row.visible ? m_vertexBuffer : nullptr;
        if (row.drawable == &row.sprite) {
            row.sprite.SetVertexBuffer(vb);
            row.sprite.SetPosition(at);
        } else {
            // The vertex buffer is set only on a change, which avoids re-uploading unchanged text
            // every frame.
            if (row.text.GetVertexBuffer() != vb)
                row.text.SetVertexBuffer(vb);
            row.text.SetPosition(at);
        }
    }
}

void Statistics::Update() {
    PlaceRows();
}

void Statistics::Draw(Renderer* renderer) {
    m_frame.DrawBack(renderer, m_fade);
    m_frame.DrawMasks(renderer);
    for (i32 i = 0; i < m_rows.GetCount(); i++) {
        StatisticsRow& row = m_rows[i];
        // Hidden rows have no vertex buffer, so drawing them is skipped.
        if (!row.visible)
            continue;
        row.sprite.SetAlpha(m_fade);
        row.text.SetAlpha(m_fade);
        row.drawable->Draw(renderer);
    }
    // Clipping ends before the scroll bar and shadows are drawn, so the depth masks cannot hide
    // them.
    StatsFrame::EndClip(renderer);
    m_scrollBar.SetAlpha(m_fade);
    m_scrollBar.Draw(renderer);
    m_frame.DrawShadows(renderer, m_fade);
}

bool Statistics::OnInput(const UIInputEvent* event) {
    if (!m_shown)
        return false;
    // A list that fits its window never scrolls and takes no input.
    if (m_contentHeight <= m_height)
        return false;
    // The result is true while a drag that started inside the window is still in progress.
    return m_scroll.OnEvent(event, m_origin.y, m_origin.y + m_height);
}
