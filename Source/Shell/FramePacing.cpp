// When the next frame is due (implementation).
#include "Shell/FramePacing.h"

namespace {
constexpr f64 kUnknownHz = 60;
// A drawn frame less than this share of a period early is not held: the swap that waits for the
// display gives frames on time give or take a little.
constexpr f64 kOnTime = 0.125;
}  // namespace

FramePacing::FramePacing(i32 hz) : m_hz(hz > 0 ? static_cast<f64>(hz) : kUnknownHz) {}

void FramePacing::Start(f64 now) {
    m_due = now;
    m_drawn = m_held = m_late = 0;
}

f64 FramePacing::TurnEnded(f64 now, bool drawn) {
    const f64 period = Period();
    m_due += period;
    if (drawn) {
        m_drawn++;
        m_late += m_due < now - kOnTime * period;
    }
    if (m_due < now - period)
        m_due = now;
    if (!drawn)
        return m_due;
    if (m_due - now <= kOnTime * period)
        return now;
    m_held++;
    return m_due;
}
