// The round's rules that need no screen: the crowd's cheers and growth, which crowd lines a pass
// gets, the shuffle of a line list, and the bookkeeping of a finished round into the player's
// records (cash, statistics, best score). GameUI and SummaryUI apply them to the saved records.
// Depends on: the saved records, the skater's trick records, random numbers.
#pragma once

#include "Game/Sim/Skater3.h"
#include "Game/State/SaveState.h"
#include "Tessam/Array.h"
#include "Tessam/RNG.h"

// Sound events of the round.
constexpr u32 kSoundRoundStart = 0x02C843D5;
constexpr u32 kSoundRoundSting = 0x42E4B15E;
constexpr u32 kSoundBack = 0xED1E75FE;

// The cheer of a new ramp pass and of the fall, by the number of people in both crowd halves
// (at most 12, 24, 48, or more).
u32 PassCheerEvent(i32 crowdSize);
u32 FallCheerEvent(i32 crowdSize);

// The camera shake after a fall, shakeClock seconds after it: for 0.4 s the view moves by
// a (sin 14 pi u, cos 18 pi u) with u = shakeClock / 0.4 and a = 3 (1 - u); zero afterwards.
Vector3 CameraShakeOffset(f32 shakeClock);

// How many people join the crowd after a pass: 2, or after a "Perfect" landing 5 when the
// round's longest perfect chain is above 4, else 3.
i32 CrowdGrowth(i32 landingQuality, i32 roundPerfectChain);

// The crowd line list of a pass with flipsInPass flips: for 2 to 4 flips the matching flip list
// (1 to 3) on the round's first such pass, later ones a quarter of the time; else list 0. The
// random number is drawn only when the first-pass rule does not decide.
i32 ChooseExclaimList(i32 flipsInPass, const RoundData& round, IRNG& rng);

// Indices 0..count-1 shuffled by passes: in each pass every position i, in order, is swapped with
// a random position in [0, count-1].
void ShuffleIndices(Array<i32>& indices, i32 count, i32 passes, IRNG& rng);

// The per-round trick maxima and counters the end of a round writes, from the skater's records.
struct RoundResults {
    f32 roundTime = 0.0f;
    i32 feverCount = 0;
    i32 trickCounts[kTrickCount] = {};
};

// The end-of-round bookkeeping: the round's coins paid into the cash, the round's time, the
// statistics' round count, fever and trick maxima.
void ApplyRoundResults(const RoundResults& results, UserData& user, StatData& stat, RoundData& round);

// The summary's statistics of a finished round: last, top and best scores and the per-round
// maxima. Returns true when the round's score is strictly above the stored best score (a new
// best), in which case the best score takes it.
bool ApplyRoundStats(const RoundData& round, StatData& stat);
