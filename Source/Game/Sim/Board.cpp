// Skater3's loose board: launched by a bad tap (spinning) or a fall, it flies, lands and rolls on
// the ramp under gravity and drag, clatters when it comes down onto the ramp, and knocks the
// fallen skater down when it rolls back into it.
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Services/Sound.h"

#include <cmath>

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kTwoPi = 2.0f * kPi;
constexpr f32 kTinySquared = 2.220446e-16f;
constexpr f32 kTapSpinRate = 3.0f * kPi / 2.0f;  // radians per second
constexpr f32 kTapSpeedFactor = 1.2f;
constexpr f32 kGravity = 600.0f;
constexpr f32 kDrag = 0.05f;
constexpr f32 kSpeedLimit = 400.0f;  // above it the board is pulled back to this speed
constexpr f32 kSettleRate = 48.0f;   // how fast a board on the ramp turns to lie flat
constexpr f32 kHitBelowLip = 32.0f;  // the fallen skater must lie this far below the lip
constexpr f32 kHitGap = 88.0f;       // the board hits when closer than this
constexpr f32 kKnockPush = 7.0f;
constexpr f32 kHitVoiceDelay = 0.14f;

}  // namespace

void Skater3::LaunchBoardFromTap() {
    boardTransform = transform;
    boardPos = Vector3(transform.e41, transform.e42, transform.e43);
    boardVel = vel * kTapSpeedFactor;
    boardNormal = normal;
    boardAngle = angle + spin;
    boardSpin = facing ? kTapSpinRate : -kTapSpinRate;
    boardState = 1;
    UpdateBoard(0.0f);
}

void Skater3::LaunchBoardFromFall() {
    if (boardState != 0)
        return;
    boardPos = pos;
    boardTransform = transform;
    boardVel = vel;
    boardNormal = normal;
    boardAngle = angle + spin;
    boardSpin = 0.0f;
    boardState = 1;
}

void Skater3::UpdateBoard(f32 dt) {
    if (boardState == 0)
        return;
    if (boardState == 1) {
        boardAngle += boardSpin * dt;
        if (boardAngle > kPi)
            boardAngle -= kTwoPi;
        if (boardAngle < -kPi)
            boardAngle += kTwoPi;
    } else {
        boardAngle += kSettleRate * dt * (NormalAngle(boardNormal) - boardAngle);
    }

    // Rolling back into the fallen skater knocks it down.
    if (boardState == 2 && move >= kMoveFallen && pos.y > gRamp.leftLip.y + kHitBelowLip) {
        const f32 f = facing ? -1.0f : 1.0f;
        const f32 tangential = f * (boardVel.x * boardNormal.y - boardVel.y * boardNormal.x);
        const f32 gap = f * (boardPos.x - pos.x) - kHitGap;
        if (tangential <= 0.0f && gap < 0.0f) {
            boardState = 3;
            pos.x += -kKnockPush * f;
            vel = Vector3();
            move = kMoveKnockedDown;
            frameClock = 0.0f;
            Sound::PostEvent(SkaterSound::kBoardHit, 0);
            Sound::PostEventDelayed(
                SkaterSkinIsFemale() ? SkaterSound::kHitVoiceFemale : SkaterSound::kHitVoiceMale, 0,
                kHitVoiceDelay);
        }
    }

    if (boardState == 1 || boardState == 2) {
        Vector3 a = Vector3(0.0f, kGravity, 0.0f) - boardVel * kDrag;
        const f32 speedSquared = boardVel.LengthSquared();
        const f32 speed = std::sqrt(speedSquared);
        if (speed > kSpeedLimit) {
            const Vector3 unit = speedSquared < kTinySquared ? boardVel : boardVel * (1.0f / speed);
            a += unit * kSpeedLimit - boardVel;
        }
        const Vector3 prev = boardPos;
        const f32 prevVelY = boardVel.y;
        boardPos += boardVel * dt + a * (dt * dt / 2.0f);
        boardVel += a * dt;
        Vector3 n;
        if (QueryRampPath(gRamp.segments, prev, boardPos, boardVel, n) == 1 && prev.y >= gRamp.leftLip.y) {
            boardState = 2;
            boardNormal = -n;
        }
        // Coming down onto the ramp, or starting to fall again on it.
        const f32 lip = gRamp.leftLip.y;
        if (boardPos.y >= lip && boardVel.y > 0.0f && (prev.y < lip || prevVelY <= 0.0f))
            Sound::PostEvent(SkaterSound::kClatter, 0);
    }

    boardTransform = RotationZ(boardAngle, boardPos);
}
