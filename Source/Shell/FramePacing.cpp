// When the next frame is due (implementation).
#include "Shell/FramePacing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
//   enough gaps from return to return are whole numbers (a gap, or a whole part of one up to
//   kMostParts), tried in the order of kFits: nearly all within a tenth of it, else most of them,
//   else, on a machine so busy that it wakes the game up to a third of a period late, nearly all
//   within that. Frames that took two vblanks and three fit a vblank's, not three; a few returns
//   woken late lie off it. Where none fits, the returns may still gather on a beat: see
//   GatheredBeat.
// - Where the returns keep to a beat, the frames point to a swap that waits if most steps returned
//   later by less than kFollowsFrom of how much later they began, on the finest beat they keep
//   to (the median share, which the noise in a swap's own time or in when a busy machine wakes it
//   spreads but does not move), by kErrors of its standard errors and more (so that a swap that
//   returns at once, whose returns that noise spreads about as far as the begins moved, does not
//   pass for one that waits), and
//   the returns moved less on the beat than the begins did (the medians of how far) and by no
//   more than kSteady of a period (where a beat was found by chance among scattered returns, they
//   move by a quarter of it); and to one that returns at once if most followed by more. Steps
//   that began on the beat at the same time as the one before tell nothing: with too few others
//   the frames point to neither. The share is taken over the half of the steps that began the
//   farthest apart, where the noise tells least. So that the begins move where the frames' own
//   work does not, every other frame the loop holds is held kProbe of a period longer.
// - Returns that keep to no beat point to neither (a busy machine's late wake-ups; where the swap
//   has not been shown to wait, the loop holds the frames all the same).
// - Once the swap was shown to wait, nothing holds the frames. They point to one that returns at
//   once where their returns followed the begins, as before, or where they point to neither but
//   most of them came less than kFaster of the display's period apart: a swap that waits returns
//   once a vblank at most.
// The frames' lean goes one up for each that points to a swap that waits and one down for each
// that points to one that returns at once, within kSure of 0; the verdict is given, or changes,
// where it reaches either end.
constexpr f64 kProbe = 0.0625;
constexpr size_t kEnoughSteps = 12;
struct Fit {
    f64 within;  // of a whole number of periods, as a share of one
    f64 share;   // of the gaps
};
constexpr Fit kFits[] = {{0.1, 0.9}, {0.1, 0.6}, {0.3, 0.9}};
constexpr size_t kMostParts = 4;
constexpr f64 kFollowsFrom = 0.5;
constexpr f64 kErrors = 2;
constexpr f64 kMadToDeviation = 1.4826;  // a normal spread's standard deviation over its median distance
constexpr f64 kFaster = 0.75;
constexpr f64 kSteady = 0.15;
constexpr i32 kSure = 8;

// The beat the returns gather on, where their gaps fit none: each candidate period is searched
// within kSearch of it, coarsely in kSearchSteps steps each way and then finely around the best,
// for where the returns' phases gather most closely (see Gathering); the longest of those that
// gather them within kAsClosely of the closest, and at least kGathered, is the beat. The search
// runs once every kSearchEvery frames, and what it found stands while the returns gather on it.
constexpr f64 kGathered = 0.6;
constexpr f64 kAsClosely = 0.1;
constexpr f64 kSearch = 0.03;
constexpr int kSearchSteps = 12;
constexpr u32 kSearchEvery = 8;

// Where the system tells a rate this many times the beat (within kWholeWithin of a whole number),
// the frames took that many vblanks each: the display's period is that part of the beat. Where the
// beat is only that of the last frames, within kRoughly of a whole number of the told periods will
// do, and the display's period is the told one: frames that took two vblanks and three, on a busy
// machine, keep to a beat that is skewed (a frame that began late takes three, one that began
// early two), and the told rate is nearer than any part of it.
constexpr f64 kWholeWithin = 0.01;
constexpr f64 kRoughly = 0.05;

// The precise measure: every return of a swap that waits is a mark, counted in vblanks (of the
// period its beat tells) from the middle one on the beat of the last kCountFrom marks, so that a
// return woken so late that it passed for the next vblank's is counted one too many and no other
// with it. The marks start afresh after a second without a return, or kMostBeats vblanks (the
// count would be unsure), and where the frames' beat stayed kBeatMoved or more from the one they
// are counted in for kMovedFor frames (a few returns woken late close together can make a whole
// part of the beat look like it for as long as they stay among the last frames). The line through
// them (see Fit) needs kEnoughBlocks blocks, and the rate is said to be measured where it is known
// within kClosely of a period.
constexpr f64 kNearBeat = 0.25;
constexpr f64 kClosely = 0.0005;
constexpr f64 kMostBeats = 32;
constexpr f64 kLongestSilence = 1.0;
constexpr f64 kBeatMoved = 0.05;
constexpr size_t kMovedFor = 64;
constexpr size_t kEnoughBlocks = 8;
constexpr size_t kCountFrom = 8;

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

// How closely the times keep to a beat of `period`: the length of the mean of their phases as
// unit vectors (1: all on one phase; about 1 / sqrt(count) where they keep to none).
f64 Gathering(const f64* at, size_t count, f64 period) {
    f64 x = 0, y = 0;
    for (size_t i = 0; i < count; i++) {
        const f64 turn = 2 * M_PI * (at[i] - at[0]) / period;
        x += std::cos(turn);
        y += std::sin(turn);
    }
    return std::hypot(x, y) / static_cast<f64>(count);
}

// The periods a beat of the gaps may have: whole parts of a few of them (the shortest tenth, a
// quarter and half of them), longest first, each once.
struct Candidates {
    std::array<f64, 3 * kMostParts> period{};
    size_t count = 0;
};

Candidates CandidatesOf(const f64* gaps, size_t count) {
    std::array<f64, 64> sorted{};
    std::copy(gaps, gaps + count, sorted.begin());
    Candidates c;
    for (const f64 share : {0.1, 0.25, 0.5}) {
        const f64 gap = Quantile(sorted.data(), count, share);
        for (size_t parts = 1; parts <= kMostParts; parts++) {
            const f64 period = gap / static_cast<f64>(parts);
            bool known = false;
            for (size_t i = 0; i < c.count; i++)
                known = known || std::abs(c.period[i] - period) <= kWholeWithin * period;
            if (!known && period >= 1 / kHighestHz && period <= 1 / kLowestHz)
                c.period[c.count++] = period;
        }
    }
    std::sort(c.period.begin(), c.period.begin() + c.count, [](f64 x, f64 y) { return x > y; });
    return c;
}

// Where the gaps keep to no beat, the machine may wake the game so late that a return lies up to
// a period after its vblank, and one gap differs from the next by as much: but most returns still
// lie a little after their vblank. The beat is then the period, near a candidate, on which the
// returns' phases gather most closely, where they gather closely enough; a whole part of it
// gathers them less, as the lateness spreads them by as many times more.
f64 GatheredBeat(const Candidates& candidates, const f64* at, size_t count) {
    std::array<f64, 3 * kMostParts> period{}, gathered{};
    f64 best = 0;
    for (size_t c = 0; c < candidates.count; c++) {
        // Coarsely over the span, then finely around the closest.
        f64 around = candidates.period[c];
        for (const f64 span : {kSearch, 2 * kSearch / kSearchSteps}) {
            const f64 from = around;
            for (int step = -kSearchSteps; step <= kSearchSteps; step++) {
                const f64 p = from * (1 + span * step / kSearchSteps);
                if (const f64 g = Gathering(at, count, p); g > gathered[c])
                    gathered[c] = g, period[c] = around = p;
            }
        }
        best = std::max(best, gathered[c]);
    }
    // The longest of those that gather them about as closely as the closest.
    f64 beat = 0;
    for (size_t c = 0; c < candidates.count; c++)
        if (gathered[c] >= std::max(kGathered, best - kAsClosely))
            beat = std::max(beat, period[c]);
    return beat;
}

// The beat the gaps keep to; 0 where they keep to none a display could have. `nearlyAll`: nearly
// all of them kept to it within a tenth of a period.
f64 BeatOf(const f64* gaps, size_t count, const Candidates& candidates, bool& nearlyAll) {
    const f64* const periods = candidates.period.data();
    const size_t candidateCount = candidates.count;
    const auto fitting = [&](f64 period, f64 within) {
        size_t n = 0;
        for (size_t i = 0; i < count; i++)
            n += OffBeat(gaps[i], period) <= within;
        return n;
    };
    f64 beat = 0, within = 0;
    for (const auto [tolerance, share] : kFits)
        for (size_t c = 0; c < candidateCount && beat <= 0; c++)
            if (static_cast<f64>(fitting(periods[c], tolerance)) >= share * static_cast<f64>(count))
                beat = periods[c], within = tolerance;
    if (beat <= 0)
        return 0;
    nearlyAll = within == kFits[0].within &&
                static_cast<f64>(fitting(beat, within)) >= kFits[0].share * static_cast<f64>(count);
    // A whole part of the beat fits whatever the beat fits, and of the gaps that do not fit the beat
    // (returns woken late), a part fits some by chance: about twice the share of a period they may
    // lie from it. Where a multiple of this beat leaves no more gaps unfitted than that, it is the
    // beat.
    const size_t fits = fitting(beat, within);
    for (size_t times = kMostParts; times >= 2; times--) {
        const f64 longer = beat * static_cast<f64>(times);
        if (longer > 1 / kLowestHz)
            continue;
        const size_t longerFits = fitting(longer, within);
        if (static_cast<f64>(fits) <=
            static_cast<f64>(longerFits) + (2 * within + 0.05) * static_cast<f64>(count - longerFits) + 1) {
            beat = longer;
            break;
        }
    }
    // The period itself from every gap on it, over the beats in it.
    std::array<f64, 64> each{};
    size_t n = 0;
    for (size_t i = 0; i < count; i++)
        if (OffBeat(gaps[i], beat) <= within)
            each[n++] = gaps[i] / std::max(1.0, std::round(gaps[i] / beat));
    return Quantile(each.data(), n, 0.5);
}

// The shortest whole part of the beat (down to a kMostParts-th) that nearly all gaps keep to, loosely
// (as a busy machine's returns do: the last of kFits).
f64 FinestPart(const f64* gaps, size_t count, f64 beat) {
    const Fit loosely = kFits[std::size(kFits) - 1];
    for (size_t parts = kMostParts; parts >= 2; parts--) {
        const f64 part = beat / static_cast<f64>(parts);
        size_t fitting = 0;
        for (size_t i = 0; i < count; i++)
            fitting += OffBeat(gaps[i], part) <= loosely.within;
        if (part >= 1 / kHighestHz && static_cast<f64>(fitting) >= loosely.share * static_cast<f64>(count))
            return part;
    }
    return beat;
}

// `part` is a whole part of `beat`, a half or less.
bool WholePart(f64 part, f64 beat) {
    const f64 times = beat / part;
    return times >= 1.5 && std::abs(times - std::round(times)) <= kWholeWithin * times;
}

// `t` on the beat: the least it differs from a whole number of periods, with its sign.
f64 OnTheBeat(f64 t, f64 beat) {
    return t - std::round(t / beat) * beat;
}

}  // namespace

void DisplayClock::Add(f64 returned, f64 period) {
    m_moved = m_count > 0 && std::abs(period - m_unit) > kBeatMoved * m_unit ? m_moved + 1 : 0;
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

FramePacing::FramePacing(i32 reportedHz) : m_systemHz(reportedHz), m_reportedHz(SaneHz(reportedHz)) {}

void FramePacing::SetReportedHz(i32 hz) {
    m_systemHz = hz;
    m_reportedHz = SaneHz(hz);
    m_verdict = Verdict::Unknown;
    m_lean = 0;
    m_stepCount = m_nextStep = 0;
    m_beat = 0;
    m_gathered = 0;
    m_clock.Clear();
    m_afterFrame = false;
}

// How many of the told periods `beat` is, where it is a whole number of them (2 or more) within
// `within`; else 0.
f64 FramePacing::ToldPeriods(f64 beat, f64 within) const {
    if (beat <= 0 || !Believed(m_systemHz))
        return 0;
    const f64 vblanks = beat * m_reportedHz;
    const f64 whole = std::round(vblanks);
    return whole >= 2 && std::abs(vblanks - whole) <= within * whole ? whole : 0;
}

f64 FramePacing::DisplayPeriod(f64 beat) const {
    const f64 whole = ToldPeriods(beat, kWholeWithin);
    return whole > 0 ? beat / whole : beat;
}

f64 FramePacing::BeatsPeriod() const {
    return ToldPeriods(m_beat, kRoughly) > 0 ? 1 / m_reportedHz : m_beat;
}

bool FramePacing::MeasuredClosely() const {
    return m_clock.Period() > 0 && m_clock.Within() <= kClosely * m_clock.Period();
}

f64 FramePacing::Period() const {
    const f64 measured = MeasuredClosely() ? DisplayPeriod(m_clock.Period()) : BeatsPeriod();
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
    std::array<f64, kSteps> gaps{}, at{}, began{}, moved{}, follows{};
    for (size_t i = 0; i < m_stepCount; i++) {
        gaps[i] = m_steps[i].returned;
        at[i] = m_steps[i].at;
    }
    const Candidates candidates = CandidatesOf(gaps.data(), m_stepCount);
    bool nearlyAll = false;
    f64 beat = BeatOf(gaps.data(), m_stepCount, candidates, nearlyAll);
    if (beat <= 0) {
        // The search for a beat the returns gather on costs a few thousand turns of a vector:
        // once every kSearchEvery frames, and what it found stands while they gather on it.
        if (m_gathered > 0 && Gathering(at.data(), m_stepCount, m_gathered) < kGathered)
            m_gathered = 0;
        if (m_gathered <= 0 && ++m_unsearched >= kSearchEvery) {
            m_unsearched = 0;
            m_gathered = GatheredBeat(candidates, at.data(), m_stepCount);
        }
        beat = m_gathered;
    }
    i32 points = 0;
    bool steady = false;  // the returns moved little on the beat
    if (beat > 0) {
        // How far the returns moved on the beat, against how far the begins did.
        for (size_t i = 0; i < m_stepCount; i++)
            moved[i] = std::abs(OnTheBeat(m_steps[i].returned, beat));
        const f64 movedBy = Quantile(moved.data(), m_stepCount, 0.5);
        steady = movedBy <= kSteady * beat;
        // Whether the returns follow the begins is asked on the finest beat the gaps keep to: a
        // swap that waits for a display faster than the frames are held to returns at one vblank
        // or the next as its present begins before or after it, which on the frames' own beat
        // looks like following.
        const f64 fine = FinestPart(gaps.data(), m_stepCount, beat);
        const auto x = [&](size_t i) { return OnTheBeat(m_steps[i].began, fine); };
        const auto y = [&](size_t i) { return OnTheBeat(m_steps[i].returned, fine); };
        // The steps that began farthest apart on it: the half of them, of those that did not
        // begin at the same time.
        size_t n = 0;
        for (size_t i = 0; i < m_stepCount; i++)
            if (const f64 apart = std::abs(x(i)); apart > 1e-6)
                began[n++] = apart;
        const f64 farApart = n > 0 ? Quantile(began.data(), n, 0.5) : 0;
        size_t far = 0;
        for (size_t i = 0; i < m_stepCount && n >= kEnoughSteps; i++)
            if (std::abs(x(i)) > 1e-6 && std::abs(x(i)) >= farApart)
                follows[far++] = y(i) / x(i);
        // Frames the loop did not hold follow no probe. Of those, a swap that waits takes from a
        // moment to a whole period as its present begins farther from the vblank, while its
        // returns keep to the beat; one that returns at once takes about the same each time, and
        // its returns move on the beat as its frames' own time does.
        std::array<f64, kSteps> took{};
        for (size_t i = 0; i < m_stepCount; i++)
            took[i] = m_steps[i].took;
        const f64 tookSpread =
            (Quantile(took.data(), m_stepCount, 0.75) - Quantile(took.data(), m_stepCount, 0.25)) / 2;
        size_t held = 0;
        for (size_t i = 0; i < m_stepCount; i++)
            held += m_steps[i].held;
        const bool probed = 2 * held >= m_stepCount;
        const bool keptCloser = steady && movedBy < farApart && (probed || movedBy < tookSpread);
        if (n >= kEnoughSteps) {
            const f64 share = Quantile(follows.data(), far, 0.5);
            // How closely the share is known: the returns' spread about it (from the median
            // distance, which a few returns woken late do not move), over how far the begins moved.
            std::array<f64, kSteps> off{};
            f64 spread = 0;
            size_t counted = 0;
            for (size_t i = 0; i < m_stepCount; i++)
                if (std::abs(x(i)) > 1e-6) {
                    off[counted++] = std::abs(y(i) - share * x(i));
                    spread += x(i) * x(i);
                }
            const f64 error = kMadToDeviation * Quantile(off.data(), counted, 0.5) / std::sqrt(spread);
            points = share >= kFollowsFrom                                  ? -1
                     : keptCloser && share + kErrors * error < kFollowsFrom ? 1
                                                                            : 0;
        }
    }
    // Once the swap was shown to wait, frames that come faster than a swap that waits lets them
    // show that it waits no more, as much as returns that follow the begins do (frames too slow to
    // be held, on a busy machine, may have let a swap that returns at once pass for one that waits).
    if (m_verdict == Verdict::SwapWaits && points == 0)
        points = Quantile(gaps.data(), m_stepCount, 0.5) < kFaster * Period() ? -1 : 0;
    // Until then, returns that keep to no beat take back what a beat found among them by chance
    // gave: a swap that waits shows its beat on most frames.
    else if (m_verdict != Verdict::SwapWaits && beat <= 0 && m_lean > 0)
        points = -1;
    m_lean = std::clamp(m_lean + points, -kSure, kSure);
    if (m_lean == kSure)
        m_verdict = Verdict::SwapWaits;
    else if (m_lean == -kSure)
        m_verdict = Verdict::ReturnsAtOnce;
    if (m_verdict != Verdict::SwapWaits)
        return;
    // Late returns may hide the beat of the last frames, or make a whole part of it look like one:
    // the last steady one stands, and a whole part of it takes its place only where nearly all
    // gaps kept to the part and the frames pointed to a swap that waits on it (frames that took
    // two vblanks while the game loaded, then one each). Frames that came at a part of it on their
    // own, not held by a swap, show that it waits no more.
    if (steady && (!WholePart(beat, m_beat) || (nearlyAll && points > 0)))
        m_beat = beat;
    if (m_beat > 0)
        m_clock.Add(returned, BeatsPeriod());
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
            Judge({m_began - m_lastBegan, gap, m_returned, m_returned - m_began, m_heldLast}, m_returned);
        }
        m_lastBegan = m_began;
        m_lastReturned = m_returned;
    }
    m_afterFrame = presentedOnce;
    if (m_verdict == Verdict::SwapWaits) {
        m_swapPaced++;
        m_late += late;
        m_heldLast = false;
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
    m_heldLast = due - now > kOnTime * period;
    if (!m_heldLast)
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
    if (bySwap && MeasuredClosely())
        snprintf(rate, sizeof rate, "%.2f Hz as measured", 1.0 / DisplayPeriod(m_clock.Period()));
    else if (bySwap && m_beat > 0)
        snprintf(rate, sizeof rate, "%.1f Hz or so (too few returns kept to its beat to measure it closely)",
                 1.0 / Period());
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
