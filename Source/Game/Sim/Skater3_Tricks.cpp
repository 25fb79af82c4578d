// Skater3's tricks: the tap (NextMove) with its grades, bonuses and chain, the spin frame that
// decides the grade, and the point tables.
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/GameData.h"
#include "Game/State/SaveState.h"
#include "Services/Sound.h"

#include <cmath>

namespace {

// Decides what a tap in the round does and what it scores. NextMove sorts the tap by where the
// skater is: on the ramp it arms the switch and take-off bonuses, and a committed tap arms the
// late-landing bonus. For a first airborne tap it asks GetSpinFrame how near a whole turn the spin
// is. A good tap goes to GradeTap, which picks Perfect, Good or Decent, pays points from the
// PointRule tables scaled by the landing count, updates the chain and writes the round record. A
// bad tap throws the board and sets the bail move.
constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kTwoPi = 2.0f * kPi;
// The spin frame leads the spin by this angle, so the window closes a little after a whole turn.
constexpr f32 kSpinLead = 0.18f * kPi;
constexpr f32 kBoardTapSpin = 3.0f * kPi / 2.0f;
// A tap is Perfect when fraction is above 1 - 0.35 = 0.65, Good when above 0.65 - 0.25 = 0.40, and
// Decent otherwise.
constexpr f32 kPerfectSpread = 0.35f;
constexpr f32 kGoodCentre = 0.65f;
constexpr f32 kGoodSpread = 0.25f;
// A take-off tap lifts the skater 64 units above the lip with an upward speed of 72.
constexpr f32 kTakeOffTapLift = 64.0f;
constexpr f32 kTakeOffTapRise = -72.0f;
constexpr f32 kPerfectDrop = 16.0f;
constexpr f32 kPerfectPush = 580.0f;
constexpr f32 kPerfectCoinDelay = 0.1f;
constexpr f32 kTextHighest = -490.0f;

// base + slope x m / 10 (integer division) for each quality.
struct PointRule {
    i32 base;
    i32 slope;
};
// Indexed by quality 0 Decent, 1 Good, 2 Perfect; Perfect at 7 ramps pays 3 + 17 * 7 / 10 = 3 + 11
// = 14.
constexpr PointRule kLandingRules[3] = {{1, 9}, {2, 13}, {3, 17}};
constexpr PointRule kQuickRules[3] = {{3, 17}, {4, 26}, {5, 35}};
constexpr PointRule kTakeOffRule = {5, 25};
constexpr PointRule kSwitchRule = {1, 9};
constexpr PointRule kLateLandingRule = {2, 8};

i32 ClampRamps(i32 ramps) {
    // More than 10 landings pay as 10; negative counts pay as 0.
    return ramps < 0 ? 0 : (ramps > 10 ? 10 : ramps);
}

i32 Points(const PointRule& rule, i32 ramps) {
    // The slope is multiplied before the division, so the remainder is dropped only once.
    return rule.base + rule.slope * ClampRamps(ramps) / 10;
}

const CString<wchar_t>& Text(const wchar_t* name) {
    return GameStrings::Instance()->Get(name);
}

}  // namespace

i32 Skater3::LandingPoints(i32 ramps, i32 quality) {
    if (quality < 0 || quality > 2)
        return 0;
    return Points(kLandingRules[quality], ramps);
}

i32 Skater3::BonusPoints(i32 kind, i32 ramps, i32 quality) {
    switch (kind) {
        // Kinds follow TrickKind; kind 0, the landing, scores through LandingPoints and gives 0
        // here.
        case 1:
            return quality < 0 || quality > 2 ? 0 : Points(kQuickRules[quality], ramps);
        case 2:
            return Points(kTakeOffRule, ramps);
        case 3:
            return Points(kSwitchRule, ramps);
        case 4:
            return Points(kLateLandingRule, ramps);
        default:
            return 0;
    }
}

i32 Skater3::RampsFactor() const {
    return ClampRamps(ramps);
}

SpinFrame Skater3::GetSpinFrame() const {
    // s is -1 when exactly one of side and spin direction is negative; the lead is then subtracted
    // and the fraction mirrored, so both directions grade alike.
    f32 s = (pos.x >= 0.0f ? 1.0f : -1.0f) * (spinDir >= 0.0f ? 1.0f : -1.0f);
    f32 u = (std::fabs(spin) + kSpinLead * s) / kTwoPi;
    // Rounds 4u to the nearest quarter: spin 2 pi with s = 1 gives u = 1.09, 4u = 4.36, k = 4, so
    // quarter 0, turns 1, fraction 0.86; with s = -1, 4u = 3.64, k = 4, and fraction 0.14 mirrors
    // to 0.86.
    i32 k = static_cast<i32>(4.0f * u + 0.5f);
    SpinFrame q;
    q.quarter = k % 4;
    q.turns = k / 4;
    q.fraction = 4.0f * u - static_cast<f32>(k) + 0.5f;
    if (s < 0.0f)
        q.fraction = 1.0f - q.fraction;
    return q;
}

void Skater3::AddRoundScore(i32 points) {
    // The round record is copied, changed and written back whole.
    RoundData round = *SaveState::Instance()->GetRoundData();
    round.score += points;
    SaveState::Instance()->SetRoundData(round);
}

void Skater3::NextMove() {
    // Fallen and knocked-down skaters ignore taps, and so does a tutorial round before its first
    // landing until tapAllowed is set.
    if (move > kMoveBail)
        return;
    if (tutorial && ramps == 0 && !tapAllowed)
        return;

    // On the ramp a tap arms the switch and take-off bonuses.
    if (pos.y >= gRamp.leftLip.y) {
        // A bonus already pending or done is not re-armed, so its timer is not restarted.
        for (i32 kind : {kTrickSwitch, kTrickTakeOff}) {
            if (tricks[kind].state == kTrickIdle) {
                tricks[kind].state = kTrickPending;
                tricks[kind].timer = 0.0f;
            }
        }
        return;
    }

    bool first = false;
    if (state == kStateAirborne) {
        first = true;
    } else if (state == kStateCommitted) {
        // Otherwise a committed tap only arms the late-landing bonus and returns; the bail branch
        // leaves first false, so good is false below.
        if (tricks[kTrickTakeOff].state == kTrickDone && move != kMoveBail) {
            // A further tap after a take-off tap always bails.
            state = kStateAirborne;
        } else {
            TrickRecord& late = tricks[kTrickLateLanding];
            if (late.state == kTrickIdle) {
                late.state = kTrickPending;
                late.timer = 0.0f;
            }
            return;
        }
    } else {
        return;
    }

    state = kStateCommitted;
    stateTime = -0.1f;
    SpinFrame q = GetSpinFrame();
    const TrickRecord& takeOff = tricks[kTrickTakeOff];
    // Special: the take-off tap already landed, or the take-off bonus is idle with its timer
    // within half its window, 0.0625 s.
    bool special = takeOff.state == kTrickDone ||
                   (takeOff.state == kTrickIdle && takeOff.timer <= takeOff.window / 2.0f);
    // Amounts to a first tap that is either special or at least one whole turn in, on quarter 0.
    bool good = first && ((q.turns >= 1 && (q.quarter == 0 || special)) || (q.turns < 1 && special));

    if (good) {
        GradeTap(q, special);
    } else {
        LaunchBoardFromTap();
        SetMove(kMoveBail);
        glowTime = 0.0f;
        angle = pos.x > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
        facing = pos.x > 0.0f;
        streakOn = 0;
        streak = 0;
        LandingQuality = 0;
        // Quarter 3 is three quarters into a turn, short of the next whole one, so it reads as too
        // soon, like a tap before any whole turn.
        trickText.SetText(Text(q.quarter == 3 || q.turns <= 0 ? L"TooSoon" : L"TooLate").GetBuffer());
        textTime = 0.0f;
        Sound::PostEvent(SkaterSkinIsFemale() ? SkaterSound::kBadTapFemale : SkaterSound::kBadTapMale, 0);
    }

    // The text sits 40 units toward the centre and 48 above the skater, but no higher than y -490.
    Vector3 textPos(pos.x < 0.0f ? pos.x + 40.0f : pos.x - 40.0f, std::fmax(pos.y - 48.0f, kTextHighest),
                    pos.z);
    trickText.SetPosition(textPos);
    textSide = pos.x < 0.0f ? -1.0f : 1.0f;
    FreeTrail();
    Update(0.0f);
}

void Skater3::GradeTap(const SpinFrame& q, bool special) {
    SetMove(kMoveLandingPose);
    angle = pos.x > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
    // Upward speed (negative y) is cut so the landing pose starts without rising.
    if (vel.y < 0.0f)
        vel.y = 0.0f;

    i32 quality;
    bool perfect = special || 1.0f - q.fraction < kPerfectSpread;
    if (special) {
        textTime = 10.0f;  // no text
        leanTime = 0.8f;
        facing = pos.x > 0.0f;
        // A take-off tap lifts the skater 64 units above the lip with 72 units/s upward and shows
        // no grade text.
        pos.y = gRamp.leftLip.y - kTakeOffTapLift;
        vel.y = kTakeOffTapRise;
        tricks[kTrickTakeOff].state = kTrickDone;
        Update(0.0f);
        PostUpdate();
    } else if (perfect) {
        trickText.SetText(Text(L"Perfect").GetBuffer());
        textTime = 0.0f;
        // A plain Perfect pushes down toward the ramp, 16 units and 580 units/s.
        pos.y += kPerfectDrop;
        vel.y += kPerfectPush;
    }

    RoundData round = *SaveState::Instance()->GetRoundData();
    if (perfect) {
        burst.Start(skaterSprite, 0.0f);
        cashPile.Spawn(SkaterCoinValue(), kPerfectCoinDelay);
        round.perfectCount += 1;
        if (!streakOn) {
            streak = 1;
            streakOn = 1;
        } else {
            streak += 1;
        }
        // perfectChain keeps the longest chain of the round.
        if (streak > round.perfectChain)
            round.perfectChain = streak;
        LandingQuality = 3;
        Sound::PostEvent(SkaterSound::kPerfect, 0);
        quality = 2;
    } else {
        // Fraction 0.5 gives 0.65 - 0.5 = 0.15 < 0.25, so Good; fraction 0.3 gives 0.35, so
        // Decent.
        bool isGood = kGoodCentre - q.fraction < kGoodSpread;
        trickText.SetText(Text(isGood ? L"Good" : L"Decent").GetBuffer());
        burst.Start(skaterSprite, 0.0f);
        textTime = 0.0f;
        streakOn = 0;
        streak = 0;
        LandingQuality = isGood ? 2 : 1;
        Sound::PostEvent(SkaterSound::kGood, 0);
        quality = isGood ? 1 : 0;
    }

    // Points: a take-off tap, a single turn on a jump set up for more, or a landing trick.
    i32 points;
    i32 kind;
    if (special) {
        kind = kTrickTakeOff;
        points = BonusPoints(2, ramps, quality);
    } else if (targetTurns >= 2 && q.turns == 1) {
        // A single turn on a jump aimed at two or more turns scores from the quick-bonus table.
        kind = kTrickBonus;
        points = BonusPoints(1, ramps, quality);
        // Switch stance adds half, rounded down, so 21 becomes 31.
        if (switchStance)
            points += points / 2;
    } else {
        kind = kTrickLanding;
        // A chain of 5 or more adds the chain length, capped at 10, so a chain of 7 adds 7.
        points = LandingPoints(ramps, quality) + (streak >= 5 ? (streak < 10 ? streak : 10) : 0);
        if (switchStance)
            points += points / 2;
    }
    tricks[kind].points = points;
    tricks[kind].count += 1;
    round.score += points;
    SaveState::Instance()->SetRoundData(round);

    if (streakOn) {
        f32 s5 = static_cast<f32>(streak < 5 ? streak : 5);
        // A chain of 5 at 10 landings glows for (1 + 25 / 5) * (0.25 + 10 / 40) = 6 * 0.5 = 3.0.
        glowTime = (1.0f + s5 * s5 / 5.0f) * (0.25f + static_cast<f32>(RampsFactor()) / 40.0f);
    } else {
        glowTime = 0.0f;
    }
    // A good tap moves an active slow motion to its ending state.
    if (SlowMotionState == 1)
        SlowMotionState = 2;
}
