// The beat a run of gaps keeps to (implementation).
#include "Shell/Beats.h"

#include <algorithm>
#include <cmath>

namespace beats {

namespace {

// How closely the gaps must keep to a beat, tried in turn: nearly all within a tenth of it, else
// most of them, else, on a machine so busy that it wakes the game up to a third of a period late,
// nearly all within that.
struct Fit {
    f64 within;  // of a whole number of periods, as a share of one
    f64 share;   // of the gaps
};
constexpr Fit kFits[] = {{0.1, 0.9}, {0.1, 0.6}, {0.3, 0.9}};

// The beat the returns gather on, where their gaps fit none: each candidate period is searched
// within kSearch of it, coarsely in kSearchSteps steps each way and then finely around the best,
// for where the returns' phases gather most closely (see Gathering); the longest of those that
// gather them within kAsClosely of the closest, and at least kGathered, is the beat.
constexpr f64 kGathered = 0.6;
constexpr f64 kAsClosely = 0.1;
constexpr f64 kSearch = 0.03;
constexpr int kSearchSteps = 12;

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

}  // namespace

f64 Quantile(f64* values, size_t count, f64 share) {
    const size_t at = std::min(count - 1, static_cast<size_t>(share * static_cast<f64>(count)));
    std::nth_element(values, values + at, values + count);
    return values[at];
}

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

bool WholePart(f64 part, f64 beat) {
    const f64 times = beat / part;
    return times >= 1.5 && std::abs(times - std::round(times)) <= kWholeWithin * times;
}

f64 OnTheBeat(f64 t, f64 beat) {
    return t - std::round(t / beat) * beat;
}

bool Gathers(const f64* at, size_t count, f64 beat) {
    return Gathering(at, count, beat) >= kGathered;
}

}  // namespace beats
