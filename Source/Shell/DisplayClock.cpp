// A display's rate measured precisely over a long run (implementation).
#include "Shell/DisplayClock.h"

#include "Shell/Beats.h"

#include <algorithm>
#include <cmath>

using beats::Quantile;

namespace {

// The precise measure: every return of a swap that waits is a mark, counted in vblanks (of the
// period its beat tells) from the middle one on the beat of the last kCountFrom marks, so that a
// return woken so late that it passed for the next vblank's is counted one too many and no other
// with it. The marks start afresh after a second without a return, or kMostBeats vblanks (the
// count would be unsure), and where the frames' beat stayed beats::kRoughly or more from the one
// they are counted in for kMovedFor frames (a few returns woken late close together can make a
// whole part of the beat look like it for as long as they stay among the last frames). The line
// through them (see Fit) needs kEnoughBlocks blocks, and the rate is said to be measured where it
// is known within kClosely of a period.
constexpr f64 kNearBeat = 0.25;
constexpr f64 kClosely = 0.0005;
constexpr f64 kMostBeats = 32;
constexpr f64 kLongestSilence = 1.0;
constexpr size_t kMovedFor = 64;
constexpr size_t kEnoughBlocks = 8;
constexpr size_t kCountFrom = 8;

}  // namespace

void DisplayClock::Add(f64 returned, f64 period) {
    m_moved = m_count > 0 && std::abs(period - m_unit) > beats::kRoughly * m_unit ? m_moved + 1 : 0;
    if (m_count > 0) {
        const f64 since = returned - At(m_count - 1).at;
        if (since >= kLongestSilence || since > kMostBeats * m_unit || m_moved >= kMovedFor)
            Clear();
    }
    u64 tick = 0;
    if (m_count == 0) {
        m_unit = period;
    } else {
        std::array<const Mark*, kCountFrom> last{};
        const size_t n = std::min(m_count, kCountFrom);
        for (size_t i = 0; i < n; i++)
            last[i] = &At(m_count - n + i);
        const auto phase = [this](const Mark* m) { return m->at - static_cast<f64>(m->tick) * m_unit; };
        std::nth_element(last.begin(), last.begin() + n / 2, last.begin() + n,
                         [&](const Mark* x, const Mark* y) { return phase(x) < phase(y); });
        const Mark& from = *last[n / 2];
        tick = from.tick + static_cast<u64>(std::max(0.0, std::round((returned - from.at) / m_unit)));
        // A swap that waits returns once a vblank at most: of two in one, the first was late.
        if (tick <= At(m_count - 1).tick)
            return;
    }
    m_marks[m_next] = {returned, tick};
    m_next = (m_next + 1) % kMarks;
    m_count = std::min(m_count + 1, kMarks);
    if (m_count >= kEnoughBlocks * kMarksABlock)
        Fit();
}

// A return comes at its vblank or after it, later on a busier machine, and how busy the machine
// is changes: the line goes through the early returns of each block of kMarksABlock marks (the
// newest whole blocks): the eighth of the block's distances from their vblanks as counted, of
// those within kNearBeat of a period of the block's median (a return woken so late that it passed
// for the next vblank's comes early by most of a period), at the block's middle vblank. It is the
// least-squares line through those, known within twice its slope's standard error.
void DisplayClock::Fit() {
    const size_t blocks = m_count / kMarksABlock;
    const size_t first = m_count - blocks * kMarksABlock;
    std::array<f64, kMarks / kMarksABlock> early{}, middle{};
    for (size_t b = 0; b < blocks; b++) {
        std::array<f64, kMarksABlock> off{};
        for (size_t i = 0; i < kMarksABlock; i++) {
            const Mark& m = At(first + b * kMarksABlock + i);
            off[i] = m.at - static_cast<f64>(m.tick) * m_unit;
            middle[b] += static_cast<f64>(m.tick) / static_cast<f64>(kMarksABlock);
        }
        const f64 median = Quantile(off.data(), kMarksABlock, 0.5);
        size_t near = 0;
        for (size_t i = 0; i < kMarksABlock; i++)
            if (std::abs(off[i] - median) <= kNearBeat * m_unit)
                off[near++] = off[i];
        early[b] = Quantile(off.data(), near, 0.125);
    }
    f64 mx = 0, my = 0;
    for (size_t b = 0; b < blocks; b++)
        mx += middle[b] / static_cast<f64>(blocks), my += early[b] / static_cast<f64>(blocks);
    f64 sxx = 0, sxy = 0;
    for (size_t b = 0; b < blocks; b++)
        sxx += (middle[b] - mx) * (middle[b] - mx), sxy += (middle[b] - mx) * (early[b] - my);
    if (sxx <= 0)
        return;
    const f64 slope = sxy / sxx;
    f64 residuals = 0;
    for (size_t b = 0; b < blocks; b++) {
        const f64 r = early[b] - my - slope * (middle[b] - mx);
        residuals += r * r;
    }
    m_period = m_unit + slope;
    m_within = 2 * std::sqrt(residuals / static_cast<f64>(blocks - 2) / sxx);
}

f64 DisplayClock::Period() const {
    return m_period > 0 && m_within <= kClosely * m_period ? m_period : 0;
}
