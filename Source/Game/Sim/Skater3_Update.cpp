// Skater3's motion, one fixed tick at a time: clocks, the spin in the air, the pose animation,
// the steering on the ramp, integration against the ramp, the body pose, the switch trick,
// take-off, landing and fall, and the recording of the pose into the frame ring.
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/Sound.h"

#include <cmath>

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kTwoPi = 2.0f * kPi;
constexpr f32 kTinySquared = 2.220446e-16f;
// Steering on the ramp: the rate at which the speed is pulled toward the target speed, and the
// climbing speed above which the skater is left to gravity.
constexpr f32 kSteerRate = 12.0f;
constexpr f32 kFastClimb = -50.0f;
constexpr f32 kAngleFollowRate = 48.0f;
constexpr f32 kSpinSettleRate = 14.0f;
// The figure's spin pivot lies 36 units above the contact point and 4 units behind it.
constexpr f32 kPivotAbove = 36.0f;
constexpr f32 kPivotBehind = 4.0f;
constexpr f32 kLateTapTilt = -0.7679449f;
constexpr f32 kLeanSeconds = 0.8f;
constexpr f32 kClimbAwayDistance = 82.0f;
constexpr f32 kClimbAwaySpeed = 20.0f;
constexpr f32 kRecordAfterFallSeconds = 1.5f;
constexpr f32 kBaseGravity = 550.0f;
constexpr f32 kMaxGravity = 1250.0f;
constexpr f32 kTurnChangeChance = 0.333f;
// A fallen skater also slides against a drag that grows with the speed up to 1000.
constexpr f32 kFastFallDrag = 4.0f;

// Turns a jump is set up for, and the height above the lip of the next jump, by landings so far.
constexpr i32 kTurnsByRamps[9] = {1, 1, 1, 2, 2, 3, 3, 4, 4};
constexpr f32 kHeightByRamps[9] = {250, 275, 300, 350, 400, 500, 400, 550, 650};

f32 Sign(f32 v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// The whole turn nearest the spin, counted from 0 toward the spin's sign.
i32 NearestTurn(f32 spin) {
    return static_cast<i32>(spin / kTwoPi + 0.5f * Sign(spin));
}

i32 RampsIndex(i32 ramps) {
    return ramps < 8 ? (ramps < 0 ? 0 : ramps) : 8;
}

}  // namespace

void Skater3::SetMove(i32 newMove) {
    move = newMove;
    moveTime = 0.0f;
    frameClock = 0.0f;
}

void Skater3::Update(f32 dt) {
    if (!IsActive())
        return;
    // The skater stands still for the pop of a burst.
    if (dt > 0.0f && burst.GetState() == Burst::kPlaying) {
        burst.Update(dt);
        return;
    }

    // Clocks.
    stateTime += dt;
    moveTime += dt;
    textTime += dt;
    for (TrickRecord& r : tricks)
        r.timer += dt;
    glowTime -= dt;
    leanTime -= dt;
    if (ramps >= 2)
        tutorial = 0;

    // The spin, only in the air before the tap.
    f32 md = dt;
    if (state == kStateAirborne) {
        SpinFrame q = GetSpinFrame();
        f32 sd = dt;
        // The tutorial freezes the first jump in the tap window until the player taps.
        if (tutorial && ramps == 0 && q.quarter == 0 && q.turns >= 1 && q.fraction > 0.5f)
            sd = 0.0f;
        tapAllowed = 0;
        spin += sd * spinDir * spinSpeed;
        q = GetSpinFrame();
        if (q.quarter == 0 && q.turns >= 1) {
            tapAllowed = 1;
            handTime += dt;
            if (q.turns > turnsReached) {
                turnsReached = q.turns;
                cashPile.Spawn(SkaterCoinValue(), 0.0f);
            }
        } else {
            if (move >= kMoveSpinEven) {
                i32 spinMove = kMoveSpinEven + static_cast<i32>(std::fabs(spin) / kTwoPi) % 2;
                if (spinMove != move)
                    frameClock = 0.0f;
                move = spinMove;
                moveTime = 0.0f;
            }
            if (turnsReached > turnsAnnounced) {
                turnsAnnounced = turnsReached;
                Sound::PostEvent(SkaterSound::kTakeOff, 0);
            }
        }
        md = sd;
    } else {
        tapAllowed = 0;
    }

    // Pose animation.
    const MoveDef& def = moves[move];
    frameClock += dt / def.frameTime;
    if (static_cast<i32>(frameClock) >= def.frameCount) {
        if (def.mode == 0)
            frameClock = static_cast<f32>(def.frameCount - 1);
        else
            frameClock -= static_cast<f32>(def.frameCount);
        if (move == kMoveLanded) {
            move = kMoveRide;
            moveTime = 0.0f;
        } else if (move == kMoveTakeOff) {
            move = kMoveSpinEven;
            moveTime = 0.0f;
        }
    }
    if (move == kMoveRide || move == kMoveLateTap) {
        f32 fromCentre = pos.x - gRamp.bottom.x;
        if ((fromCentre > kClimbAwayDistance && vel.x > kClimbAwaySpeed) ||
            (-fromCentre > kClimbAwayDistance && vel.x < -kClimbAwaySpeed))
            move = kMoveClimb;
    }

    // Acceleration.
    bool wasOnRamp = pos.y >= gRamp.leftLip.y;
    Vector3 down(0.0f, gravity, 0.0f);
    Vector3 a = down;
    if (wasOnRamp) {
        f32 depth = gRamp.bottom.y - gRamp.leftLip.y;
        if (move < kMoveFallen) {
            if (vel.y > kFastClimb) {
                // Steer the speed so that the jump's apex lies jumpHeight above the lip.
                f32 target = std::sqrt(2.0f * gravity * (depth + jumpHeight));
                f32 sq = vel.LengthSquared();
                Vector3 unit = sq < kTinySquared ? vel : vel * (1.0f / std::sqrt(sq));
                a = (unit * target - vel) * kSteerRate + down;
            }
        } else {
            a = FallenAcceleration(gravity, kFastFallDrag);
        }
    }

    // Integration against the ramp.
    Vector3 prev = Integrate(a, md);

    // Body angle; on the ramp the spin settles to the nearest whole turn.
    f32 target = NormalAngle(normal);
    if (move == kMoveRide || move == kMoveLateTap || move == kMoveClimb || move == kMoveLanded ||
        move == kMoveFallen) {
        angle += kAngleFollowRate * dt * (target - angle);
        spin += (kTwoPi * static_cast<f32>(NearestTurn(spin)) - spin) * kSpinSettleRate * dt;
    }

    // Pose.
    BuildTransform();

    // Facing follows the ride direction.
    bool onRamp = pos.y >= gRamp.leftLip.y;
    if (onRamp && (move == kMoveRide || move == kMoveLateTap))
        UpdateFacing(switchStance != 0);

    // Switch: the skater crossed the centre within the window after a tap on the ramp.
    TrickRecord& sw = tricks[kTrickSwitch];
    if (sw.state == kTrickPending && sw.timer <= kTrickWindowSeconds && (prev.x < 0.0f) != (pos.x < 0.0f)) {
        sw.state = kTrickDone;
        sw.points = 1 + 9 * RampsFactor() / 10;
        sw.count += 1;
        switchStance = !switchStance;
        facing = !facing;
        PostUpdate();
        burst.Start(skaterSprite, 0.0f);
        AddRoundScore(sw.points);
        if (move == kMoveLateTap)
            move = kMoveClimb;
    }

    // Air and landing.
    if (!onRamp) {
        if (state == kStateRiding && vel.y < 0.0f)
            TakeOff();
    } else {
        if (move <= kMoveBail && state != kStateRiding) {
            bool committed = state == kStateCommitted;
            if (committed && move == kMoveLandingPose)
                Land(target);
            else
                Fall(target);
            if (committed)
                switchStance = 0;
        }
        state = kStateRiding;
        CollectPassedCoins();
    }

    // Tutorial hand.
    if (tutorial && tapAllowed)
        handFrame = static_cast<i32>(2.0f * handTime) % 2;

    // Trail, sparks, coins, particles, board.
    UpdateStreakTrail(dt);
    UpdateSparks(dt);
    cashPile.Update(dt);
    streaks.Update(dt);
    sparks.Update(dt);
    OrientSparks();
    UpdateBoard(dt);

    // Recording, until 1.5 s after a fall.
    if (move < kMoveFallen || (move == kMoveFallen && moveTime < kRecordAfterFallSeconds))
        RecordFrame();
}

void Skater3::BuildTransform() {
    f32 f = facing ? 1.0f : -1.0f;
    f32 lean = 0.0f;
    if (leanTime > 0.0f) {
        f32 l = leanTime / kLeanSeconds;
        lean = f * (kPi / 4.0f - std::fabs(spin)) * l * l;
    }
    f32 tilt = move == kMoveLateTap ? kLateTapTilt * f : 0.0f;
    BuildBaseTransform();
    Vector3 xRow(transform.e11, transform.e12, transform.e13);
    Vector3 yRow(transform.e21, transform.e22, transform.e23);
    Vector3 pivot = pos - yRow * kPivotAbove - xRow * (kPivotBehind * f);
    sparkTransform = transform;
    RotateAboutPivot(sparkTransform, pivot, spin);
    RotateAboutPivot(transform, pivot, tilt + lean + spin);
}

void Skater3::TakeOff() {
    state = kStateAirborne;
    stateTime = 0.0f;
    spin = 0.0f;
    // The apex lies exactly jumpHeight above the lip.
    f32 v = vel.Length();
    gravity = v * v / (2.0f * jumpHeight);
    targetTurns = kTurnsByRamps[RampsIndex(ramps)];
    if (ramps >= 9 && gGameRNG.NextFloat() < kTurnChangeChance)
        targetTurns += gGameRNG.NextFloat() < 0.5f ? 1 : -1;
    // The spin passes the last whole turn by half a turn at the landing.
    f32 flightTime = 2.0f * v / gravity;
    spinSpeed = static_cast<f32>(2 * targetTurns + 1) * kPi / flightTime;
    spinDir = pos.x < 0.0f ? -1.0f : 1.0f;
    SetMove(kMoveTakeOff);
    turnsReached = turnsAnnounced = 0;
    Sound::PostEvent(SkaterSound::kTakeOff, 0);

    // A tap just before leaving the lip counts as a take-off tap.
    TrickRecord& early = tricks[kTrickTakeOff];
    if (early.state == kTrickPending && early.timer <= early.window / 2.0f) {
        early.state = kTrickDone;
        NextMove();
    }
    for (TrickRecord& r : tricks) {
        r.state = kTrickIdle;
        r.timer = 0.0f;
    }
}

void Skater3::Land(f32 target) {
    SetMove(kMoveLanded);
    angle = target + spin - kTwoPi * static_cast<f32>(NearestTurn(spin));
    spin = 0.0f;
    ramps += 1;

    RoundData round = *SaveState::Instance()->GetRoundData();
    round.rampCount = ramps;
    round.flips += turnsReached;
    round.CountPass(turnsReached);
    if (turnsReached > round.maxFlips)
        round.maxFlips = turnsReached;
    SaveState::Instance()->SetRoundData(round);

    jumpHeight = kHeightByRamps[RampsIndex(ramps)];
    gravity = ramps >= 7 ? std::fmin(kBaseGravity + 100.0f * static_cast<f32>(ramps - 7), kMaxGravity)
                         : kBaseGravity;

    // A tap just before touching down.
    TrickRecord& late = tricks[kTrickLateLanding];
    if (late.state == kTrickPending && late.timer <= kTrickWindowSeconds) {
        late.state = kTrickDone;
        late.points = BonusPoints(4, ramps, 0);
        late.count += 1;
        move = kMoveLateTap;
        facing = pos.x > 0.0f;
        AddRoundScore(late.points);
        PostUpdate();
        burst.Start(skaterSprite, 0.0f);
    }
    Sound::PostEvent(SkaterSound::kLanding, 0);
}

void Skater3::Fall(f32 target) {
    // A bad tap has already played the voice.
    if (move != kMoveBail)
        Sound::PostEvent(SkaterSkinIsFemale() ? SkaterSound::kBadTapFemale : SkaterSound::kBadTapMale, 0);
    SetMove(kMoveFallen);
    angle = target;
    spin = 0.0f;
    facing = pos.x > 0.0f;
    BuildBaseTransform();
    if (boardState == 0)
        LaunchBoardFromFall();
    cashPile.DropAll();
    Sound::PostEvent(SkaterSound::kFall, 0);
    Sound::PostEvent(SkaterSound::kClatter, 0);
    ShakeClock = 0.0f;
}

void Skater3::RecordFrame() {
    if (gFrameRing.GetCount() != kFrameRingSize)
        return;
    RecordedFrame& f = gFrameRing[gFrameIndex];
    f.transform = transform;
    f.pos = pos;
    f.frame = ShownFrame();
    f.facing = facing;
    f.boardTransform = boardTransform;
    f.boardState = boardState;
    gFrameIndex = (gFrameIndex + 1) % kFrameRingSize;
}
