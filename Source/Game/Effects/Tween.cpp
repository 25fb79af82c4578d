// Tween: three eased channels giving a transform (implementation).
#include "Game/Effects/Tween.h"

#include <algorithm>

Transform EulerRotation(const Vector3& angles) {
    Transform t = Transform::Identity();
    Transform::RotateAxis(t, Vector3(1.0f, 0.0f, 0.0f), angles.x);
    Transform::RotateAxis(t, Vector3(0.0f, 1.0f, 0.0f), angles.y);
    Transform::RotateAxis(t, Vector3(0.0f, 0.0f, 1.0f), angles.z);
    return t;
}

Tween::Tween() {
    Reset();
}

void Tween::Reset() {
    // Each channel starts as a one-point path, so its value is constant until a setter replaces
    // the path: zero position and rotation, and scale 1 so an unset scale leaves the size alone.
    for (i32 c = 0; c < 3; ++c) {
        m_curves[c].MakeLinear();
        m_paths[c].Clear();
        f32 v = c == kScale ? 1.0f : 0.0f;
        m_paths[c].AddPoint(v, v, v);
        m_duration[c] = 1.0f;
        m_delay[c] = 0.0f;
    }
    m_clock = 0.0f;
}

void Tween::SetTimes(i32 channel, f32 duration, f32 delay) {
    m_duration[channel] = duration;
    m_delay[channel] = delay;
}

void Tween::SetPath(i32 channel, const Path& path, const Parametric& curve, f32 duration, f32 delay) {
    m_paths[channel] = path;
    m_curves[channel] = curve;
    // Path, curve and timing are replaced together; the clock is not touched.
    SetTimes(channel, duration, delay);
}

// A two-point channel: the path [from, to].
static Path Segment(const Vector3& from, const Vector3& to) {
    Path path;
    path.AddPoint(from);
    path.AddPoint(to);
    return path;
}

void Tween::SetPosition(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration,
                        f32 delay) {
    SetPath(kPosition, Segment(from, to), curve, duration, delay);
}

// Only the timing changes: the position path and curve set earlier stay.
void Tween::SetPositionTimes(f32 duration, f32 delay) {
    SetTimes(kPosition, duration, delay);
}

void Tween::SetRotation(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration,
                        f32 delay) {
    SetPath(kRotation, Segment(from, to), curve, duration, delay);
}

void Tween::SetRotationPath(const Path& path, const Parametric& curve, f32 duration, f32 delay) {
    SetPath(kRotation, path, curve, duration, delay);
}

void Tween::SetScale(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration,
                     f32 delay) {
    SetPath(kScale, Segment(from, to), curve, duration, delay);
}

void Tween::SetScaleTimes(f32 duration, f32 delay) {
    SetTimes(kScale, duration, delay);
}

Vector3 Tween::GetChannel(i32 channel) const {
    // A zero duration jumps to the end once the delay is over.
    f32 elapsed = m_clock - m_delay[channel];
    // u is the channel's progress: delay 0.5 and duration 2 at clock 1.5 give elapsed 1 and u 0.5;
    // at clock 0.2 elapsed is -0.3 and u clamps to 0, the path's start.
    f32 u = m_duration[channel] > 0.0f ? elapsed / m_duration[channel] : (elapsed >= 0.0f ? 1.0f : 0.0f);
    u = std::clamp(u, 0.0f, 1.0f);
    // The curve eases u; the path is then read at the eased value.
    f32 v = m_curves[channel].Evaluate(u);
    Vector3 out;
    m_paths[channel].Evaluate(v, out);
    return out;
}

Transform Tween::GetTransform() const {
    Vector3 pos = GetChannel(kPosition);
    Vector3 rot = GetChannel(kRotation);
    Vector3 scale = GetChannel(kScale);
    Transform t = EulerRotation(rot);
    // The three scale factors multiply the rotation's entries with first index 0, 1 and 2; the
    // translation is written after, so scaling never touches it.
    for (i32 j = 0; j < 3; ++j) {
        t.At(0, j) *= scale.x;
        t.At(1, j) *= scale.y;
        t.At(2, j) *= scale.z;
    }
    t.e41 = pos.x;
    t.e42 = pos.y;
    t.e43 = pos.z;
    return t;
}
