// Stadium: the animated backdrop of the stadium skin. A stadium picture, a crowd of small
// spectators that hop, stars sparkling over the crowd, camera flashes and four sweeping light
// beams, with the ramp's front picture drawn as a separate front part.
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
    // width (laid out again when its column count changes), the animation going on.
    void FitGameArea(VertexBuffer* vb, const Vector3& a, const Vector3& b);

    void Draw(Renderer* renderer) override;
    void Update(f32 dt) override;
    void PostUpdate() override;

    void DrawBack(Renderer* renderer);
    void DrawFront(Renderer* renderer);

    // The transform whose translation offsets the stars and flashes (identity unless set).
    void SetTransform(const Transform& transform) { m_transform = transform; }
    const Transform& GetTransform() const { return m_transform; }

    i32 GetCrowdCount() const { return m_crowd.GetCount(); }
    const CrowdMember& GetCrowdMember(i32 i) const { return m_crowd[i]; }
    CrowdMember& GetCrowdMember(i32 i) { return m_crowd[i]; }
    i32 GetCrowdColumns() const { return m_crowdColumns; }
    f32 GetCrowdLeftover() const { return m_crowdLeftover; }
    const LightBeam& GetBeam(i32 i) const { return m_beams[i]; }
    EffectList<Particle>& GetStars() { return m_stars; }
    f32 GetTime() const { return m_time; }
    f32 GetStarAccumulator() const { return m_starAccumulator; }
    i32 GetFlashIndex() const { return m_flashIndex; }
    // The angle a beam is drawn at now (its sweep plus a quarter turn).
    f32 GetBeamAngle(i32 i) const;

    // The crowd's columns across a screen w world units wide.
    static i32 CrowdColumnsFor(f32 w);
    // Advances one member's clock (wrapped by 2) and picks its plain or hopping cell.
    static void StepCrowdMember(CrowdMember& member, f32 dt);
    // A member hops while the whole part of its clock is 1.
    static bool IsHopping(const CrowdMember& member);

private:
    void SetupCrowd(VertexBuffer* vb, const Vector3& a, const Vector3& b);
    void SetupBeams(VertexBuffer* vb);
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
    i32 m_crowdColumns;
    f32 m_crowdLeftover;
    f32 m_time;
    f32 m_starAccumulator;
    f32 m_flashTimer;
    i32 m_flashIndex;
};
