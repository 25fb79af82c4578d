// The beat a run of gaps keeps to: where the swap waits for the display, its returns come a whole
// number of the display's periods apart, give or take a busy machine's late wake-ups. The frame
// pacing asks it of the gaps between the last frames' returns.
#pragma once

#include "Tessam/Types.h"

#include <array>
#include <cstddef>

namespace beats {

// Rates a display may have.
constexpr f64 kLowestHz = 24;
constexpr f64 kHighestHz = 1000;
// Two periods are the same, or one a whole number of the other, within this share.
constexpr f64 kWholeWithin = 0.01;
// ... and roughly so within this share: the beat of a few frames on a busy machine may be that far
// off.
constexpr f64 kRoughly = 0.05;
// A beat may be a whole part of a gap, down to this many parts.
constexpr size_t kMostParts = 4;

// The value below which the given share of the values lie (the values are reordered).
f64 Quantile(f64* values, size_t count, f64 share);
// `t` on the beat: the least it differs from a whole number of periods, with its sign.
f64 OnTheBeat(f64 t, f64 beat);
// `part` is a whole part of `beat`, a half or less.
bool WholePart(f64 part, f64 beat);

// The periods a beat of the gaps may have: whole parts of a few of them (the shortest tenth, a
// quarter and half of them), longest first, each once.
struct Candidates {
    std::array<f64, 3 * kMostParts> period{};
    size_t count = 0;
};
Candidates CandidatesOf(const f64* gaps, size_t count);

// The beat the gaps keep to; 0 where they keep to none a display could have. `nearlyAll`: nearly
// all of them kept to it within a tenth of a period.
f64 BeatOf(const f64* gaps, size_t count, const Candidates& candidates, bool& nearlyAll);
// Where the gaps keep to none: the beat the returns at `at` gather on, near a candidate (0: none).
f64 GatheredBeat(const Candidates& candidates, const f64* at, size_t count);
// The returns at `at` still gather on `beat` closely enough for it to stand.
bool Gathers(const f64* at, size_t count, f64 beat);
// The shortest whole part of the beat (down to a kMostParts-th) that nearly all gaps keep to,
// loosely, as a busy machine's returns do; the beat itself where none does.
f64 FinestPart(const f64* gaps, size_t count, f64 beat);

}  // namespace beats
