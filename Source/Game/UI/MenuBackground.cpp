// MenuBackground::Back: the skin's backdrop or the stadium behind every screen (implementation).
#include "Game/UI/MenuBackground.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Tessam/Graphics/Graphics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr i32 kWarmUpSteps = 100;  // the stadium starts 2.5 s into its animation
constexpr f32 kWarmUpStep = 0.025f;
enum { kBackLayer = 0, kFrontLayer = 1, kBand = 2 };
// The frame stretches this line of a picture's plain edges (the art keeps its outer four lines
// free of stars and outlines).
constexpr i32 kEdgeLine = 1;
// Blended and linear like the sprites' usual preset, but clamped at the texture's edges: the art's
// outermost texels, drawn next to the band, never blend with the opposite edge of the picture.
constexpr i32 kClampedShader = 4;
}  // namespace

namespace MenuBackground {

Back::OwnedBuffer::~OwnedBuffer() {
    Graphics* graphics = Graphics::Instance();
    if (vb && graphics)
        graphics->DestroyVertexBuffer(vb);
}

Back::Back() : m_vb(nullptr) {}

// Vertices for one frame of either backdrop: the layers, the stadium's pictures, beams, stars
// and crowd (over the area and beside it). A wide window has more spectators than the usual
// buffer holds.
static i32 VertexCountFor() {
    Vector3 a, b;
    GetWindowRect(CameraView(gViewTransform), a, b);
    i32 quads = 2 + 2 + Stadium::kBeamCount + Stadium::kStarCount + Stadium::CrowdCapacityFor(b.x - a.x);
    i32 needed = 4 * quads + 4;
    return needed > Back::kVertexCount ? needed : Back::kVertexCount;
}

void Back::Setup(VertexBuffer* vb) {
    GetVisibleScreenRect(gViewTransform, m_corners[0], m_corners[1]);
    FollowWindow(m_window[0], m_window[1]);
    bool firstSetup = false;
    // A buffer outgrown by a wider screen is replaced once every sprite has left it.
    VertexBuffer* outgrown = nullptr;
    i32 needed = VertexCountFor();
    if (vb && vb != m_vb) {
        m_vb = vb;
    } else if (!m_vb || (m_vb == m_owned.vb && m_vb->GetVertexCount() < needed)) {
        Graphics* graphics = Graphics::Instance();
        VertexFormat format;
        firstSetup = m_owned.vb == nullptr;
        outgrown = m_owned.vb;
        m_owned.vb = graphics ? graphics->CreateVertexBuffer(needed, &format, USAGE_STREAM, 0) : nullptr;
        m_vb = m_owned.vb;
        firstSetup = firstSetup && m_vb != nullptr;
    }
    const SpriteAnimation* skin = GetSkinTextures();
    Sprite* layers[2] = {&m_backLayer, &m_frontLayer};
    for (i32 i = 0; i < 2; ++i) {
        Sprite& s = *layers[i];
        s.SetVertexBuffer(m_vb);
        s.SetAnimation(skin[i]);
        s.SetShader(kClampedShader);
        s.SetColor(0xFFFFFFFF);
        s.SetAlpha(1.0f);
    }
    m_backLayer.SetAnchor(0.5f, 0.5f);
    m_backLayer.SetPosition(Vector3());
    m_frontLayer.SetAnchor(0.5f, 1.0f);
    m_frontLayer.SetPosition(Vector3(0.0f, m_corners[1].y, 0.0f));
    m_stadium.Setup(m_vb);
    if (outgrown) {
        if (Graphics* graphics = Graphics::Instance())
            graphics->DestroyVertexBuffer(outgrown);
    }
    if (firstSetup) {
        for (i32 i = 0; i < kWarmUpSteps; ++i)
            Update(kWarmUpStep);
    } else {
        Update(0.0f);
    }
}

bool Back::IsStadiumSelected() {
    GameData* data = GameData::Instance();
    i32 count = data->GetSkinCount();
    if (count == 0)
        return true;
    i32 selected = data->ClampSkinIndex(SaveState::Instance()->GetUserData()->skin);
    return selected == count - 1;
}

void GetBackdropPictures(SpriteAnimation out[3]) {
    if (Back::IsStadiumSelected()) {
        out[kBackLayer] = GetSpriteRect("stadium_bg");
        out[kFrontLayer] = GetSpriteRect("stadium_hp");
        out[kBand] = ZeroSpriteAnimation();
    } else {
        out[kBackLayer] = GetSkinTextures()[kSkinBackground];
        out[kFrontLayer] = GetSkinTextures()[kSkinFront];
        out[kBand] = GetSkinTextures()[kSkinBand];
    }
}

void Back::DrawLayer(Renderer* renderer, i32 layer) {
    if (IsStadiumSelected()) {
        if (layer == kBackLayer)
            m_stadium.DrawBack(renderer);
        else
            m_stadium.DrawFront(renderer);
        return;
    }
    Sprite& s = layer == kBackLayer ? m_backLayer : m_frontLayer;
    s.SetAnimation(GetSkinTextures()[layer]);
    s.Draw(renderer);
}

// The backdrop does not move with the camera.
void Back::Draw(Renderer* renderer) {
    Transform saved = renderer->GetTransform(TRANSFORM_VIEW);
    renderer->SetTransform(TRANSFORM_VIEW, CameraView(saved));
    DrawLayer(renderer, kBackLayer);
    DrawLayer(renderer, kFrontLayer);
    renderer->SetTransform(TRANSFORM_VIEW, saved);
    DrawWindowFrame(renderer);
}

void Back::DrawWindowFrame(Renderer* renderer, const Vector3& shift) {
    MenuBackground::DrawWindowFrame(renderer, IsStadiumSelected() ? &m_stadium : nullptr, shift);
}

void Back::DrawBackLayer(Renderer* renderer) {
    DrawLayer(renderer, kBackLayer);
}
void Back::DrawFrontLayer(Renderer* renderer) {
    DrawLayer(renderer, kFrontLayer);
}

// The window's corners (wa, wb) and the game area's (ga, gb) in the camera's view; true where the
// window is wider than the area, so that the skin's band shows beside it.
static bool WiderThanGameArea(const Transform& view, Vector3& wa, Vector3& wb, Vector3& ga, Vector3& gb) {
    GetWindowRect(view, wa, wb);
    GetVisibleScreenRect(view, ga, gb);
    return ga.x > wa.x || gb.x < wb.x;
}

void Back::Update(f32 dt) {
    Vector3 a = m_corners[0], b = m_corners[1], wa = m_window[0], wb = m_window[1];
    // A window grown wider than the largest area leaves the area as it was, not the crowd beside it.
    const bool areaMoved = FollowGameArea(a, b);
    const bool windowMoved = FollowWindow(wa, wb);
    if (m_vb && (areaMoved || windowMoved)) {
        // A resized window. A buffer of its own that the wider crowd outgrows is made again by a
        // new set-up; otherwise the layers and the stadium move to the new area as they are.
        if (m_vb == m_owned.vb && m_vb->GetVertexCount() < VertexCountFor()) {
            Setup(nullptr);
        } else {
            m_corners[0] = a;
            m_corners[1] = b;
            m_window[0] = wa;
            m_window[1] = wb;
            m_frontLayer.SetPosition(Vector3(0.0f, b.y, 0.0f));
            m_stadium.FitGameArea(m_vb, a, b);
        }
    }
    m_stadium.Update(dt);
    // The skin's band is loaded by the first update in a window wider than the game area, before
    // the frame that draws it; a portrait window never loads it.
    Vector3 ga, gb;
    if (!IsStadiumSelected() && GetSkinTextures()[kSkinBand].texture == nullptr &&
        WiderThanGameArea(CameraView(gViewTransform), wa, wb, ga, gb))
        LoadSkinBand();
}

void Back::PostUpdate() {
    m_stadium.PostUpdate();
    // A buffer handed in by the owner is the owner's to reset.
    if (m_owned.vb && m_vb == m_owned.vb)
        m_vb->ResetStream();
}

// One texel's line of a picture: the column (or row) at pixel k, sampled at the texel's centre,
// so the strip it is stretched over shows exactly that column's (row's) colours; from and to
// are the part of the column's length (the row's) the strip shows.
static SpriteAnimation EdgeLine(const SpriteAnimation& p, bool column, i32 k, f32 from, f32 to) {
    SpriteAnimation edge = p;
    f32& across = column ? edge.u : edge.v;
    f32& acrossSpan = column ? edge.du : edge.dv;
    f32& along = column ? edge.v : edge.u;
    f32& alongSpan = column ? edge.dv : edge.du;
    const f32 pixels = static_cast<f32>(column ? p.width : p.height);
    across += acrossSpan * (static_cast<f32>(k) + 0.5f) / pixels;
    acrossSpan = 0.0f;
    along += alongSpan * from;
    alongSpan *= to - from;
    edge.frames = edge.framesX = edge.framesY = 1;
    return edge;
}

static SpriteAnimation EdgeColumn(const SpriteAnimation& p, i32 k, f32 from, f32 to) {
    return EdgeLine(p, true, k, from, to);
}

static SpriteAnimation EdgeRow(const SpriteAnimation& p, i32 k, f32 from, f32 to) {
    return EdgeLine(p, false, k, from, to);
}

// The picture's columns from pixel from to pixel to (fractions allowed), over its whole height.
static SpriteAnimation Columns(const SpriteAnimation& p, f32 from, f32 to) {
    SpriteAnimation part = p;
    const f32 pixels = static_cast<f32>(p.width);
    part.u += p.du * from / pixels;
    part.du *= (to - from) / pixels;
    part.frames = part.framesX = part.framesY = 1;
    return part;
}

void Frame::AddStrip(VertexBuffer* vb, const SpriteAnimation& picture, const Vector3& a, const Vector3& b) {
    if (picture.texture == nullptr || m_stripCount >= kStripCount || b.x <= a.x || b.y <= a.y)
        return;
    Sprite& s = m_strips[m_stripCount++];
    s.SetVertexBuffer(vb);
    s.SetAnimation(picture);
    s.SetShader(kClampedShader);
    s.SetColor(0xFFFFFFFF);
    s.SetAlpha(1.0f);
    s.SetAnchor(0.0f, 0.0f);
    s.SetSize(b.x - a.x, b.y - a.y);
    s.SetPosition(a);
}

void Frame::GetStripRect(i32 i, Vector3& a, Vector3& b) const {
    const Sprite& s = m_strips[i];
    a = s.GetPosition();
    b = a + Vector3(s.GetSize()[0], s.GetSize()[1], 0.0f);
}

void Frame::Draw(Renderer* renderer, VertexBuffer* vb, Stadium* stadium, const Vector3& shift) {
    m_stripCount = 0;
    m_wingsAfter = -1;
    if (vb == nullptr)
        return;
    Transform view = CameraView(gViewTransform);
    Vector3 wa, wb, ga, gb;
    const bool wider = WiderThanGameArea(view, wa, wb, ga, gb);
    // A moved picture: the frame moves with it and covers the window grown by the move on every
    // side, and by a pixel more so that the window's edge pixels are covered whatever the
    // rounding, so that none of the window's edges is left bare.
    const f32 pixel = (wb.x - wa.x) / GetScreenWidthF();
    const f32 reachX = shift.x != 0.0f ? std::fabs(shift.x) + pixel : 0.0f;
    const f32 reachY = shift.y != 0.0f ? std::fabs(shift.y) + pixel : 0.0f;
    wa -= Vector3(reachX, reachY, 0.0f);
    wb += Vector3(reachX, reachY, 0.0f);
    SpriteAnimation pictures[3];
    GetBackdropPictures(pictures);
    const SpriteAnimation& back = pictures[kBackLayer];
    const SpriteAnimation& front = pictures[kFrontLayer];
    const SpriteAnimation& band = pictures[kBand];
    if (back.width <= 0 || back.height <= 0 || front.width <= 0 || front.height <= 0)
        return;
    // The back picture is centred on the origin, the front one stands on the area's bottom edge.
    const f32 backLeft = -0.5f * static_cast<f32>(back.width);
    const f32 backTop = -0.5f * static_cast<f32>(back.height);
    const f32 frontTop = gb.y - static_cast<f32>(front.height);
    const f32 frontLeft = -0.5f * static_cast<f32>(front.width);
    if (wider && band.texture != nullptr && band.width > 0) {
        // Wider than the area, with the skin's band: the scene drawn on beyond the art, one unit a
        // pixel from the area's edge (the right-hand side in the band's left half, the left-hand
        // side in its right half, each side's inner edge an edge of the picture), as tall as the
        // backdrop and centred like it. A window wider still gets the band's plain outer column
        // from the middle of that column on.
        const f32 wing = 0.5f * static_cast<f32>(band.width);
        const f32 top = -0.5f * static_cast<f32>(band.height), bottom = top + static_cast<f32>(band.height);
        const f32 drawn = wing - 0.5f;
        const f32 right = std::min(wb.x - gb.x, drawn), left = std::min(ga.x - wa.x, drawn);
        AddStrip(vb, Columns(band, 0.0f, right), Vector3(gb.x, top, 0.0f),
                 Vector3(gb.x + right, bottom, 0.0f));
        AddStrip(vb, EdgeColumn(band, static_cast<i32>(wing) - 1, 0.0f, 1.0f),
                 Vector3(gb.x + right, top, 0.0f), Vector3(wb.x, bottom, 0.0f));
        AddStrip(vb, Columns(band, 2.0f * wing - left, 2.0f * wing), Vector3(ga.x - left, top, 0.0f),
                 Vector3(ga.x, bottom, 0.0f));
        AddStrip(vb, EdgeColumn(band, static_cast<i32>(wing), 0.0f, 1.0f), Vector3(wa.x, top, 0.0f),
                 Vector3(ga.x - left, bottom, 0.0f));
    } else {
        // Beside the area and its pictures, no band: the outermost columns, each picture over
        // its own height, the back ones first; the stadium's crowd beside the area stands between
        // them. An area narrower than the pictures has their own columns beside it, which a
        // moved picture shows up to where they end.
        for (i32 layer = 0; layer < 2; ++layer) {
            const SpriteAnimation& p = layer == 0 ? back : front;
            const f32 top = layer == 0 ? backTop : frontTop;
            const f32 bottom = layer == 0 ? backTop + static_cast<f32>(back.height) : gb.y;
            const f32 pictureLeft = layer == 0 ? backLeft : frontLeft;
            const f32 left = std::min(ga.x, pictureLeft);
            const f32 right = std::max(gb.x, pictureLeft + static_cast<f32>(p.width));
            AddStrip(vb, EdgeColumn(p, kEdgeLine, 0.0f, 1.0f), Vector3(wa.x, top, 0.0f),
                     Vector3(left, bottom, 0.0f));
            AddStrip(vb, EdgeColumn(p, p.width - 1 - kEdgeLine, 0.0f, 1.0f), Vector3(right, top, 0.0f),
                     Vector3(wb.x, bottom, 0.0f));
            if (layer == 0)
                m_wingsAfter = m_stripCount;
        }
    }
    if (ga.y > wa.y || gb.y < wb.y) {
        // Taller than the area: the back picture's top row above it (the sky) and the front
        // one's bottom row below it (the ground), across the window: the part of the art above
        // and below the area, and the row's end texels on from where the art ends.
        AddRow(vb, back, kEdgeLine, backLeft, wa, Vector3(wb.x, ga.y, 0.0f));
        AddRow(vb, front, front.height - 1 - kEdgeLine, frontLeft, Vector3(wa.x, gb.y, 0.0f), wb);
    }
    if (m_stripCount == 0)
        return;
    view.e41 += shift.x;
    view.e42 += shift.y;
    Transform saved = renderer->GetTransform(TRANSFORM_VIEW);
    renderer->SetTransform(TRANSFORM_VIEW, view);
    for (i32 i = 0; i < m_stripCount; ++i) {
        if (i == m_wingsAfter && stadium)
            stadium->DrawWings(renderer);
        m_strips[i].Draw(renderer);
    }
    renderer->SetTransform(TRANSFORM_VIEW, saved);
}

void Frame::AddRow(VertexBuffer* vb, const SpriteAnimation& p, i32 row, f32 pictureLeft, const Vector3& a,
                   const Vector3& b) {
    const f32 width = static_cast<f32>(p.width);
    const f32 from = std::clamp(a.x, pictureLeft, pictureLeft + width);
    const f32 to = std::clamp(b.x, pictureLeft, pictureLeft + width);
    const f32 firstTexel = 0.5f / width, lastTexel = 1.0f - firstTexel;
    AddStrip(vb, EdgeRow(p, row, firstTexel, firstTexel), a, Vector3(from, b.y, 0.0f));
    AddStrip(vb, EdgeRow(p, row, (from - pictureLeft) / width, (to - pictureLeft) / width),
             Vector3(from, a.y, 0.0f), Vector3(to, b.y, 0.0f));
    AddStrip(vb, EdgeRow(p, row, lastTexel, lastTexel), Vector3(to, a.y, 0.0f), b);
}

namespace {
Frame* gFrameOnShow = nullptr;
VertexBuffer* gFrameVertices = nullptr;
}  // namespace

FrameOnShow::FrameOnShow(Frame& frame, VertexBuffer* vb)
    : m_previous(gFrameOnShow), m_previousVb(gFrameVertices) {
    gFrameOnShow = &frame;
    gFrameVertices = vb;
}

FrameOnShow::~FrameOnShow() {
    gFrameOnShow = m_previous;
    gFrameVertices = m_previousVb;
}

void DrawWindowFrame(Renderer* renderer, Stadium* stadium, const Vector3& shift) {
    if (gFrameOnShow)
        gFrameOnShow->Draw(renderer, gFrameVertices, stadium, shift);
}

}  // namespace MenuBackground
