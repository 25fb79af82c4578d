// Parametric: easing curves as sampled values (implementation).
#include "Game/Effects/Parametric.h"

#include <cmath>

namespace {
// A curve is finished once it lies this close to 1 (and, for a spring, moves slower than
// kSpringRestSpeed per second).
constexpr f32 kSettleDistance = 0.0001f;
constexpr f32 kSpringRestSpeed = 0.001f;
// Guards against parameters that never settle (a rate of 0, a spring without stiffness): no curve
// of the game needs more samples than this.
constexpr i32 kMaxSamples = 1 << 16;
}  // namespace

Parametric::Parametric() {
    MakeLinear();
}

void Parametric::MakeLinear() {
    m_samples.RemoveAll();
    m_samples.Add(0.0f);
    m_samples.Add(1.0f);
}

void Parametric::SetSamples(const f32* samples, i32 count) {
    m_samples.RemoveAll();
    for (i32 i = 0; i < count; ++i)
        m_samples.Add(samples[i]);
}

f32 Parametric::Evaluate(f32 t) const {
    i32 n = m_samples.GetCount();
    if (n < 2)
        return t;
    f32 last = static_cast<f32>(n - 1);
    i32 i = static_cast<i32>(last * t);
    if (i > n - 2)
        i = n - 2;
    if (i < 0)
        return t;
    f32 t0 = static_cast<f32>(i) / last;
    f32 t1 = static_cast<f32>(i + 1) / last;
    f32 w = (t - t0) / (t1 - t0);
    return (1.0f - w) * m_samples[i] + w * m_samples[i + 1];
}

void Parametric::MakeExponential(f32 k, f32 h) {
    m_samples.RemoveAll();
    f32 x = 0.0f;
    do {
        m_samples.Add(x);
        x += (1.0f - x) * k * h;
    } while (std::fabs(1.0f - x) > kSettleDistance && m_samples.GetCount() < kMaxSamples);
    m_samples.Add(1.0f);
}

void Parametric::MakeSpring(f32 k, f32 speed0, f32 c, f32 h) {
    m_samples.RemoveAll();
    f32 x = 0.0f;
    f32 v = speed0;
    while ((std::fabs(1.0f - x) > kSettleDistance || std::fabs(v) > kSpringRestSpeed) &&
           m_samples.GetCount() < kMaxSamples) {
        m_samples.Add(x);
        f32 a = k * (1.0f - x) - c * v;
        x += v * h + a * h * h / 2.0f;
        v += a * h;
    }
    m_samples.Add(1.0f);
}
