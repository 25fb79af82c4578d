// Stadium: backdrop, hopping crowd, stars, camera flashes and light beams (implementation).
#include "Game/UI/Stadium.h"

#include "Game/State/Globals.h"
#include "Game/UI/AnimationCuts.h"
#include "Tessam/Platform.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr f32 kPi = 3.14159265f;
constexpr f32 kEpsilon = 1.1920929e-7f;
// Loaded only while the stadium skin is selected (LoadSkinTextures).
constexpr const char* kBackdrop = "stadium_bg";

// The crowd sheet: 7 x 4 cells, the first 25 used.
constexpr i32 kSheetColumns = 7;
constexpr i32 kSheetRows = 4;
constexpr u32 kSheetCellsUsed = 25;
constexpr f32 kColumnSpacing = 30.0f;  // at least this far apart in a row
constexpr f32 kSideJitter = 12.0f;     // up to this far either way from its column
// A window of any shape holds at most this many columns in a row (wider apart beyond that).
constexpr i32 kMaxColumns = 256;
constexpr f32 kRowSpacing = 39.0f;
constexpr f32 kFirstRowY = -109.0f;
constexpr i32 kHopRise = 2;  // units (and pixels) a member rises while it hops

// Light beams and flashes stand on one row of lamps.
constexpr Vector3 kBeamOrigin(-338.0f, -372.0f, 0.0f);
constexpr f32 kBeamSpacing = 76.0f;
constexpr i32 kBeamLamps[Stadium::kBeamCount] = {1, 4, 5, 8};
constexpr f32 kBeamTargetX = 264.0f;
constexpr f32 kBeamTargetY = 164.0f;
constexpr f32 kSweepWide = 0.31415927f;
constexpr f32 kSweepNarrow = 0.09424778f;
constexpr i32 kFlashLamps = 10;

// Stars: 4 a second, with a burst of up to 24 a second once every 10 s.
constexpr f32 kStarRate = 4.0f;
constexpr f32 kStarBurstRate = 20.0f;
constexpr f32 kStarBurstFrequency = 0.62831855f;  // 2 pi / 10 s
constexpr f32 kStarLifeSeconds = 0.15f;
constexpr f32 kFlashLifeSeconds = 0.7f;

void SetupSprite(Sprite& s, VertexBuffer* vb, const SpriteAnimation& picture, i32 shader, f32 anchorX,
                 f32 anchorY) {
    s.SetVertexBuffer(vb);
    s.SetAnimation(picture);
    s.SetShader(shader);
    s.SetColor(0xFFFFFFFF);
    s.SetAlpha(1.0f);
    s.SetAnchor(anchorX, anchorY);
}

// A picture sampled from its outermost texels' centres at its edges, at its own size: placed
// between pixels (a shaken view), its edges never blend with what lies beside it in its atlas.
SpriteAnimation EdgesAtTexelCentres(const SpriteAnimation& picture) {
    SpriteAnimation inner = picture;
    if (picture.width > 1 && picture.height > 1) {
        const f32 halfU = 0.5f * picture.du / static_cast<f32>(picture.width);
        const f32 halfV = 0.5f * picture.dv / static_cast<f32>(picture.height);
        inner.u += halfU;
        inner.du -= 2.0f * halfU;
        inner.v += halfV;
        inner.dv -= 2.0f * halfV;
    }
    return inner;
}

Transform Placed(const Vector3& at, const Transform& parent) {
    Transform t = Transform::Translation(at.x, at.y, at.z);
    Transform::Multiply(parent, t);
    return t;
}
}  // namespace

Stadium::Stadium()
    : m_transform(Transform::Identity()),
      m_beamOrigin(kBeamOrigin),
      m_beamSpacing(kBeamSpacing),
      m_areaCrowdCount(0),
      m_crowdAreaWidth(0.0f),
      m_crowdWindowWidth(0.0f),
      m_time(0.0f),
      m_starAccumulator(0.0f),
      m_flashTimer(0.0f),
      m_flashIndex(0) {}

void Stadium::Setup(VertexBuffer* vb) {
    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);

    // The crowd and the beams draw from a generator of their own, started from the round's seed
    // without taking a number of the round's: a set-up again for a resized window (more columns of
    // spectators, more numbers) leaves the round's randomness as it would have been.
    m_seed = gGameRNG.GetSeed();

    SetupSprite(m_background, vb, EdgesAtTexelCentres(GetSpriteRect(kBackdrop)), 1, 0.5f, 0.5f);
    m_background.SetPosition(Vector3());
    m_frontPosition = Vector3(0.0f, b.y, 0.0f);
    SetupSprite(m_front, vb, EdgesAtTexelCentres(GetSpriteRect("stadium_hp")), 1, 0.5f, 1.0f);
    m_front.SetPosition(m_frontPosition);

    SetupCrowd(vb, a, b);

    SpriteAnimation star = GetSpriteRect("star");
    m_stars.Clear();
    m_stars.Spawn(kStarCount);
    for (Particle& p : m_stars.GetElements()) {
        p.Init(vb);
        p.SetAnimation(star);
        p.SetShader(1);
    }

    SetupBeams(vb);

    m_active = 1;
    m_time = 0.0f;
    m_starAccumulator = 0.0f;
    m_flashTimer = 0.0f;
}

void Stadium::FitGameArea(VertexBuffer* vb, const Vector3& a, const Vector3& b) {
    m_frontPosition = Vector3(0.0f, b.y, 0.0f);
    m_front.SetPosition(m_frontPosition);
    Vector3 wa, wb;
    GetWindowRect(CameraView(gViewTransform), wa, wb);
    if (b.x - a.x != m_crowdAreaWidth || wb.x - wa.x != m_crowdWindowWidth)
        SetupCrowd(vb, a, b);
}

i32 Stadium::CrowdCapacityFor(f32 w) {
    // The area's block and two wings, each at most one column more than its width makes.
    const i32 columns = w > 0.0f ? static_cast<i32>(w / kColumnSpacing) + 3 : 3;
    return kCrowdRows * (columns < 3 * kMaxColumns ? columns : 3 * kMaxColumns);
}

Stadium::Columns Stadium::CrowdColumnsIn(f32 x0, f32 x1, f32 figureWidth) {
    const f32 room = x1 - x0 - figureWidth;  // where the centres may lie, less a figure's width
    if (!(room >= 0.0f) || figureWidth <= 0.0f)
        return {0, 0.0f, 0.0f};
    const f32 first = x0 + figureWidth / 2.0f;
    const f32 more = std::floor(room / kColumnSpacing);
    const i32 count =
        1 + (more < static_cast<f32>(kMaxColumns - 1) ? static_cast<i32>(more) : kMaxColumns - 1);
    if (count == 1)
        return {1, first + room / 2.0f, 0.0f};
    return {count, first, room / static_cast<f32>(count - 1)};
}

void Stadium::SetupCrowd(VertexBuffer* vb, const Vector3& a, const Vector3& b) {
    m_crowd.RemoveAll();
    m_areaCrowdCount = 0;
    // The window shares the area's centre.
    Vector3 wa, wb;
    GetWindowRect(CameraView(gViewTransform), wa, wb);
    m_crowdAreaWidth = b.x - a.x;
    m_crowdWindowWidth = wb.x - wa.x;
    const f32 centre = (a.x + b.x) / 2.0f;
    wa.x = centre - m_crowdWindowWidth / 2.0f;
    wb.x = centre + m_crowdWindowWidth / 2.0f;
    SpriteAnimation sheet = GridAnimation(GetSpriteRect("crowd"), kSheetColumns, kSheetRows);
    // A missing or too small sheet has cells without pixels: no crowd rather than empty quads.
    if (sheet.width <= 0 || sheet.height <= 1) {
        DebugPrint("Stadium: the crowd sheet has no cells (%d x %d); no crowd\n", sheet.width, sheet.height);
        return;
    }
    m_random.Seed(m_seed);  // the same crowd whenever the window is back at a size
    // The area's block first, so that its people are the same whatever lies beside it.
    AddCrowdBlock(vb, sheet, a.x, b.x);
    m_areaCrowdCount = m_crowd.GetCount();
    if (wa.x < a.x)
        AddCrowdBlock(vb, sheet, wa.x, a.x);
    if (wb.x > b.x)
        AddCrowdBlock(vb, sheet, b.x, wb.x);
}

void Stadium::AddCrowdBlock(VertexBuffer* vb, const SpriteAnimation& sheet, f32 x0, f32 x1) {
    const f32 figureWidth = static_cast<f32>(sheet.width);
    const Columns columns = CrowdColumnsIn(x0, x1, figureWidth);
    if (columns.count < 1)
        return;
    const f32 lowest = columns.first;
    const f32 highest = columns.first + columns.step * static_cast<f32>(columns.count - 1);
    for (i32 k = 0; k < kCrowdRows; ++k) {
        // Odd rows sit between the even rows' figures, one fewer of them (a one-column block
        // keeps its column in every row).
        const bool between = k % 2 == 1 && columns.count > 1;
        const i32 n = between ? columns.count - 1 : columns.count;
        const f32 start = lowest + (between ? columns.step / 2.0f : 0.0f);
        for (i32 i = 0; i < n; ++i) {
            CrowdMember& m = m_crowd.AddDefault();
            i32 cell = static_cast<i32>(m_random.Range(0, kSheetCellsUsed - 1));
            m.cell = InsetAnimation(FrameAnimation(sheet, cell), 0, 1, 0, 0);
            SetupSprite(m.sprite, vb, m.cell, 1, 0.5f, 1.0f);
            f32 x = start + columns.step * static_cast<f32>(i) +
                    (2.0f * kSideJitter * m_random.NextFloat() - kSideJitter);
            // Whole figures: the jitter never takes one past the block's ends.
            x = std::clamp(x, lowest, highest);
            m.position = Vector3(x, kRowSpacing * static_cast<f32>(k) + kFirstRowY, 0.0f);
            m.clock = 2.0f * m_random.NextFloat();
            m.speed = 0.75f * m_random.NextFloat() + 1.25f;
        }
    }
}

void Stadium::SetupBeams(VertexBuffer* vb) {
    SpriteAnimation beam = GetSpriteRect("light_beam");
    m_beams.RemoveAll();
    m_random.Seed(m_seed + 1);
    for (i32 i = 0; i < kBeamCount; ++i) {
        LightBeam& l = m_beams.AddDefault();
        SetupSprite(l.sprite, vb, beam, 2, 0.5f, 0.0f);
        l.base = m_beamOrigin + Vector3(m_beamSpacing * static_cast<f32>(kBeamLamps[i]), 0.0f, 0.0f);
        bool right = i % 2 == 0;
        Vector3 target(right ? kBeamTargetX : -kBeamTargetX, kBeamTargetY, 0.0f);
        f32 dx = target.x - l.base.x;
        f32 dy = l.base.y - kBeamTargetY;
        f32 a0 = std::fabs(dx) < kEpsilon ? (dy < 0.0f ? -kPi / 2.0f : kPi / 2.0f) : std::atan2(dy, dx);
        l.angle0 = right ? a0 - kSweepWide : a0 - kSweepNarrow;
        l.angle1 = right ? a0 + kSweepNarrow : a0 + kSweepWide;
        l.phase = 3.0f * m_random.NextFloat();
        l.speed = 0.31415924f * m_random.NextFloat() + 0.4712389f;
        l.sprite.SetSize(static_cast<f32>(beam.width), (target - l.base).Length());
    }
}

bool Stadium::IsHopping(const CrowdMember& member) {
    return static_cast<i32>(member.clock) == 1;
}

void Stadium::StepCrowdMember(CrowdMember& member, f32 dt) {
    member.clock += member.speed * dt;
    if (member.clock >= 2.0f)
        member.clock -= 2.0f;
    // A hop: the figure rises 2 units and its quad loses 2 pixels at the top, so it never
    // reaches into what lies above it.
    member.sprite.SetAnimation(IsHopping(member) ? InsetAnimation(member.cell, 0, kHopRise, 0, 0)
                                                 : member.cell);
}

void Stadium::BirthStars(f32 dt) {
    f32 wave = (1.0f - std::cos(kStarBurstFrequency * m_time)) / 2.0f;
    m_starAccumulator += (kStarRate + kStarBurstRate * std::pow(wave, 24.0f)) * dt;
    i32 n = static_cast<i32>(m_starAccumulator);
    m_starAccumulator -= static_cast<f32>(n);
    // Over the area's crowd: beside the area the frame would hide them.
    if (m_areaCrowdCount < 1)
        return;
    Vector3 offset(m_transform.e41, m_transform.e42, m_transform.e43);
    for (i32 j = 0; j < n; ++j) {
        Particle* p = m_stars.FindIdle();
        if (!p)
            return;  // every star is busy: the rest of this update's births are dropped
        const CrowdMember& m =
            m_crowd[static_cast<i32>(gFastRNG.Range(0, static_cast<u32>(m_areaCrowdCount - 1)))];
        p->Start(kStarLifeSeconds, static_cast<f32>(j) * dt / static_cast<f32>(n));
        f32 rx = gFastRNG.NextFloat();
        f32 ry = gFastRNG.NextFloat();
        p->m_pos = m.position + offset + Vector3(12.0f * rx - 6.0f, 12.0f * ry - 6.0f - 18.0f, 0.0f);
        p->m_color = Vector3(1.0f, 1.0f, 1.0f);
        p->ClearKeys();
        p->AddAlphaKey(0.0f, 0.0f);
        p->AddAlphaKey(0.2f, 1.0f);
        p->AddAlphaKey(1.0f, 0.0f);
        f32 s = 0.5f * gFastRNG.NextFloat() + 0.9f;
        p->m_scale[0] = p->m_scale[1] = s;
    }
}

void Stadium::Flash(f32 dt) {
    m_flashTimer -= dt;
    if (m_flashTimer >= 0.0f)
        return;
    m_flashTimer += 0.03f * gFastRNG.NextFloat() + 0.02f;
    Particle* p = m_stars.FindIdle();
    if (!p)
        return;
    i32 k = m_flashIndex;
    m_flashIndex = (k + 1) % kFlashLamps;
    p->Start(kFlashLifeSeconds, 0.0f);
    p->m_pos = m_beamOrigin + Vector3(m_beamSpacing * static_cast<f32>(k), 0.0f, 0.0f) +
               Vector3(m_transform.e41, m_transform.e42, m_transform.e43);
    p->m_color = Vector3(1.0f, 1.0f, 1.0f);
    p->ClearKeys();
    p->AddAlphaKey(0.0f, 0.0f);
    p->AddAlphaKey(0.3f, 1.0f);
    p->AddAlphaKey(0.7f, 1.0f);
    p->AddAlphaKey(1.0f, 0.0f);
    f32 s = static_cast<f32>(k % 2) * 0.5f + 1.0f + 0.4f * gFastRNG.NextFloat() - 0.2f;
    p->m_scale[0] = p->m_scale[1] = s;
}

void Stadium::Update(f32 dt) {
    if (!m_active)
        return;
    m_time += dt;
    for (CrowdMember& m : m_crowd)
        StepCrowdMember(m, dt);
    BirthStars(dt);
    Flash(dt);
    for (LightBeam& l : m_beams)
        l.phase += dt;
    m_stars.Update(dt);
}

void Stadium::PostUpdate() {
    m_stars.PostUpdate();
}

f32 Stadium::GetBeamAngle(i32 i) const {
    const LightBeam& l = m_beams[i];
    f32 s = l.phase * l.speed;
    f32 t = 0.5f - 0.5f * std::cos(s);
    return l.angle0 * (1.0f - t) + l.angle1 * t + kPi / 2.0f;
}

void Stadium::DrawBack(Renderer* renderer) {
    if (!m_active)
        return;
    // The backdrop comes and goes with the stadium skin: its picture is looked up at each draw, so
    // the sprite never draws a texture that was unloaded since. A stadium set up before the
    // game's pictures were loaded (the first loading screen's) draws none of them, that one too.
    if (m_front.GetAnimation().texture != nullptr)
        m_background.SetAnimation(EdgesAtTexelCentres(GetSpriteRect(kBackdrop)));
    m_background.SetTransform(m_transform);
    m_background.Draw(renderer);
    DrawCrowd(renderer, 0, m_areaCrowdCount);
    m_stars.Draw(renderer);
    for (i32 i = 0; i < m_beams.GetCount(); ++i) {
        LightBeam& l = m_beams[i];
        f32 s = l.phase * l.speed;
        Transform t = Transform::Identity();
        Transform::RotateAxis(t, Vector3(0.0f, 0.0f, 1.0f), GetBeamAngle(i));
        t.e41 = l.base.x;
        t.e42 = l.base.y;
        t.e43 = l.base.z;
        Transform::Multiply(m_transform, t);
        l.sprite.SetTransform(t);
        l.sprite.SetScale(1.0f + 0.15f * std::sin(s), 1.0f + 0.05f * std::sin(s));
        l.sprite.Draw(renderer);
    }
}

void Stadium::DrawCrowd(Renderer* renderer, i32 from, i32 to) {
    for (i32 i = from; i < to; ++i) {
        CrowdMember& m = m_crowd[i];
        Vector3 at = m.position;
        if (IsHopping(m))
            at.y -= static_cast<f32>(kHopRise);
        m.sprite.SetTransform(Placed(at, m_transform));
        m.sprite.Draw(renderer);
    }
}

void Stadium::DrawWings(Renderer* renderer) {
    if (m_active)
        DrawCrowd(renderer, m_areaCrowdCount, m_crowd.GetCount());
}

void Stadium::DrawFront(Renderer* renderer) {
    if (!m_active)
        return;
    m_front.SetTransform(Placed(m_frontPosition, m_transform));
    m_front.Draw(renderer);
}

void Stadium::Draw(Renderer* renderer) {
    DrawBack(renderer);
    DrawFront(renderer);
}
