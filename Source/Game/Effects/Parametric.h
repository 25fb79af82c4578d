// Parametric: an easing curve stored as equally spaced samples over t = 0..1 and read by linear
// interpolation. A new curve is linear ([0, 1]); MakeExponential and MakeSpring replace the
// samples by a simulated approach to 1 sampled every h seconds.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Types.h"

class Parametric {
public:
    Parametric();
    virtual ~Parametric() {}
    Parametric(const Parametric& other) = default;
    Parametric& operator=(const Parametric& other) = default;

    // The curve at t; callers clamp t to [0, 1] first. Fewer than two samples return t.
    virtual f32 Evaluate(f32 t) const;

    // x moves towards 1 by (1 - x) k h a step, from 0 until within 0.0001 of 1; ends with 1.
    void MakeExponential(f32 k, f32 h);
    // A damped spring pulled to 1 (stiffness k, damping c) from x = 0 at speed speed0; sampled
    // until it rests within 0.0001 of 1 at below 0.001 a second; ends with 1.
    void MakeSpring(f32 k, f32 speed0, f32 c, f32 h);
    void MakeLinear();
    void SetSamples(const f32* samples, i32 count);

    const Array<f32>& GetSamples() const { return m_samples; }

private:
    Array<f32> m_samples;
};
