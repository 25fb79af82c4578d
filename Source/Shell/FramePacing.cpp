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
// A swap that waits for the display returns on its beat, and its wait takes up whatever the
// frame's own time (from the last return to this present, a hold included) left of the display's
// period: the present's time falls by as much as the frame's own time grows (see SlopeOf), and the
// gaps from return to return keep to the beat more closely than the frames' own times keep to
// anything. Both must point to it: a present that waits for a display server busy with the frame
// before also shortens as the frame's own time grows, and frames the loop holds keep to its beat
// however their own times spread. So the swap waits where the slope is below kWaitsBelow (near -1)
// and the gaps spread less than kSwapWaitsBelow of the frames' times. It returns at once where
// the slope is near 0 (above kAtOnceAbove) and the gaps spread more than
// kReturnsAtOnceAbove of the frames' times: a machine's noise in when the swap wakes spreads the
// gaps too, but leaves the slope near -1. It does not wait either where it was taken to, but kept to
// no beat a display could have for kSamples frames in a row. Between the bounds, or where the frames'
// times spread less than the clock's noise, the verdict stays as it was. A swap that mostly returns
// within kWaitedSeconds does not wait. The first verdict is given once kFirstFrames frames in a
// row pointed to it (until then a frame whose present waited is not held); a verdict once given
// changes only when kSteadyFrames more frames pointed to the other one than to it.
constexpr f64 kWaitsBelow = -0.6;
constexpr f64 kAtOnceAbove = -0.4;
constexpr f64 kSwapWaitsBelow = 0.4;
constexpr f64 kReturnsAtOnceAbove = 0.7;
constexpr f64 kLeastSpread = 0.0001;
constexpr u32 kSteadyFrames = 8;
constexpr u32 kFirstFrames = 4;
// The beat of the returns is the longest period of which kMostOnBeat of the gaps from return to
// return are whole numbers within kOnBeat of it: a short or a middling gap, or a whole part of one
// up to kMostParts (a frame that took two vblanks, a late return before an early one). A shorter
// one fits as well, and so do the gaps around a return woken late to any short enough period.
constexpr size_t kMostParts = 4;
constexpr f64 kOnBeat = 0.1;
constexpr f64 kMostOnBeat = 0.6;
// A gap between two frames longer than this (a stall, a box waited for) says nothing of the beat.
constexpr f64 kLongestGap = 0.25;
// A return marks the display's beat over a long run when it comes within this share of a period of
// a vblank of the line through the marks before (a return later than that was woken late); before
// there is a line, the vblank is counted from the last mark, at most kMostBeats of the short-run
// beat after it. The marks start afresh after a return kLongestSilence or more after the last
// (kLongestSilenceOnALine where there is a line, which keeps to the beat that long), and when
// the short-run beat stayed kBeatMoved or more away from the long run's for kBeatMovedFrames frames
// (a few returns woken late close together can make a whole part of the beat look like it for as
// long as they stay among the last frames).
constexpr f64 kNearBeat = 0.25;
constexpr f64 kMostBeats = 4;
constexpr f64 kLongestSilence = 1.0;
constexpr f64 kLongestSilenceOnALine = 10.0;
constexpr f64 kBeatMoved = 0.05;
constexpr u32 kBeatMovedFrames = 64;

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
    f64 candidates[4 * kMostParts];
    size_t candidateCount = 0;
    for (const f64 share : {0.1, 0.25, 0.5}) {
        const f64 gap = Quantile(sorted, count, share);
        for (size_t parts = 1; parts <= kMostParts && gap / static_cast<f64>(parts) >= 1.0 / kHighestHz;
             parts++)
            candidates[candidateCount++] = gap / static_cast<f64>(parts);
    }
    // The longest first: every whole part of the beat fits as well as the beat itself.
    std::sort(candidates, candidates + candidateCount, [](f64 a, f64 b) { return a > b; });
    for (size_t c = 0; c < candidateCount; c++) {
        const f64 period = candidates[c];
        f64 off[64];
        size_t near = 0;
        for (size_t i = 0; i < count; i++) {
            off[i] = gaps[i] - std::round(gaps[i] / period) * period;
            near += std::abs(off[i]) <= kOnBeat * period;
        }
        if (static_cast<f64>(near) < kMostOnBeat * static_cast<f64>(count))
            continue;
        const f64 spread = Spread(off, count);
        // The period itself from every gap, over the beats in it.
        f64 each[64];
        for (size_t i = 0; i < count; i++)
            each[i] = gaps[i] / std::max(1.0, std::round(gaps[i] / period));
        return {Quantile(each, count, 0.5), spread};
    }
    return {};
}

// How the presents' times follow the frames' own times before them: the median of the slopes
// between every two frames whose own times differ, by less than a quarter of the beat (or of a
// short gap where the gaps keep to none) (Theil and Sen's estimator). Where the swap waits, a
// present takes what the frame's own
// time left of a vblank, so each slope is -1 but for the noise in when the swap woke, which is as
// likely to raise it as to lower it, and so leaves the median where it is however large it is;
// where the swap does not wait, the slopes spread about 0. Two presents' times are compared within
// half a beat of each other (one of two frames may have waited a vblank more). NaN where too few
// frames' own times differ.
f64 SlopeOf(const f64* before, const f64* present, const f64* gaps, size_t count, f64 beat) {
    f64 slopes[64 * 63 / 2];
    count = std::min<size_t>(count, 64);
    f64 sorted[64];
    std::copy(gaps, gaps + count, sorted);
    const f64 closest = (beat > 0 ? beat : Quantile(sorted, count, 0.1)) / 4;
    size_t n = 0;
    for (size_t i = 0; i < count; i++)
        for (size_t j = i + 1; j < count; j++) {
            const f64 apart = before[j] - before[i];
            if (std::abs(apart) <= 1e-6 || std::abs(apart) > closest)
                continue;
            f64 more = present[j] - present[i];
            if (beat > 0)
                more -= std::round(more / beat) * beat;
            slopes[n++] = more / apart;
        }
    if (n < kEnoughSamples)
        return std::nan("");
    return Quantile(slopes, n, 0.5);
}

}  // namespace

FramePacing::FramePacing(i32 reportedHz) : m_systemHz(reportedHz), m_reportedHz(SaneHz(reportedHz)) {}

void FramePacing::SetReportedHz(i32 hz) {
    m_systemHz = hz;
    m_reportedHz = SaneHz(hz);
    m_verdict = m_pointed = Verdict::Unknown;
    m_against = 0;
    m_sampleCount = m_nextSample = 0;
    m_beat = m_period = m_origin = 0;
    m_markCount = m_nextMark = 0;
    m_beatOff = m_offBeat = 0;
    m_afterFrame = false;
}

f64 FramePacing::MeasuredPeriod() const {
    return m_period > 0 ? m_period : m_beat;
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
void FramePacing::Measure(const Sample& s, f64 returned) {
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
    const f64 slope = SlopeOf(before, presents, gaps, m_sampleCount, beat.period);
    const f64 spreadBefore = Spread(before, m_sampleCount);
    // Gaps that keep to no beat spread as they do.
    const f64 spreadGaps = beat.period > 0 ? beat.spread : Spread(gaps, m_sampleCount);
    const bool timesSpread = spreadBefore >= kLeastSpread;
    Verdict points = Verdict::Unknown;
    if (Quantile(presents, m_sampleCount, 0.5) < kWaitedSeconds)
        points = Verdict::ReturnsAtOnce;
    else if (beat.period > 0 && slope < kWaitsBelow && timesSpread &&
             spreadGaps < kSwapWaitsBelow * spreadBefore)
        points = Verdict::SwapWaits;
    else if (slope > kAtOnceAbove && timesSpread && spreadGaps > kReturnsAtOnceAbove * spreadBefore)
        points = Verdict::ReturnsAtOnce;
    else if (m_verdict == Verdict::SwapWaits && m_offBeat >= kSamples)
        points = Verdict::ReturnsAtOnce;
    // The first verdict comes once kFirstFrames frames in a row pointed to it.
    if (m_verdict == Verdict::Unknown) {
        m_against = points != Verdict::Unknown && points == m_pointed ? m_against + 1 : 1;
        m_pointed = points;
    }
    if (points != Verdict::Unknown && points == m_verdict) {
        m_against -= m_against > 0;
    } else if (points != Verdict::Unknown &&
               (m_verdict == Verdict::Unknown ? m_against >= kFirstFrames : ++m_against >= kSteadyFrames)) {
        m_verdict = points;
        m_against = 0;
        // Marks from before the swap was last taken to wait may lie off its beat now.
        m_offBeat = 0;
        m_markCount = 0;
    }
    // The display's beat is measured where the swap waits for it (and kept while it does not).
    if (m_verdict != Verdict::SwapWaits)
        return;
    if (beat.period > 0) {
        m_beat = beat.period;
        if (m_period > 0 && std::abs(m_beat - m_period) > kBeatMoved * m_period) {
            if (++m_beatOff >= kBeatMovedFrames) {
                m_markCount = 0;
                m_period = 0;
                m_beatOff = 0;
            }
        } else {
            m_beatOff = 0;
        }
    }
    // A few late returns may hide the beat of the last frames; the long run's line still tells
    // whether this one came on it.
    if (m_beat > 0)
        MarkReturn(returned);
}

// A return on the display's beat is one more mark of it; over a long run the display's period is
// the slope of the line through the marks.
void FramePacing::MarkReturn(f64 returned) {
    auto markAt = [this](size_t i) -> Mark& {
        return m_marks[(m_nextMark + kMarks - m_markCount + i) % kMarks];
    };
    const bool line = m_markCount >= kSamples && m_period > 0;
    // The vblanks are counted in the long run's period where there is one, else in the short
    // run's beat, which may still change (frames that took two vblanks each while the game
    // loaded): counted in another, the marks start afresh.
    const f64 unit = m_period > 0 ? m_period : m_beat;
    if (m_markCount > 0 &&
        (returned - markAt(m_markCount - 1).at >= (line ? kLongestSilenceOnALine : kLongestSilence) ||
         std::abs(unit - m_markUnit) > kBeatMoved * m_markUnit))
        m_markCount = 0;
    u64 tick = 0;
    if (m_markCount == 0) {
        m_markUnit = unit;
    } else {
        const Mark& last = markAt(m_markCount - 1);
        const f64 beats = line ? (returned - m_origin) / m_period
                               : static_cast<f64>(last.tick) + (returned - last.at) / unit;
        const f64 whole = std::round(beats);
        if (std::abs(beats - whole) > kNearBeat || whole <= static_cast<f64>(last.tick) ||
            (!line && whole - static_cast<f64>(last.tick) > kMostBeats)) {
            m_offBeat++;
            return;
        }
        tick = static_cast<u64>(whole);
    }
    m_offBeat = 0;
    m_marks[m_nextMark] = {returned, tick};
    m_nextMark = (m_nextMark + 1) % kMarks;
    m_markCount = std::min(m_markCount + 1, kMarks);
    if (m_markCount < kSamples)
        return;
    // A return comes at its vblank or after it, later on a busier machine, and how busy the
    // machine is changes: the line goes through the early returns of each block of kMarksABlock
    // marks (the newest whole blocks): through the quarter of each block's distances from the
    // line so far (a return woken so late it passed for the next vblank's comes early by that
    // count, and is one of the few below it), at the block's middle vblank, as the median of the
    // slopes between blocks at least half of them apart and the median of their places on it.
    const size_t blocks = m_markCount / kMarksABlock;
    const size_t first = m_markCount - blocks * kMarksABlock;
    f64 early[kMarks / kMarksABlock], middle[kMarks / kMarksABlock];
    for (size_t b = 0; b < blocks; b++) {
        f64 off[kMarksABlock];
        middle[b] = 0;
        for (size_t i = 0; i < kMarksABlock; i++) {
            const Mark& m = markAt(first + b * kMarksABlock + i);
            off[i] = m.at - static_cast<f64>(m.tick) * unit;
            middle[b] += static_cast<f64>(m.tick) / static_cast<f64>(kMarksABlock);
        }
        early[b] = Quantile(off, kMarksABlock, 0.25);
    }
    f64 values[kMarks];
    size_t n = 0;
    for (size_t i = 0; i < blocks; i++)
        for (size_t j = i + std::max<size_t>(1, blocks / 2); j < blocks; j++)
            values[n++] = (early[j] - early[i]) / (middle[j] - middle[i]);
    m_period = unit + Quantile(values, n, 0.5);
    for (size_t b = 0; b < blocks; b++)
        values[b] = early[b] + middle[b] * (unit - m_period);
    m_origin = Quantile(values, blocks, 0.5);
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
            Measure({m_began - m_lastReturned, took, gap}, m_returned);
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
