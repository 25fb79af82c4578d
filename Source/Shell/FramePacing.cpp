// When the next frame is due (implementation).
#include "Shell/FramePacing.h"

#include "Shell/Beats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace beats;

namespace {

// The system's word for a rate no display has (0, 1000) is not believed, and counts as kUnknownHz.
constexpr f64 kUnknownHz = 60;
// A drawn frame less than this share of a period early is not held.
constexpr f64 kOnTime = 0.125;
// Frames more than this apart (a stall, a box waited for) tell nothing of the swap.
constexpr f64 kLongestGap = 0.25;

// Whether the swap waits. A swap that waits returns at a vblank however early or late its present
// began; one that returns at once returns a little after it began. Each drawn frame after another
// is a step: how much later than the last one's its present began, and how much later it
// returned. Over the last kSteps steps (once there are kEnoughSteps), the frames point
// - to a swap that waits where the returns keep to a beat (beats::BeatOf, or on a busy machine
//   beats::GatheredBeat), moved on it less than the begins did and by no more than kSteady of it,
//   and followed the begins' moves by a median share below kFollowsFrom by kErrors standard errors;
// - to one that returns at once where that share is kFollowsFrom or more, or, once the swap was
//   taken to wait and nothing holds the frames, where they point to neither but most came less
//   than kFaster of the display's period apart (a swap that waits returns once a vblank at most);
// - to neither otherwise; and returns that keep to no beat take back what a beat found among them
//   by chance gave, until the swap was taken to wait.
// The lean counts the points, within kSure of 0; the verdict is given, or changes, where it
// reaches either end. So that the begins move where the frames' own work does not, every other
// frame the loop holds is held kProbe of a period longer.
//
// What the probe can tell is bounded by how far the returns spread on their own. Where a busy
// machine's wake-ups, or the swap's own drawing, spread them by more than about twice the probe
// (returns late by 3 ms on average at 60 Hz; an at-once swap drawing for 1 to 9 ms), a window of
// kSteps steps cannot tell the two swaps apart: the verdict may then take seconds, and now and then
// a beat found among the returns by chance gives the wrong one. A larger probe or a longer window
// would tell more, at the cost of held frames more uneven, or of a verdict slower while the
// loading's frames are still among the steps.
constexpr f64 kProbe = 0.0625;
constexpr size_t kEnoughSteps = 12;
constexpr f64 kFollowsFrom = 0.5;
constexpr f64 kErrors = 2;
constexpr f64 kMadToDeviation = 1.4826;  // a normal spread's standard deviation over its median distance
constexpr f64 kFaster = 0.75;
constexpr f64 kSteady = 0.15;
constexpr i32 kSure = 8;

// The search for a beat the returns gather on, where their gaps keep to none, runs once every
// kSearchEvery frames.
constexpr u32 kSearchEvery = 8;

bool Believed(f64 hz) {
    return hz >= kLowestHz && hz < kHighestHz;
}

f64 SaneHz(i32 hz) {
    return Believed(hz) ? static_cast<f64>(hz) : kUnknownHz;
}

}  // namespace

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

// Where the system tells a rate, a beat of a whole number of its periods (within
// beats::kWholeWithin) is that of frames that took that many vblanks each: the display's period is
// that part of the beat. Where the beat is only that of the last frames, within beats::kRoughly of
// a whole number of the told periods will do, and the display's period is the told one: frames
// that took two vblanks and three, on a busy machine, keep to a beat that is skewed (a frame that
// began late takes three, one that began early two), and the told rate is nearer than any part of
// it.
//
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

f64 FramePacing::Period() const {
    const f64 measured = m_clock.Period() > 0 ? DisplayPeriod(m_clock.Period()) : BeatsPeriod();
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
    std::array<f64, kSteps> gaps{};
    for (size_t i = 0; i < m_stepCount; i++)
        gaps[i] = m_steps[i].returned;
    bool nearlyAll = false;
    const f64 beat = StepsBeat(gaps.data(), nearlyAll);
    bool steady = false;
    i32 points = beat > 0 ? Points(gaps.data(), beat, steady) : 0;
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

f64 FramePacing::StepsBeat(const f64* gaps, bool& nearlyAll) {
    const Candidates candidates = CandidatesOf(gaps, m_stepCount);
    const f64 beat = BeatOf(gaps, m_stepCount, candidates, nearlyAll);
    if (beat > 0)
        return beat;
    // The search for a beat the returns gather on costs a few thousand turns of a vector: once
    // every kSearchEvery frames, and what it found stands while they gather on it.
    std::array<f64, kSteps> at{};
    for (size_t i = 0; i < m_stepCount; i++)
        at[i] = m_steps[i].at;
    if (m_gathered > 0 && !Gathers(at.data(), m_stepCount, m_gathered))
        m_gathered = 0;
    if (m_gathered <= 0 && ++m_unsearched >= kSearchEvery) {
        m_unsearched = 0;
        m_gathered = GatheredBeat(candidates, at.data(), m_stepCount);
    }
    return m_gathered;
}

i32 FramePacing::Points(const f64* gaps, f64 beat, bool& steady) const {
    // How far the returns moved on the beat from one to the next (the median).
    std::array<f64, kSteps> moved{};
    for (size_t i = 0; i < m_stepCount; i++)
        moved[i] = std::abs(OnTheBeat(m_steps[i].returned, beat));
    const f64 movedBy = Quantile(moved.data(), m_stepCount, 0.5);
    steady = movedBy <= kSteady * beat;
    // Whether the returns follow the begins is asked on the finest beat the gaps keep to: a swap
    // that waits for a display faster than the frames are held to returns at one vblank or the
    // next as its present begins before or after it, which on the frames' own beat looks like
    // following.
    const f64 fine = FinestPart(gaps, m_stepCount, beat);
    const auto x = [&](size_t i) { return OnTheBeat(m_steps[i].began, fine); };
    const auto y = [&](size_t i) { return OnTheBeat(m_steps[i].returned, fine); };
    const auto moves = [&](size_t i) { return std::abs(x(i)) > 1e-6; };
    // Steps that began at the same time on it as the one before tell nothing.
    std::array<f64, kSteps> apart{};
    size_t n = 0;
    for (size_t i = 0; i < m_stepCount; i++)
        if (moves(i))
            apart[n++] = std::abs(x(i));
    if (n < kEnoughSteps)
        return 0;
    // The share by which the returns followed the begins: the median over the half of the steps
    // that began farthest apart, where the noise tells least.
    const f64 farApart = Quantile(apart.data(), n, 0.5);
    std::array<f64, kSteps> follows{};
    size_t far = 0;
    for (size_t i = 0; i < m_stepCount; i++)
        if (moves(i) && std::abs(x(i)) >= farApart)
            follows[far++] = y(i) / x(i);
    const f64 share = Quantile(follows.data(), far, 0.5);
    if (share >= kFollowsFrom)
        return -1;
    // How closely the share is known: the returns' spread about it (from the median distance,
    // which a few returns woken late do not move), over how far the begins moved.
    std::array<f64, kSteps> off{};
    f64 spread = 0;
    for (size_t i = 0, k = 0; i < m_stepCount; i++)
        if (moves(i)) {
            off[k++] = std::abs(y(i) - share * x(i));
            spread += x(i) * x(i);
        }
    const f64 error = kMadToDeviation * Quantile(off.data(), n, 0.5) / std::sqrt(spread);
    // The returns kept closer to the beat than the begins did. Frames the loop did not hold follow
    // no probe: of those, a swap that waits takes from a moment to a whole period as its present
    // begins farther from the vblank, while its returns keep to the beat; one that returns at once
    // takes about the same each time, and its returns move on the beat as its frames' own time
    // does.
    std::array<f64, kSteps> took{};
    size_t held = 0;
    for (size_t i = 0; i < m_stepCount; i++)
        took[i] = m_steps[i].took, held += m_steps[i].held;
    const f64 tookSpread =
        (Quantile(took.data(), m_stepCount, 0.75) - Quantile(took.data(), m_stepCount, 0.25)) / 2;
    const bool probed = 2 * held >= m_stepCount;
    const bool keptCloser = steady && movedBy < farApart && (probed || movedBy < tookSpread);
    return keptCloser && share + kErrors * error < kFollowsFrom ? 1 : 0;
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
    if (bySwap && m_clock.Period() > 0)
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
