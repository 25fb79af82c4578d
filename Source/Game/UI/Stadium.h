// Stadium: the animated backdrop of the stadium skin. A stadium picture, a crowd of small
// spectators that hop, stars sparkling over the crowd, camera flashes and four sweeping light
// beams, with the ramp's front picture drawn as a separate front part. The crowd fills the stands
// across the whole window: one block over the game area, drawn with the backdrop, and beside a
// wider area one block on each side (its wings), drawn by the window's frame over its stretched
// stands. Every block holds whole spectators only, so nobody is cut at the area's or the window's
// edges.
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Effects/EffectList.h"
#include "Game/Effects/Particle.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/RNG.h"

struct CrowdMember {
    SpriteAnimation cell;  // the member's plain cell of the sheet
    Sprite sprite;
    Vector3 position;
    f32 clock;  // 0..2; a hop while its whole part is 1
    f32 speed;
};

struct LightBeam {
    Sprite sprite;
    Vector3 base;
    f32 angle0;  // the ends of its sweep
    f32 angle1;
    f32 phase;
    f32 speed;
};

class Stadium : public Effect {
public:
    static constexpr i32 kStarCount = 64;
    static constexpr i32 kCrowdRows = 8;
    static constexpr i32 kBeamCount = 4;

    Stadium();

    void Setup(VertexBuffer* vb);
    // A resized window: the front stands on the area's new bottom edge and the crowd fills the new
    // window (laid out again when the window's or the area's width changed), the animation going on.
    void FitGameArea(VertexBuffer* vb, const Vector3& a, const Vector3& b);

    void Draw(Renderer* renderer) override;
    void Update(f32 dt) override;
    void PostUpdate() override;

    // The backdrop picture, the crowd over the game area, stars and beams.
    void DrawBack(Renderer* renderer);
    void DrawFront(Renderer* renderer);
    // The crowd beside the game area (nothing where the window is no wider than the area), for the
    // window's frame to draw between its stretched stands and its stretched ramp front.
    void DrawWings(Renderer* renderer);

    // The transform whose translation offsets the stars and flashes (identity unless set).
    void SetTransform(const Transform& transform) { m_transform = transform; }
    const Transform& GetTransform() const { return m_transform; }

    i32 GetCrowdCount() const { return m_crowd.GetCount(); }
    const CrowdMember& GetCrowdMember(i32 i) const { return m_crowd[i]; }
    CrowdMember& GetCrowdMember(i32 i) { return m_crowd[i]; }
    // Members 0 to GetAreaCrowdCount() - 1 stand over the game area, the rest beside it.
    i32 GetAreaCrowdCount() const { return m_areaCrowdCount; }
    const LightBeam& GetBeam(i32 i) const { return m_beams[i]; }
    EffectList<Particle>& GetStars() { return m_stars; }
    f32 GetTime() const { return m_time; }
    f32 GetStarAccumulator() const { return m_starAccumulator; }
    i32 GetFlashIndex() const { return m_flashIndex; }
    // The angle a beam is drawn at now (its sweep plus a quarter turn).
    f32 GetBeamAngle(i32 i) const;

    // At most how many spectators a window w world units wide holds (for sizing vertex buffers).
    static i32 CrowdCapacityFor(f32 w);
    // The centres of a block's columns: a block from x0 to x1 holds whole figures of width
    // figureWidth, at least 30 units apart; first is the first centre, the spacing is step.
    // A block too narrow for one figure has no column.
    struct Columns {
        i32 count;
        f32 first;
        f32 step;
    };
    static Columns CrowdColumnsIn(f32 x0, f32 x1, f32 figureWidth);
    // Advances one member's clock (wrapped by 2) and picks its plain or hopping cell.
    static void StepCrowdMember(CrowdMember& member, f32 dt);
    // A member hops while the whole part of its clock is 1.
    static bool IsHopping(const CrowdMember& member);

private:
    void SetupCrowd(VertexBuffer* vb, const Vector3& a, const Vector3& b);
    // Seats one block of 8 rows between x0 and x1 (odd rows between the even rows' figures).
    void AddCrowdBlock(VertexBuffer* vb, const SpriteAnimation& sheet, f32 x0, f32 x1);
    void SetupBeams(VertexBuffer* vb);
    // Members from to to - 1, hopping ones a little higher.
    void DrawCrowd(Renderer* renderer, i32 from, i32 to);
    void BirthStars(f32 dt);
    void Flash(f32 dt);

    RNGTwister m_random;  // the crowd's and the beams' numbers, apart from the round's
    u32 m_seed = 0;       // m_random's start for the crowd (and, plus one, for the beams)
    Sprite m_background;
    Sprite m_front;
    ArrayFixed<CrowdMember> m_crowd;
    ArrayFixed<LightBeam> m_beams;
    EffectList<Particle> m_stars;
    Transform m_transform;
    Vector3 m_frontPosition;
    Vector3 m_beamOrigin;
    f32 m_beamSpacing;
    i32 m_areaCrowdCount;
    f32 m_crowdAreaWidth;  // the widths the crowd was laid out for
    f32 m_crowdWindowWidth;
    f32 m_time;
    f32 m_starAccumulator;
    f32 m_flashTimer;
    i32 m_flashIndex;
};
