// The round's rules that need no screen: cheers, crowd growth, line lists, shuffles and the
// bookkeeping of a finished round.
#include "Game/Round/RoundRules.h"

#include <algorithm>
#include <cmath>

namespace {

// Crowd sizes at which the cheers step up.
constexpr i32 kCheerSizes[3] = {12, 24, 48};
// One event per cheer level, indexed by CheerLevel's result 0 to 3, so both tables need exactly
// four entries.
constexpr u32 kPassCheers[4] = {0x04E699AD, 0x7F415425, 0x8B2723C8, 0x6FE9EC95};
constexpr u32 kFallCheers[4] = {0xAB3B2348, 0xB88585DE, 0xD478E5B3, 0x41E480B0};

// Counts the thresholds the crowd strictly exceeds, stopping at 3: a crowd of 12 gives 0, 13 gives
// 1, 30 gives 2 and 49 or more gives 3.
i32 CheerLevel(i32 crowdSize) {
    i32 level = 0;
    while (level < 3 && crowdSize > kCheerSizes[level])
        ++level;
    return level;
}

constexpr f32 kShakeSeconds = 0.4f;
constexpr f32 kShakeAmplitude = 3.0f;
constexpr f32 kShakeFrequencyX = 43.9823f;   // 14 pi
constexpr f32 kShakeFrequencyY = 56.54867f;  // 18 pi

constexpr i32 kQualityPerfect = 3;
constexpr f32 kRepeatFlipLineChance = 0.25f;

}  // namespace

// The shake fades linearly from amplitude 3 to 0 over 0.4 s. For example, a clock of 0.2 gives u
// 0.5 and a 1.5, so x is 1.5 sin(7 pi), about 0, and y is 1.5 cos(9 pi), or -1.5. Written as a
// negated test, so a NaN clock also gives no shake.
Vector3 CameraShakeOffset(f32 shakeClock) {
    if (!(shakeClock < kShakeSeconds))
        return Vector3(0.0f, 0.0f, 0.0f);
    f32 u = shakeClock / kShakeSeconds;
    f32 a = kShakeAmplitude * (1.0f - u);
    return Vector3(a * std::sin(kShakeFrequencyX * u), a * std::cos(kShakeFrequencyY * u), 0.0f);
}

u32 PassCheerEvent(i32 crowdSize) {
    return kPassCheers[CheerLevel(crowdSize)];
}

u32 FallCheerEvent(i32 crowdSize) {
    return kFallCheers[CheerLevel(crowdSize)];
}

// Any landing that is not perfect grows the crowd by 2. A perfect one grows it by 3, or by 5 once
// the round's perfect chain is 5 or more.
i32 CrowdGrowth(i32 landingQuality, i32 roundPerfectChain) {
    if (landingQuality != kQualityPerfect)
        return 2;
    return roundPerfectChain > 4 ? 5 : 3;
}

// The first pass with 2 to 4 flips always gets that count's own list (flips - 1). Later passes
// with the same count get it one time in four, otherwise list 0, as every other count does.
i32 ChooseExclaimList(i32 flipsInPass, const RoundData& round, IRNG& rng) {
    if (flipsInPass < 2 || flipsInPass > 4)
        return 0;
    if (round.passesByFlips[flipsInPass] == 1)
        return flipsInPass - 1;
    return rng.NextFloat() < kRepeatFlipLineChance ? flipsInPass - 1 : 0;
}

// The array always ends up holding 0 to count - 1. Each pass swaps every position with one drawn
// by rng.Range. With count below 1 the array is left empty, and with zero passes it stays in
// order.
void ShuffleIndices(Array<i32>& indices, i32 count, i32 passes, IRNG& rng) {
    indices.RemoveAll();
    for (i32 i = 0; i < count; ++i)
        indices.Add(i);
    if (count < 1)
        return;
    for (i32 pass = 0; pass < passes; ++pass) {
        for (i32 i = 0; i < count; ++i) {
            i32 j = static_cast<i32>(rng.Range(0, static_cast<u32>(count - 1)));
            std::swap(indices[i], indices[j]);
        }
    }
}

// Each call adds the round's coins and counts one more round played, so applying the same results
// twice counts them twice. The trick stats only ever rise.
void ApplyRoundResults(const RoundResults& results, UserData& user, StatData& stat, RoundData& round) {
    user.AddCash(round.coins, &UserData::roundCash);
    round.time = results.roundTime;
    stat.roundsPlayed += 1;
    stat.mostFevers = std::max(stat.mostFevers, results.feverCount);
    stat.bestQuick = std::max(stat.bestQuick, results.trickCounts[kTrickBonus]);
    stat.bestInverts = std::max(stat.bestInverts, results.trickCounts[kTrickTakeOff]);
    stat.bestSlide = std::max(stat.bestSlide, results.trickCounts[kTrickSwitch]);
    stat.bestGrind = std::max(stat.bestGrind, results.trickCounts[kTrickLateLanding]);
}

// The best is compared before it is raised, so the result is true only for a strictly higher
// score; tying the best returns false.
bool ApplyRoundStats(const RoundData& round, StatData& stat) {
    stat.lastScore = round.score;
    stat.topScore = std::max(stat.topScore, round.score);
    bool newBest = stat.bestScore < round.score;
    if (newBest)
        stat.bestScore = round.score;
    stat.bestRampCount = std::max(stat.bestRampCount, round.rampCount);
    stat.mostFlips = std::max(stat.mostFlips, round.flips);
    stat.mostFlipsInPass = std::max(stat.mostFlipsInPass, round.maxFlips);
    stat.bestPerfectCount = std::max(stat.bestPerfectCount, round.perfectCount);
    stat.bestPerfectChain = std::max(stat.bestPerfectChain, round.perfectChain);
    stat.bestCash = std::max(stat.bestCash, round.coins);
    return newBest;
}
