// Particle: a keyframed sprite particle. Start recycles it with a life and a delay; seven key
// tracks (position, velocity, colour, rotation, scale, alpha, frame) drive its fields over its
// life, then simple motion (velocity, acceleration, drag) moves it. Owners set the public fields
// after Start.
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Effects/Parametric.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Sprites/Sprite.h"

template <typename V>
struct ParticleKey {
    f32 time;
    V value;
};

// A piecewise-linear track of keys in time order; see Particle::Update.
template <typename V>
using ParticleTrack = ArrayFixed<ParticleKey<V>>;

class Particle : public Effect {
public:
    Particle();

    void Init(VertexBuffer* vb);
    // Recycles the particle: waits delay seconds, then lives life seconds. Key tracks stay.
    void Start(f32 life, f32 delay);
    void ClearKeys();

    void AddPosKey(f32 time, const Vector3& pos);
    void AddVelKey(f32 time, const Vector3& vel);
    void AddRotKey(f32 time, const Vector3& rot);
    void AddScaleKey(f32 time, const f32 xy[2]);
    void AddAlphaKey(f32 time, f32 alpha);
    // rgb is 0xRRGGBB.
    void AddColorKey(f32 time, u32 rgb);
    void AddFrameKey(f32 time, f32 frame);

    void SetShader(i32 preset) { m_sprite.SetShader(preset); }
    void SetAnimation(const SpriteAnimation& animation) { m_sprite.SetAnimation(animation); }
    Sprite& GetSprite() { return m_sprite; }
    const Sprite& GetSprite() const { return m_sprite; }

    void Update(f32 dt) override;
    void PostUpdate() override;
    void Draw(Renderer* renderer) override;

    // Waiting for its delay to end.
    bool IsWaiting() const { return m_age < 0.0f; }

    Vector3 m_pos;
    Vector3 m_vel;
    Vector3 m_acc;
    Vector3 m_color;  // r, g, b in 0..1
    Vector3 m_rot;    // angles about x, y, z
    f32 m_scale[2];
    f32 m_alpha;
    f32 m_frame;
    f32 m_drag;
    ParticleTrack<Vector3> m_posKeys;
    ParticleTrack<Vector3> m_velKeys;
    ParticleTrack<Vector3> m_colorKeys;
    ParticleTrack<Vector3> m_rotKeys;
    ParticleTrack<Vector2> m_scaleKeys;
    ParticleTrack<f32> m_alphaKeys;
    ParticleTrack<f32> m_frameKeys;
    Parametric m_posCurve;
    Parametric m_colorCurve;
    Parametric m_rotCurve;
    Parametric m_scaleCurve;
    Transform m_parent;
    f32 m_age;  // negative while waiting to start
    f32 m_life;
    f32 m_t;  // age / life, clamped to [0, 1]
    f32 m_alphaScale;

private:
    void ResetMotion();
    bool IsSpent() const;

    Sprite m_sprite;
};
