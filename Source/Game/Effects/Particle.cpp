// Particle: keyframed sprite particle (implementation).
#include "Game/Effects/Particle.h"

#include "Game/Effects/Tween.h"

#include <algorithm>
#include <cmath>

namespace {

// A life within this distance of zero counts as none: IsSpent reports the particle spent at once,
// even while it still waits for its delay.
constexpr f32 kLifeEpsilon = 1.1920929e-7f;

// The value of a piecewise-linear track at t; false (field left alone) for an empty track.
template <typename V>
bool EvaluateTrack(const ParticleTrack<V>& keys, f32 t, V& out) {
    i32 n = keys.GetCount();
    if (n == 0)
        return false;
    // Before the first key's time, or with a single key, the first key's value is the result.
    out = keys[0].value;
    for (i32 i = 0; i + 1 < n; ++i) {
        const ParticleKey<V>& a = keys[i];
        const ParticleKey<V>& b = keys[i + 1];
        // Pairs are tried in stored order, so keys must be in ascending time; the last pair also
        // takes any t past its later key and its line continues there: keys (0, 0) and (0.5, 10)
        // give 20 at t = 1.
        if (a.time <= t && (b.time >= t || i + 1 == n - 1)) {
            f32 span = b.time - a.time;
            // Two keys at one time make a step: the later value holds from there on.
            if (span <= 0.0f) {
                out = b.value;
                return true;
            }
            // w is the fraction of the span covered: keys (0, 0) and (1, 10) at t = 0.25 give w =
            // 0.25 and a value of 2.5.
            f32 w = (t - a.time) / span;
            out = a.value + (b.value - a.value) * w;
            return true;
        }
    }
    return true;
}

// The integer part of 255 c, kept to a byte.
u32 ColorByte(f32 c) {
    // Truncation, not rounding: 0.5 gives 127, 1.2 clamps to 255 and a negative channel to 0.
    return static_cast<u32>(std::clamp(static_cast<i32>(255.0f * c), 0, 255));
}

// Nothing here sorts keys: EvaluateTrack relies on each track being filled in ascending time.
template <typename V>
void AddKey(ParticleTrack<V>& track, f32 time, const V& value) {
    track.Add(ParticleKey<V>{time, value});
}

}  // namespace

Particle::Particle()
    : m_alpha(0.0f),
      m_frame(0.0f),
      m_drag(0.0f),
      m_parent(Transform::Identity()),
      m_age(0.0f),
      m_life(0.0f),
      m_t(0.0f),
      m_alphaScale(1.0f) {
    m_scale[0] = m_scale[1] = 1.0f;
}

void Particle::Init(VertexBuffer* vb) {
    m_sprite.SetVertexBuffer(vb);
    m_sprite.SetShader(1);
    m_sprite.SetAnchor(0.5f, 0.5f);
    m_age = m_life = m_t = m_drag = 0.0f;
    m_acc = Vector3();
    m_posCurve.MakeLinear();
    m_colorCurve.MakeLinear();
    m_rotCurve.MakeLinear();
    m_scaleCurve.MakeLinear();
    m_parent = Transform::Identity();
}

void Particle::Start(f32 life, f32 delay) {
    // A negative age is the delay still to run: Update counts it up to zero before any track is
    // read.
    m_age = -delay;
    m_life = life;
    m_t = 0.0f;
    m_alphaScale = 1.0f;
    m_pos = m_vel = m_acc = m_color = m_rot = Vector3();
    m_scale[0] = m_scale[1] = 1.0f;
    m_alpha = 0.0f;
    m_frame = 0.0f;
    m_drag = 0.0f;
    // The curves go back to linear here, so custom easing has to be set after each Start.
    m_posCurve.MakeLinear();
    m_colorCurve.MakeLinear();
    m_rotCurve.MakeLinear();
    m_scaleCurve.MakeLinear();
    m_parent = Transform::Identity();
    m_active = 1;
}

void Particle::ClearKeys() {
    m_posKeys.RemoveAll();
    m_velKeys.RemoveAll();
    m_colorKeys.RemoveAll();
    m_rotKeys.RemoveAll();
    m_scaleKeys.RemoveAll();
    m_alphaKeys.RemoveAll();
    m_frameKeys.RemoveAll();
}

void Particle::AddPosKey(f32 time, const Vector3& pos) {
    AddKey(m_posKeys, time, pos);
}
void Particle::AddVelKey(f32 time, const Vector3& vel) {
    AddKey(m_velKeys, time, vel);
}
void Particle::AddRotKey(f32 time, const Vector3& rot) {
    AddKey(m_rotKeys, time, rot);
}
void Particle::AddScaleKey(f32 time, const f32 xy[2]) {
    AddKey(m_scaleKeys, time, Vector2(xy[0], xy[1]));
}
void Particle::AddAlphaKey(f32 time, f32 alpha) {
    AddKey(m_alphaKeys, time, alpha);
}
void Particle::AddFrameKey(f32 time, f32 frame) {
    AddKey(m_frameKeys, time, frame);
}

void Particle::AddColorKey(f32 time, u32 rgb) {
    Vector3 c(static_cast<f32>((rgb >> 16) & 0xff) / 255.0f, static_cast<f32>((rgb >> 8) & 0xff) / 255.0f,
              static_cast<f32>(rgb & 0xff) / 255.0f);
    AddKey(m_colorKeys, time, c);
}

bool Particle::IsSpent() const {
    // Age reaching life ends the particle; a waiting particle (negative age) with a positive life
    // is not spent.
    return std::fabs(m_life) <= kLifeEpsilon || m_age >= m_life;
}

void Particle::Update(f32 dt) {
    if (!m_active)
        return;
    // Age advances before the spent check, so the update that carries age past life deactivates
    // without evaluating or moving.
    m_age += dt;
    if (IsSpent()) {
        m_active = 0;
        return;
    }
    if (m_age < 0.0f)
        return;
    // Position, colour, rotation and scale tracks are read at their curve's eased t; velocity,
    // alpha and frame at the plain t.
    m_t = std::clamp(m_age / m_life, 0.0f, 1.0f);
    // A non-empty position or velocity track overwrites its field every update, so the motion
    // below adds only this step's change on top of the keyed value.
    EvaluateTrack(m_posKeys, m_posCurve.Evaluate(m_t), m_pos);
    EvaluateTrack(m_velKeys, m_t, m_vel);
    EvaluateTrack(m_colorKeys, m_colorCurve.Evaluate(m_t), m_color);
    EvaluateTrack(m_rotKeys, m_rotCurve.Evaluate(m_t), m_rot);
    Vector2 scale(m_scale[0], m_scale[1]);
    if (EvaluateTrack(m_scaleKeys, m_scaleCurve.Evaluate(m_t), scale)) {
        m_scale[0] = scale.x;
        m_scale[1] = scale.y;
    }
    EvaluateTrack(m_alphaKeys, m_t, m_alpha);
    EvaluateTrack(m_frameKeys, m_t, m_frame);

    // Drag pulls against the current velocity: v (2, 0, 0), drag 0.5, no acceleration and dt 0.1
    // give a = (-1, 0, 0), a move of 0.2 - 0.005 = 0.195 and a new velocity of 1.9.
    Vector3 a = m_acc - m_vel * m_drag;
    m_pos += m_vel * dt + a * (dt * dt / 2.0f);
    m_vel += a * dt;
}

void Particle::PostUpdate() {
    // Repeats the spent check so a change to m_age or m_life made after Update still ends the
    // particle before it draws again.
    if (IsSpent())
        m_active = 0;
}

void Particle::Draw(Renderer* renderer) {
    if (!m_active || m_age < 0.0f)
        return;
    // Rotation from the Euler angles, with the position written into the translation entries
    // before m_parent is combined in.
    Transform t = EulerRotation(m_rot);
    t.e41 = m_pos.x;
    t.e42 = m_pos.y;
    t.e43 = m_pos.z;
    Transform::Multiply(m_parent, t);
    m_sprite.SetTransform(t);
    m_sprite.SetAlpha(m_alpha * m_alphaScale);
    m_sprite.SetScale(m_scale[0], m_scale[1]);
    // The frame is truncated: 2.7 shows frame 2.
    m_sprite.SetFrame(static_cast<i32>(m_frame));
    m_sprite.SetColor((ColorByte(m_color.x) << 16) | (ColorByte(m_color.y) << 8) | ColorByte(m_color.z));
    m_sprite.Draw(renderer);
}
