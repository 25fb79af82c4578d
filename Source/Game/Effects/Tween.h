// Tween: a three-channel animation (0 position, 1 rotation angles about x, y, z, 2 scale). Each
// channel runs along a path eased by a curve over its duration after its delay; the clock is
// advanced by the owner and GetTransform builds the transform at the current clock.
#pragma once

#include "Game/Effects/Parametric.h"
#include "Tessam/Geometry.h"

// The identity rotated about x by angles.x, then about y by angles.y, then about z by angles.z.
Transform EulerRotation(const Vector3& angles);

class Tween {
public:
    enum { kPosition = 0, kRotation = 1, kScale = 2 };

    Tween();

    // Linear curves, paths [(0,0,0)], [(0,0,0)], [(1,1,1)], durations 1, delays 0, clock 0.
    void Reset();

    void SetPosition(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration,
                     f32 delay);
    void SetPositionTimes(f32 duration, f32 delay);
    void SetRotation(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration,
                     f32 delay);
    void SetRotationPath(const Path& path, const Parametric& curve, f32 duration, f32 delay);
    void SetScale(const Vector3& from, const Vector3& to, const Parametric& curve, f32 duration, f32 delay);
    void SetScaleTimes(f32 duration, f32 delay);

    void SetClock(f32 clock) { m_clock = clock; }
    f32 GetClock() const { return m_clock; }
    void Advance(f32 dt) { m_clock += dt; }

    // The value of one channel at the current clock.
    Vector3 GetChannel(i32 channel) const;
    Transform GetTransform() const;

    f32 GetDuration(i32 channel) const { return m_duration[channel]; }
    f32 GetDelay(i32 channel) const { return m_delay[channel]; }

private:
    void SetTimes(i32 channel, f32 duration, f32 delay);
    void SetPath(i32 channel, const Path& path, const Parametric& curve, f32 duration, f32 delay);

    Parametric m_curves[3];
    Path m_paths[3];
    f32 m_duration[3];
    f32 m_delay[3];
    f32 m_clock;
};
