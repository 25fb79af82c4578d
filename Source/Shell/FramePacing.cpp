// When the next frame is due (implementation).
#include "Shell/FramePacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rates a display may have; the system's word outside them (0, 1000) is not believed, and counts
// as kUnknownHz.
constexpr f64 kLowestHz = 24;
constexpr f64 kHighestHz = 1000;
constexpr f64 kUnknownHz = 60;
// A drawn frame less than this share of a period early is not held.
constexpr f64 kOnTime = 0.125;
// Frames more than this apart (a stall, a box waited for) tell nothing of the swap.
constexpr f64 kLongestGap = 0.25;

// Whether the swap waits. A swap that waits returns at a vblank however early or late its present
// began; one that returns at once returns a little after it began. So each drawn frame after
// another is a step: how much later than the last one's its present began, and how much later it
// returned, both taken on the beat of the returns (the least distance from a whole number of
// beats). Over the last kSteps steps (once there are kEnoughSteps):
// - The beat is the longest period, between a vblank of kHighestHz and one of kLowestHz, of which
//   nearly all the gaps from return to return (kAllOnBeat) are whole numbers (within kOnBeat of
//   it), or failing any, at least kMostOnBeat of them: a gap, or a whole part of one up to
//   kMostParts. Frames that took two vblanks and three fit a vblank's, not three; a few returns
//   woken late lie off it.
// - Where the returns keep to a beat, the frames point to a swap that waits if most steps returned
//   later by less than kFollowsFrom of how much later they began (the median share, which the
//   noise in a swap's own time or in when a busy machine wakes it spreads but does not move), and
//   the returns moved less on the beat than the begins did (the medians of how far), and to one
//   that returns at once if most followed by more. Steps that began on the beat at the same time as the one
//   before tell nothing: with too few others the frames point to neither. The share is taken
//   over the half of the steps that began the farthest apart, where the noise tells least. So that the begins
//   move where the frames' own work does not, every other frame the loop holds is held kProbe of a period
//   longer.
// - Returns that keep to no beat point to neither (a busy machine's late wake-ups), and, kSteps
//   frames in a row, to a swap that returns at once.
// The frames' lean goes one up for each that points to a swap that waits and one down for each
// that points to one that returns at once, within kSure of 0; the verdict is given, or changes,
// where it reaches either end.
constexpr f64 kProbe = 0.0625;
constexpr size_t kEnoughSteps = 12;
constexpr f64 kOnBeat = 0.1;
constexpr f64 kAllOnBeat = 0.9;
constexpr f64 kMostOnBeat = 0.6;
constexpr size_t kMostParts = 4;
constexpr f64 kFollowsFrom = 0.5;
constexpr i32 kSure = 8;

// Where the system tells a rate this many times the beat (within kWholeWithin of a whole number),
// the frames took that many vblanks each: the display's period is that part of the beat.
constexpr f64 kWholeWithin = 0.01;

// The precise measure: a return is a mark of the display's beat where it comes within kNearBeat
// of a period of a vblank of the line through the marks before (a later one was woken late);
// before there is a line (kEnoughMarks marks), the vblank is counted from the last mark, at most
// kMostBeats of the period after it. The marks start afresh after a second without one, and where
// the frames' beat stayed kBeatMoved or more from the one they are counted in for kMovedFor frames
// (a few returns woken late close together can make a whole part of the beat look like it for as
// long as they stay among the last frames).
constexpr f64 kNearBeat = 0.25;
constexpr size_t kEnoughMarks = 32;
constexpr f64 kMostBeats = 32;
constexpr f64 kLongestSilence = 1.0;
constexpr f64 kBeatMoved = 0.05;
constexpr size_t kMovedFor = 64;

bool Believed(f64 hz) {
    return hz >= kLowestHz && hz < kHighestHz;
}

f64 SaneHz(i32 hz) {
    return Believed(hz) ? static_cast<f64>(hz) : kUnknownHz;
}

// The value below which the given share of the values lie (the values are reordered).
f64 Quantile(f64* values, size_t count, f64 share) {
    const size_t at = std::min(count - 1, static_cast<size_t>(share * static_cast<f64>(count)));
    std::nth_element(values, values + at, values + count);
    return values[at];
}

// How far `gap` lies from a whole number of periods, as a share of the period.
f64 OffBeat(f64 gap, f64 period) {
    return std::abs(gap / period - std::round(gap / period));
}

// The beat the gaps keep to; 0 where they keep to none a display could have.
f64 BeatOf(const f64* gaps, size_t count) {
    std::array<f64, 64> sorted{};
    std::copy(gaps, gaps + count, sorted.begin());
    std::array<f64, 3 * kMostParts> candidates{};
    size_t candidateCount = 0;
    for (const f64 share : {0.1, 0.25, 0.5}) {
        const f64 gap = Quantile(sorted.data(), count, share);
        for (size_t parts = 1; parts <= kMostParts; parts++) {
            const f64 period = gap / static_cast<f64>(parts);
            if (period >= 1 / kHighestHz && period <= 1 / kLowestHz)
                candidates[candidateCount++] = period;
        }
    }
    // The longest first: every whole part of the beat fits as well as the beat itself.
    std::sort(candidates.begin(), candidates.begin() + candidateCount, [](f64 a, f64 b) { return a > b; });
    f64 beat = 0;
    for (const f64 share : {kAllOnBeat, kMostOnBeat})
        for (size_t c = 0; c < candidateCount && beat <= 0; c++) {
            size_t n = 0;
            for (size_t i = 0; i < count; i++)
                n += OffBeat(gaps[i], candidates[c]) <= kOnBeat;
            if (static_cast<f64>(n) >= share * static_cast<f64>(count))
                beat = candidates[c];
        }
    if (beat <= 0)
        return 0;
    // The period itself from every gap on it, over the beats in it.
    std::array<f64, 64> each{};
    size_t n = 0;
    for (size_t i = 0; i < count; i++)
        if (OffBeat(gaps[i], beat) <= kOnBeat)
            each[n++] = gaps[i] / std::max(1.0, std::round(gaps[i] / beat));
    return Quantile(each.data(), n, 0.5);
}

// `t` on the beat: the least it differs from a whole number of periods, with its sign.
f64 OnTheBeat(f64 t, f64 beat) {
    return t - std::round(t / beat) * beat;
}

}  // namespace

void DisplayClock::Add(f64 returned, f64 period) {
    m_moved = m_count > 0 && std::abs(period - m_unit) > kBeatMoved * m_unit ? m_moved + 1 : 0;
    if (m_count > 0 && (returned - At(m_count - 1).at >= kLongestSilence || m_moved >= kMovedFor))
        Clear();
    u64 tick = 0;
    if (m_count == 0) {
        m_unit = period;
    } else {
        const Mark& last = At(m_count - 1);
        const bool line = m_period > 0;
        const f64 beats = line ? (returned - m_origin) / m_period
                               : static_cast<f64>(last.tick) + (returned - last.at) / m_unit;
        const f64 whole = std::round(beats);
        if (std::abs(beats - whole) > kNearBeat || whole <= static_cast<f64>(last.tick) ||
            (!line && whole - static_cast<f64>(last.tick) > kMostBeats))
            return;
        tick = static_cast<u64>(whole);
    }
    m_marks[m_next] = {returned, tick};
    m_next = (m_next + 1) % kMarks;
    m_count = std::min(m_count + 1, kMarks);
    if (m_count >= kEnoughMarks)
        Fit();
}

// A return comes at its vblank or after it, later on a busier machine, and how busy the machine
// is changes: the line goes through the early returns of each block of kMarksABlock marks (the
// newest whole blocks): through the quarter of each block's distances from the line so far (a
// return woken so late it passed for the next vblank's comes early by that count, and is one of
// the few below it), at the block's middle vblank, as the median of the slopes between blocks at
// least half of them apart and the median of their places on it.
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
        early[b] = Quantile(off.data(), kMarksABlock, 0.25);
    }
    std::array<f64, kMarks> values{};
    size_t n = 0;
    for (size_t i = 0; i < blocks; i++)
        for (size_t j = i + std::max<size_t>(1, blocks / 2); j < blocks; j++)
            values[n++] = (early[j] - early[i]) / (middle[j] - middle[i]);
    const f64 period = m_unit + Quantile(values.data(), n, 0.5);
    for (size_t b = 0; b < blocks; b++)
        values[b] = early[b] + middle[b] * (m_unit - period);
    m_period = period;
    m_origin = Quantile(values.data(), blocks, 0.5);
}

FramePacing::FramePacing(i32 reportedHz) : m_systemHz(reportedHz), m_reportedHz(SaneHz(reportedHz)) {}

void FramePacing::SetReportedHz(i32 hz) {
    m_systemHz = hz;
    m_reportedHz = SaneHz(hz);
    m_verdict = Verdict::Unknown;
    m_lean = 0;
    m_stepCount = m_nextStep = 0;
    m_beat = 0;
    m_offBeat = 0;
    m_clock.Clear();
    m_afterFrame = false;
}

// The display's period from a beat of its vblanks (0: not measured).
f64 FramePacing::DisplayPeriod(f64 beat) const {
    if (beat <= 0 || !Believed(m_systemHz))
        return beat;
    const f64 vblanks = beat * m_reportedHz;
    const f64 whole = std::round(vblanks);
    return whole >= 2 && std::abs(vblanks - whole) <= kWholeWithin * whole ? beat / whole : beat;
}

f64 FramePacing::Period() const {
    const f64 measured = DisplayPeriod(m_beat);
    return m_verdict == Verdict::SwapWaits && measured > 0 ? measured : 1.0 / m_reportedHz;
}

void FramePacing::Start(f64 now) {
    m_due = now;
    m_drawn = m_swapPaced = m_held = m_late = 0;
    m_presents = 0;
    m_afterFrame = false;
}

void FramePacing::Restart(f64 now) {
    m_due = now;
    m_afterFrame = false;
}

void FramePacing::Presented(f64 began, f64 returned) {
    m_began = began;
    m_returned = returned;
    m_presents++;
}

// One more step: the verdict on the swap, and where it waits, the display's beat.
void FramePacing::Judge(const Step& step, f64 returned) {
    m_steps[m_nextStep] = step;
    m_nextStep = (m_nextStep + 1) % kSteps;
    m_stepCount = std::min(m_stepCount + 1, kSteps);
    if (m_stepCount < kEnoughSteps)
        return;
    std::array<f64, kSteps> gaps{}, began{}, moved{}, follows{};
    for (size_t i = 0; i < m_stepCount; i++)
        gaps[i] = m_steps[i].returned;
    const f64 beat = BeatOf(gaps.data(), m_stepCount);
    m_offBeat = beat > 0 ? 0 : m_offBeat + 1;
    i32 points = m_offBeat >= kSteps ? -1 : 0;
    if (beat > 0) {
        // The steps that began farthest apart on the beat: the half of them, of those that did not
        // begin at the same time.
        size_t n = 0;
        for (size_t i = 0; i < m_stepCount; i++)
            if (const f64 apart = std::abs(OnTheBeat(m_steps[i].began, beat)); apart > 1e-6)
                began[n++] = apart;
        const f64 farApart = n > 0 ? Quantile(began.data(), n, 0.5) : 0;
        size_t far = 0;
        for (size_t i = 0; i < m_stepCount && n >= kEnoughSteps; i++) {
            const f64 apart = OnTheBeat(m_steps[i].began, beat);
            if (std::abs(apart) > 1e-6 && std::abs(apart) >= farApart)
                follows[far++] = OnTheBeat(m_steps[i].returned, beat) / apart;
        }
        // How far the returns moved on the beat, against how far the begins did.
        for (size_t i = 0; i < m_stepCount; i++)
            moved[i] = std::abs(OnTheBeat(m_steps[i].returned, beat));
        const bool keptCloser = Quantile(moved.data(), m_stepCount, 0.5) < farApart;
        if (n >= kEnoughSteps)
            points = Quantile(follows.data(), far, 0.5) >= kFollowsFrom ? -1 : keptCloser ? 1 : 0;
    }
    m_lean = std::clamp(m_lean + points, -kSure, kSure);
    if (m_lean == kSure)
        m_verdict = Verdict::SwapWaits;
    else if (m_lean == -kSure)
        m_verdict = Verdict::ReturnsAtOnce;
    if (m_verdict != Verdict::SwapWaits)
        return;
    // A few late returns may hide the beat of the last frames: the one before stands.
    if (beat > 0)
        m_beat = beat;
    if (m_beat > 0)
        m_clock.Add(returned, DisplayPeriod(m_beat));
}

f64 FramePacing::TurnEnded(f64 now, bool drawn) {
    const bool presentedOnce = m_presents == 1;
    m_presents = 0;
    if (!drawn) {
        m_afterFrame = false;
        return Schedule(now, false);
    }
    m_drawn++;
    bool late = false;
    if (presentedOnce) {
        const f64 gap = m_returned - m_lastReturned;
        if (m_afterFrame && gap > 0 && gap < kLongestGap) {
            late = gap > 1.5 * Period();
            Judge({m_began - m_lastBegan, gap}, m_returned);
        }
        m_lastBegan = m_began;
        m_lastReturned = m_returned;
    }
    m_afterFrame = presentedOnce;
    if (m_verdict == Verdict::SwapWaits) {
        m_swapPaced++;
        m_late += late;
        m_due = now;
        return now;
    }
    return Schedule(now, true);
}

// The loop's own count, for a swap not shown to wait and for turns that draw nothing.
f64 FramePacing::Schedule(f64 now, bool drawn) {
    const f64 period = Period();
    m_due += period;
    if (drawn)
        m_late += m_due < now - kOnTime * period;
    if (m_due < now - period)
        m_due = now;
    if (!drawn)
        return m_due;
    // Every other frame held a little longer: the probe.
    m_probing = !m_probing;
    const f64 due = m_due + (m_probing ? kProbe * period : 0);
    if (due - now <= kOnTime * period)
        return now;
    m_held++;
    return due;
}

std::string FramePacing::Describe() const {
    const f64 drawn = static_cast<f64>(std::max<u64>(m_drawn, 1));
    const f64 late = static_cast<f64>(m_late);
    const f64 held = static_cast<f64>(m_held);
    const bool bySwap = m_swapPaced * 2 > m_drawn;
    // The display's rate: as measured where the swap paced the frames and enough of its returns
    // kept to the beat; roughly where only the last frames' beat tells it; else as the system
    // tells it.
    char rate[96];
    if (bySwap && m_clock.Period() > 0)
        snprintf(rate, sizeof rate, "%.2f Hz as measured", 1.0 / DisplayPeriod(m_clock.Period()));
    else if (bySwap && m_beat > 0)
        snprintf(rate, sizeof rate, "%.1f Hz or so (too few returns kept to its beat to measure it closely)",
                 1.0 / DisplayPeriod(m_beat));
    else
        snprintf(rate, sizeof rate, "%.0f Hz", m_reportedHz);
    char told[64];
    if (m_systemHz <= 0)
        snprintf(told, sizeof told, "the system tells no rate");
    else
        snprintf(told, sizeof told, "the system tells %d Hz%s", m_systemHz,
                 Believed(m_systemHz) ? "" : ", which no display has");
    char text[400];
    if (late * 2 > drawn)
        snprintf(
            text, sizeof text,
            "behind the display: most frames took longer than a period of its %s (%s; frames late %.0f%%)",
            rate, told, 100.0 * late / drawn);
    else if (bySwap)
        snprintf(text, sizeof text,
                 "paced by the swap, which waits for the display, at its %s (%s; frames late %.1f%%)", rate,
                 told, 100.0 * late / drawn);
    else if (held * 4 > drawn - late)
        snprintf(
            text, sizeof text,
            "held by the loop (the swap returned at once) to the display's %s (%s; frames early and held "
            "%.0f%%, late %.0f%%)",
            rate, told, 100.0 * held / drawn, 100.0 * late / drawn);
    else
        snprintf(text, sizeof text,
                 "on time by themselves, neither held by the loop nor measured to wait for the swap, at the "
                 "display's %s (%s; frames early and held %.0f%%, late %.0f%%)",
                 rate, told, 100.0 * held / drawn, 100.0 * late / drawn);
    return text;
}
