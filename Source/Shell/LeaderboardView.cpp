// The desktop's leaderboard view (implementation).
#include "Shell/LeaderboardView.h"

#include "Services/AppLayer.h"
#include "Services/FacebookLib.h"
#include "Game/State/Globals.h"
#include "Services/QelGameCenter.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/Graphics/VertexData.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/ValueFunctions.h"

#include <algorithm>
#include <cmath>

namespace {
// Looked up by name in the resource loader each time Draw lays the view out again.
constexpr const char* kFontName = "white_text_38";
// The stream buffer's size in vertices: the backdrop, panel and each band take four, and the text
// boxes draw through the same buffer.
constexpr i32 kVertexCount = 4096;
constexpr i32 kRendererIndices = 0x2000;
constexpr i32 kFlatPreset = 10;  // vertex colour, blended
constexpr i32 kTextPreset = 19;  // the glyphs' texture tinted by the text colour, blended
// Sizes in the game's world units (pixels where a unit is a pixel): the view scales with the
// window as every screen of the game does.
constexpr f32 kPanelMaxWidth = 600;
constexpr f32 kEdge = 0.05f;  // of the screen's width, left free at either side
constexpr f32 kPadding = 16;
constexpr f32 kTitleHeight = 72;
constexpr f32 kRowHeight = 52;
constexpr f32 kHintHeight = 60;
constexpr f32 kRankWidth = 64;
constexpr f32 kScoreWidth = 150;
constexpr f32 kGap = 12;
constexpr u32 kBackdropRgb = 0x000000;
// The backdrop covers the whole screen at this alpha, dimming the game around the panel.
constexpr f32 kBackdropAlpha = 0.6f;
constexpr u32 kPanelRgb = 0x2A1846;
// The panel and its rows hide the game under them entirely: nothing shows through the list.
constexpr f32 kPanelAlpha = 1.0f;
constexpr u32 kRowRgb = 0x3D2766;
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kScoreColour = 0xFFFFD146;
constexpr u32 kHintColour = 0xFFB8B0C8;

// Converts the narrow literals and player names to the wide strings the text boxes take.
CString<wchar_t> Wide(const char* text) {
    CString<wchar_t> out;
    NSStringToWide(text, out);
    return out;
}
}  // namespace

LeaderboardView::LeaderboardView() = default;

LeaderboardView::~LeaderboardView() {
    ReleaseGraphics();
}

// The registration passes this view as the context of Show, so Uninstall has to clear it while the
// view still exists.
void LeaderboardView::Install() {
    QelGameCenter::Instance()->SetLeaderboardView(&LeaderboardView::Show, this);
}

void LeaderboardView::Uninstall() {
    QelGameCenter::Instance()->SetLeaderboardView(nullptr, nullptr);
}

// Gets the top kMaxRows scores, swaps the local player's alias for their social name when there is
// one, then opens the view.
void LeaderboardView::Show(void* context) {
    std::vector<plat::LeaderboardEntry> entries = QelGameCenter::Instance()->TopScores(kMaxRows);
    NameThePlayer(entries, GameCenter::sharedInstance()->Client()->PlayerAlias(), SocialPlayerName());
    static_cast<LeaderboardView*>(context)->Open(entries);
}

// Empty when nobody is logged in or the user's id equals a default-constructed user's. Otherwise
// it joins the names: "Ana" and "Lee" give "Ana Lee", an empty first name with "Lee" gives "Lee".
std::string LeaderboardView::SocialPlayerName() {
    FacebookLib* social = FacebookLib::Instance();
    const FacebookUser* user = social->IsLoggedIn() ? social->RefUser() : nullptr;
    if (!user || user->GetId() == FacebookUser().GetId())
        return std::string();
    std::string name = WideToNSString(CString<wchar_t>(user->GetFirstName()));
    const std::string last = WideToNSString(CString<wchar_t>(user->GetLastName()));
    if (!last.empty())
        name += name.empty() ? last : " " + last;
    return name;
}

void LeaderboardView::NameThePlayer(std::vector<plat::LeaderboardEntry>& entries, const std::string& alias,
                                    const std::string& name) {
    // An empty name leaves every entry as it is, so the alias still shows.
    if (name.empty())
        return;
    for (plat::LeaderboardEntry& e : entries)
        if (e.player == alias)
            e.player = name;
}

void LeaderboardView::Open(const std::vector<plat::LeaderboardEntry>& entries) {
    // Copies at most kMaxRows entries, whatever the caller passes.
    m_entries.assign(entries.begin(), entries.begin() + std::min<size_t>(entries.size(), kMaxRows));
    m_open = true;
    // Touches held from before the view opened are forgotten, so their Up can neither close it nor
    // be swallowed.
    m_touches.RemoveAll();
    m_texts.clear();  // laid out again at the next draw
}

void LeaderboardView::Close() {
    m_open = false;
    m_texts.clear();
}

// Returns whether the view takes the touch. A touch that went down while the view was open is
// taken through its Move and Up even after another finger's Up closes the view. Only Up closes it:
// Cancel just drops the touch.
bool LeaderboardView::Touch(TouchPhase phase, i64 id) {
    const i32 held = m_touches.Find(id);
    switch (phase) {
        case TouchPhase::Down:
            if (!m_open)
                return false;
            if (held < 0)
                m_touches.Add(id);
            return true;
        case TouchPhase::Move:
            return held >= 0;
        case TouchPhase::Up:
        case TouchPhase::Cancel:
            if (held < 0)
                return false;
            m_touches.RemoveAt(held);
            if (phase == TouchPhase::Up && m_open)
                Close();
            return true;
    }
    return false;
}

// Each box is owned through a unique_ptr, so the returned reference stays valid as more are added,
// until m_texts is cleared. The bounds are cut to whole units.
TextBox& LeaderboardView::AddText(Font* font, u32 alignment, const Rect& box, const CString<wchar_t>& text,
                                  u32 colour) {
    m_texts.push_back(std::make_unique<TextBox>());
    TextBox& t = *m_texts.back();
    t.SetVertexBuffer(m_vb);
    t.SetFont(font);
    t.SetAlignment(alignment);
    t.SetBounds(static_cast<i32>(box.x), static_cast<i32>(box.y), static_cast<i32>(box.w),
                static_cast<i32>(box.h));
    t.SetShader(kTextPreset);
    t.SetTextColor(colour);
    t.SetText(text.GetBuffer());
    return t;
}

LeaderboardView::Rect LeaderboardView::InPixels(const Rect& r) const {
    return Rect{r.x * m_scale, r.y * m_scale, r.w * m_scale, r.h * m_scale};
}

LeaderboardView::Rect LeaderboardView::GetTextRect(i32 i) const {
    return InPixels(TextRectInUnits(i));
}

// Adds the box's offset to its position; i must index a box that exists.
LeaderboardView::Rect LeaderboardView::TextRectInUnits(i32 i) const {
    const TextBox& t = *m_texts[static_cast<size_t>(i)];
    Vector3 at;
    t.GetPosition(at);
    Rect r;
    r.x = at.x + static_cast<f32>(t.GetX());
    r.y = at.y + static_cast<f32>(t.GetY());
    r.w = static_cast<f32>(t.GetWidth());
    r.h = static_cast<f32>(t.GetHeight());
    return r;
}

// The boxes are added in a fixed order that Draw relies on: the title (index 0), then rank, name
// and score for each row, then the hint last.
void LeaderboardView::Layout(i32 width, i32 height, Font* font) {
    m_texts.clear();
    m_windowWidth = width;
    m_windowHeight = height;
    // Laid out in units over the window, which the drawing scales to its pixels.
    m_scale = GameAreaPixelsPerUnit(static_cast<f32>(width), static_cast<f32>(height));
    m_screen = Rect{0, 0, static_cast<f32>(width) / m_scale, static_cast<f32>(height) / m_scale};
    const f32 W = m_screen.w, H = m_screen.h;
    // At least one row's height, so an empty board still has room for "No scores yet".
    const i32 rows = std::max<i32>(1, GetRowCount());
    // Whole pixels, so the text boxes (whole pixels too) start where the panel does.
    m_panel.w = std::floor(std::min(kPanelMaxWidth, W * (1 - 2 * kEdge)));
    // With scale 1 on a 1024 x 768 screen and five rows: width min(600, 921.6) = 600, height 72 +
    // 260 + 60 = 392, x = 212, y = 188.
    m_panel.h = std::floor(std::min(kTitleHeight + rows * kRowHeight + kHintHeight, H * (1 - 2 * kEdge)));
    m_panel.x = std::floor((W - m_panel.w) / 2);
    m_panel.y = std::floor((H - m_panel.h) / 2);

    const f32 left = m_panel.x + kPadding, right = m_panel.x + m_panel.w - kPadding;
    const u32 centre = TEXTALIGN_CENTER | TEXTALIGN_MIDDLE;
    AddText(font, centre, Rect{left, m_panel.y, right - left, kTitleHeight}, Wide("Leaderboard"), kWhite);
    f32 y = m_panel.y + kTitleHeight;
    // Rows that do not fit a very short window are left out.
    const i32 fit = static_cast<i32>((m_panel.h - kTitleHeight - kHintHeight) / kRowHeight);
    if (m_entries.empty()) {
        AddText(font, centre, Rect{left, y, right - left, kRowHeight}, Wide("No scores yet"), kHintColour);
    }
    for (i32 i = 0; i < GetRowCount() && i < fit; i++, y += kRowHeight) {
        const plat::LeaderboardEntry& e = m_entries[static_cast<size_t>(i)];
        CString<wchar_t> rank, score;
        rank.Format(L"%d.", i + 1);
        // Scores above the largest i32 show as that value.
        FormatGroupedNumber(static_cast<i32>(std::min<long long>(e.score, 0x7FFFFFFF)), score, L",");
        // The score column sits against the right padding; the name gets what is left between the
        // rank column and it, less a gap on each side.
        const f32 nameLeft = left + kRankWidth + kGap, scoreLeft = right - kScoreWidth;
        AddText(font, TEXTALIGN_RIGHT | TEXTALIGN_MIDDLE, Rect{left, y, kRankWidth, kRowHeight}, rank,
                kWhite);
        TextBox& name = AddText(font, TEXTALIGN_LEFT | TEXTALIGN_MIDDLE,
                                Rect{nameLeft, y, scoreLeft - kGap - nameLeft, kRowHeight},
                                Wide(e.player.c_str()), kWhite);
        name.SetEllipsis(true);
        TextBox& points = AddText(font, TEXTALIGN_RIGHT | TEXTALIGN_MIDDLE,
                                  Rect{scoreLeft, y, kScoreWidth, kRowHeight}, score, kScoreColour);
        points.SetEllipsis(true);
    }
    AddText(font, centre, Rect{left, m_panel.y + m_panel.h - kHintHeight, right - left, kHintHeight},
            Wide("Tap to close"), kHintColour);
}

// The corners go top left, top right, bottom left, bottom right, the order a two-triangle strip
// needs. When the buffer has no room for four more vertices, the quad is skipped.
void LeaderboardView::DrawQuad(Renderer* renderer, const Rect& r, u32 rgb, f32 alpha) {
    VertexBufferMap map = m_vb->Allocate(4);
    if (map.IsEmpty())
        return;
    VertexLock lock = map.Lock();
    const u32 a = AlphaByte(alpha);
    PutVertex(lock.data, Vector3(r.x, r.y, 0), rgb, a, 0, 0);
    PutVertex(lock.data + lock.stride, Vector3(r.x + r.w, r.y, 0), rgb, a, 1, 0);
    PutVertex(lock.data + 2 * lock.stride, Vector3(r.x, r.y + r.h, 0), rgb, a, 0, 1);
    PutVertex(lock.data + 3 * lock.stride, Vector3(r.x + r.w, r.y + r.h, 0), rgb, a, 1, 1);
    renderer->SetVertexBuffer(m_vb);
    renderer->SetTexture(0, nullptr);
    renderer->SetShader(kFlatPreset);
    renderer->DrawStrip(map.start, 2);
}

void LeaderboardView::Draw() {
    Graphics* graphics = Graphics::Instance();
    if (!m_open || !graphics)
        return;
    // The vertex buffer and renderer are made at the first draw and kept until ReleaseGraphics.
    if (!m_vb) {
        VertexFormat format;
        m_vb = graphics->CreateVertexBuffer(kVertexCount, &format, USAGE_STREAM, 0);
        if (!m_vb)
            return;
    }
    if (!m_renderer)
        m_renderer = std::make_unique<Renderer>(kRendererIndices);
    const i32 W = Graphics::GetScreenWidth(), H = Graphics::GetScreenHeight();
    // Laid out again after Open or Close cleared the boxes, or when the screen's size changed.
    if (m_texts.empty() || m_windowWidth != W || m_windowHeight != H)
        Layout(W, H, dynamic_cast<Font*>(ResourceLoader::Instance()->FindResource(kFontName)));

    // The layout's units, top left at (0, 0), y down.
    Transform projection = Transform::Identity();
    // Maps units to clip space: with W = 1024 and scale 2, x = 0 goes to -1 and x = 512 to 1. The
    // negative y scale and the +1 offset put y = 0 at the top.
    projection.e11 = 2.0f * m_scale / static_cast<f32>(W);
    projection.e22 = -2.0f * m_scale / static_cast<f32>(H);
    projection.e41 = -1.0f;
    projection.e42 = 1.0f;
    Renderer* r = m_renderer.get();
    r->SetTransform(TRANSFORM_WORLD, Transform::Identity());
    r->SetTransform(TRANSFORM_VIEW, Transform::Identity());
    r->SetTransform(TRANSFORM_PROJECTION, projection);
    // Depth testing is off, so the overlay draws over the game whatever depths the game left.
    r->SetDepthTest(0);
    // Drawn back to front: backdrop, panel, bands, then the text on top.
    DrawQuad(r, m_screen, kBackdropRgb, kBackdropAlpha);
    DrawQuad(r, m_panel, kPanelRgb, kPanelAlpha);
    // Steps by six boxes (two rows) from the first rank box, so rows 0, 2 and 4 are banded. An
    // empty board has three boxes, and 1 + 2 < 3 fails, so the "No scores yet" line gets no band.
    for (i32 i = 1; i + 2 < GetTextCount(); i += 6)  // every other row on a lighter band
        DrawQuad(r, Rect{m_panel.x, TextRectInUnits(i).y, m_panel.w, kRowHeight}, kRowRgb, kPanelAlpha);
    for (const std::unique_ptr<TextBox>& t : m_texts) {
        t->SetVertexBuffer(m_vb);
        t->Draw(r);
    }
    // The stream is reset only after Flush has issued the draws that read its vertices; the next
    // frame fills it again from the start.
    r->Flush();
    m_vb->ResetStream();
}

void LeaderboardView::ReleaseGraphics() {
    // The text boxes go first since they refer to the vertex buffer; the buffer is destroyed only
    // while a Graphics instance still exists.
    m_texts.clear();
    m_renderer.reset();
    if (m_vb) {
        if (Graphics* graphics = Graphics::Instance())
            graphics->DestroyVertexBuffer(m_vb);
        m_vb = nullptr;
    }
}
