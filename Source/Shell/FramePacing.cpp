// When the next frame is due (implementation).
#include "Shell/FramePacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr f64 kUnknownHz = 60;
// Rates a display may have; the system's word outside them (0, 1000) is not believed.
constexpr f64 kLowestHz = 24;
constexpr f64 kHighestHz = 500;
// A drawn frame less than this share of a period early is not held.
constexpr f64 kOnTime = 0.125;
// A present that took this long, and this share of the time since the last frame's return, waited
// for the display (the swap returns at once in well under a millisecond): until the swap is
// measured, its frame is not held.
constexpr f64 kWaitedSeconds = 0.0005;
constexpr f64 kWaitedShare = 0.3;
// The swap is judged on this many frames in a row, of the last kSamples.
constexpr size_t kEnoughSamples = 12;
// A swap that waits for the display returns on its beat: the times from return to return are
// whole numbers of the display's period whatever the frames' own times were (held or not, on time
// or late). The beat is the longest period, a whole part (up to kMostParts) of a short gap, of which
// the gaps are whole numbers within kOnBeat of it (their interquartile range). Where the gaps keep to
// such a beat far more closely than the frames' own times keep to anything (the times from a
// return to the next present), the swap waits for the display; where they keep to their beat, or
// spread, no more closely than the frames' times, the swap returns at once (frames held to a
// steady rate of the loop's keep to its beat just as closely as the frames' times do). Between the two bounds
// the verdict stays as it was, and so it does where the frames' times spread less than the clock's noise
// (nothing tells the two apart then). A swap that waits takes a while, most times; one that mostly returns
// within kWaitedSeconds does not wait. A verdict once given changes only when kSteadyFrames more frames
// pointed to the other one than to it (a busy machine's noise may make a held frame look on the beat now and
// then, or a waiting swap's returns off it).
constexpr size_t kMostParts = 4;
constexpr f64 kOnBeat = 0.1;
constexpr f64 kSwapWaitsBelow = 0.4;
constexpr f64 kReturnsAtOnceAbove = 0.7;
constexpr f64 kLeastSpread = 0.0001;
constexpr u32 kSteadyFrames = 8;
// A gap between two frames longer than this (a stall, a box waited for) says nothing of the beat.
constexpr f64 kLongestGap = 0.25;
// A gap counts towards the display's period over a long run when it is within this share of a
// whole number of beats, and of no more beats than this (a long gap's count may be off by one
// where the beat is not yet known closely, as while the game loads); the long run is dropped when the beat of
// the last frames moved this far from it.
constexpr f64 kNearBeat = 0.25;
constexpr f64 kMostBeats = 4;
constexpr f64 kBeatMoved = 0.05;

f64 SaneHz(i32 hz) {
    const f64 f = static_cast<f64>(hz);
    return f >= kLowestHz && f <= kHighestHz ? f : kUnknownHz;
}

// The value below which the given share of the values lie (the values are reordered).
f64 Quantile(f64* values, size_t count, f64 share) {
    const size_t at = std::min(count - 1, static_cast<size_t>(share * static_cast<f64>(count)));
    std::nth_element(values, values + at, values + count);
    return values[at];
}

f64 Spread(f64* values, size_t count) {
    return Quantile(values, count, 0.75) - Quantile(values, count, 0.25);
}

// The beat the gaps keep to, and how closely (the spread of their distances from whole numbers of
// it); a beat of 0 when they keep to none a display could have.
struct Beat {
    f64 period = 0, spread = 0;
};

Beat BeatOf(const f64* gaps, size_t count) {
    f64 sorted[64];
    count = std::min(count, sizeof sorted / sizeof sorted[0]);
    std::copy(gaps, gaps + count, sorted);
    const f64 shortGap = Quantile(sorted, count, 0.1);
    for (size_t parts = 1; parts <= kMostParts; parts++) {
        const f64 period = shortGap / static_cast<f64>(parts);
        if (period < 1.0 / kHighestHz)
            break;
        f64 off[64];
        for (size_t i = 0; i < count; i++)
            off[i] = gaps[i] - std::round(gaps[i] / period) * period;
        const f64 spread = Spread(off, count);
        if (spread > kOnBeat * period)
            continue;
        // The period itself from every gap, over the beats in it (the short gap is one of the
        // shortest, so short by the clock's noise).
        f64 each[64];
        for (size_t i = 0; i < count; i++)
            each[i] = gaps[i] / std::max(1.0, std::round(gaps[i] / period));
        return {Quantile(each, count, 0.5), spread};
    }
    return {};
}

}  // namespace

FramePacing::FramePacing(i32 reportedHz) : m_systemHz(reportedHz), m_reportedHz(SaneHz(reportedHz)) {}

void FramePacing::SetReportedHz(i32 hz) {
    m_systemHz = hz;
    m_reportedHz = SaneHz(hz);
    m_verdict = Verdict::Unknown;
    m_against = 0;
    m_sampleCount = m_nextSample = 0;
    m_beat = m_beatSpan = 0;
    m_beatTicks = 0;
    m_afterFrame = false;
}

f64 FramePacing::MeasuredPeriod() const {
    if (m_beatTicks >= kSamples)
        return m_beatSpan / static_cast<f64>(m_beatTicks);
    return m_beat;
}

f64 FramePacing::Period() const {
    const f64 measured = MeasuredPeriod();
    if (SwapWaits() && measured > 0)
        return measured;
    return 1.0 / m_reportedHz;
}

void FramePacing::Start(f64 now) {
    m_due = now;
    m_drawn = m_swapPaced = m_held = m_late = 0;
    m_presents = 0;
    m_lastReturned = now;
    m_afterFrame = false;
}

void FramePacing::Restart(f64 now) {
    m_due = now;
    m_lastReturned = now;
    m_afterFrame = false;
}

void FramePacing::Presented(f64 began, f64 returned) {
    m_began = began;
    m_returned = returned;
    m_presents++;
}

// One more frame after another: the verdict on the swap, and the display's beat.
void FramePacing::Measure(const Sample& s) {
    m_samples[m_nextSample] = s;
    m_nextSample = (m_nextSample + 1) % kSamples;
    m_sampleCount = std::min(m_sampleCount + 1, kSamples);
    if (m_sampleCount < kEnoughSamples)
        return;
    f64 before[kSamples], gaps[kSamples], presents[kSamples];
    for (size_t i = 0; i < m_sampleCount; i++) {
        before[i] = m_samples[i].before;
        gaps[i] = m_samples[i].gap;
        presents[i] = m_samples[i].present;
    }
    const Beat beat = BeatOf(gaps, m_sampleCount);
    const f64 spreadBefore = Spread(before, m_sampleCount);
    // Gaps that keep to no beat spread as they do.
    const f64 spreadGaps = beat.period > 0 ? beat.spread : Spread(gaps, m_sampleCount);
    Verdict points = Verdict::Unknown;
    if (Quantile(presents, m_sampleCount, 0.5) < kWaitedSeconds)
        points = Verdict::ReturnsAtOnce;
    else if (spreadBefore >= kLeastSpread && beat.period > 0 && spreadGaps < kSwapWaitsBelow * spreadBefore)
        points = Verdict::SwapWaits;
    else if (spreadBefore >= kLeastSpread && spreadGaps > kReturnsAtOnceAbove * spreadBefore)
        points = Verdict::ReturnsAtOnce;
    if (points != Verdict::Unknown && points == m_verdict) {
        m_against -= m_against > 0;
    } else if (points != Verdict::Unknown &&
               (m_verdict == Verdict::Unknown || ++m_against >= kSteadyFrames)) {
        m_verdict = points;
        m_against = 0;
    }
    // The display's beat is measured where the swap waits for it (and kept while it does not).
    if (m_verdict != Verdict::SwapWaits || beat.period <= 0)
        return;
    m_beat = beat.period;
    // Over a long run the display's period is the time from return to return over the vblanks
    // between, summed over the gaps that keep to the beat: over a run of such gaps one after
    // another, only how late its first and last returns came counts.
    if (m_beatTicks > 0 &&
        std::abs(m_beatSpan / static_cast<f64>(m_beatTicks) - m_beat) > kBeatMoved * m_beat) {
        m_beatSpan = 0;
        m_beatTicks = 0;
    }
    const f64 beats = s.gap / m_beat;
    const f64 whole = std::round(beats);
    if (whole < 1 || whole > kMostBeats || std::abs(beats - whole) > kNearBeat)
        return;
    m_beatSpan += s.gap;
    m_beatTicks += static_cast<u64>(whole);
}

f64 FramePacing::TurnEnded(f64 now, bool drawn) {
    const bool presentedOnce = m_presents == 1;
    m_presents = 0;
    if (!drawn) {
        m_afterFrame = false;
        m_lastReturned = now;
        return Schedule(now, false);
    }
    m_drawn++;
    bool waited = false, late = false;
    if (presentedOnce) {
        const f64 took = m_returned - m_began;
        const f64 gap = m_returned - m_lastReturned;
        waited = took >= kWaitedSeconds && took >= kWaitedShare * gap;
        if (m_afterFrame && gap > 0 && gap < kLongestGap) {
            const f64 beat = MeasuredPeriod();
            late = beat > 0 && gap > 1.5 * beat;
            Measure({m_began - m_lastReturned, took, gap});
        }
        m_lastReturned = m_returned;
        m_afterFrame = true;
    } else {
        m_lastReturned = now;
        m_afterFrame = false;
    }
    // The swap paces the frames where it was measured to wait, and, until it is measured, where
    // this frame's present waited.
    if (m_verdict == Verdict::SwapWaits || (m_verdict == Verdict::Unknown && waited)) {
        m_swapPaced++;
        m_late += late;
        m_due = now;
        return now;
    }
    return Schedule(now, true);
}

// The loop's own count, for a swap that returns at once and for turns that draw nothing.
f64 FramePacing::Schedule(f64 now, bool drawn) {
    const f64 period = Period();
    m_due += period;
    if (drawn)
        m_late += m_due < now - kOnTime * period;
    if (m_due < now - period)
        m_due = now;
    if (!drawn)
        return m_due;
    if (m_due - now <= kOnTime * period)
        return now;
    m_held++;
    return m_due;
}

std::string FramePacing::Describe() const {
    const f64 drawn = static_cast<f64>(std::max<u64>(m_drawn, 1));
    const f64 late = static_cast<f64>(m_late);
    const bool bySwap = m_swapPaced * 2 > m_drawn;
    const f64 measured = MeasuredPeriod();
    const f64 hz = bySwap && measured > 0 ? 1.0 / measured : m_reportedHz;
    char told[64];
    if (m_systemHz <= 0)
        snprintf(told, sizeof told, "the system tells no rate");
    else
        snprintf(told, sizeof told, "the system tells %d Hz%s", m_systemHz,
                 SaneHz(m_systemHz) == static_cast<f64>(m_systemHz) ? "" : ", which no display has");
    char text[320];
    if (late * 2 > drawn)
        snprintf(text, sizeof text,
                 "behind the display: most frames took longer than a period of its %.2f Hz (%s; frames late "
                 "%.0f%%)",
                 hz, told, 100.0 * late / drawn);
    else if (bySwap)
        snprintf(text, sizeof text,
                 "paced by the swap, which waits for the display, at its %.2f Hz as measured (%s; frames "
                 "late %.1f%%)",
                 hz, told, 100.0 * late / drawn);
    else if (m_held * 4 > m_drawn - m_late)
        snprintf(text, sizeof text,
                 "held by the loop (the swap returned at once) to the display's %.0f Hz (%s; frames early "
                 "and held %.0f%%, late %.0f%%)",
                 hz, told, 100.0 * static_cast<f64>(m_held) / drawn, 100.0 * late / drawn);
    else
        snprintf(text, sizeof text,
                 "on time by themselves, neither held by the loop nor measured to wait for the swap, at the "
                 "display's %.0f Hz (%s; frames early and held %.0f%%, late %.0f%%)",
                 hz, told, 100.0 * static_cast<f64>(m_held) / drawn, 100.0 * late / drawn);
    return text;
}
