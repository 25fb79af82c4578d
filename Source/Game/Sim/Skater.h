// Skater: the effect that owns the skater on the ramp: its sprites, the move table and the move
// sequence, position, velocity and surface normal, the loose board's state, the cash pile, and
// the global ring of recorded poses that the end-of-round replay draws from. The game plays
// with Skater3, which keeps this data, Init and drawing and replaces the update and the tap.
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Sim/CashPile.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Transform.h"
#include "Tessam/Vector.h"

class Renderer;
class VertexBuffer;

// One pose animation. mode: 0 play once and hold the last frame, 1 loop, 2 loop ping-pong.
struct MoveDef {
    i32 firstFrame = 0;
    i32 frameCount = 0;
    f32 frameTime = 0.1f;  // seconds per frame
    i32 mode = 1;
};

// The moves of the table, by index.
enum SkaterMove : i32 {
    kMoveRide = 0,
    kMoveLateTap = 1,
    kMoveClimb = 2,
    kMoveTakeOff = 3,
    kMoveSpinEven = 4,
    kMoveSpinOdd = 5,
    kMoveLandingPose = 6,
    kMoveLanded = 7,
    kMoveBail = 8,
    kMoveFallen = 9,
    kMoveKnockedDown = 10,
    kMoveCount = 11,
};

// The skater's airborne states.
enum SkaterState : i32 {
    kStateRiding = 1,
    kStateAirborne = 2,
    kStateCommitted = 3,
};

// One pose of the replay.
struct RecordedFrame {
    Transform transform = Transform::Identity();
    Vector3 pos;
    i32 frame = 0;
    u8 facing = 0;
    Transform boardTransform = Transform::Identity();
    i32 boardState = 0;
};

constexpr i32 kFrameRingSize = 400;
// The last kFrameRingSize poses, one per fixed tick; gFrameIndex is the next record written.
extern ArrayFixed<RecordedFrame> gFrameRing;
extern i32 gFrameIndex;
// Makes the ring exactly kFrameRingSize default records and the write index 0.
void ClearFrameRing();

// Sound events of the skater, its board and its tricks.
namespace SkaterSound {
constexpr u32 kLanding = 0x28346586;
constexpr u32 kBadTapMale = 0x13AF69B2;
constexpr u32 kBadTapFemale = 0x26292219;
constexpr u32 kPerfect = 0xF81337E5;
constexpr u32 kGood = 0xF81337E4;
constexpr u32 kTakeOff = 0x310FFCC1;  // also each new whole turn in the air
constexpr u32 kFall = 0xB5AE6946;
constexpr u32 kClatter = 0xC35D7A3A;
constexpr u32 kBoardHit = 0x267A8D5B;
constexpr u32 kHitVoiceMale = 0xA7BA08BB;
constexpr u32 kHitVoiceFemale = 0xC7C70B3C;
}  // namespace SkaterSound

// Rotation about z by angle (radians) with the given translation, in the engine's sense
// (Transform::RotateAxis about (0, 0, 1)).
Transform RotationZ(f32 angle, const Vector3& translation);
// m's axis rows rotated about z by angle, and its translation rotated about the pivot.
void RotateAboutPivot(Transform& m, const Vector3& pivot, f32 angle);

// Coin value of a paid coin: 10 with the last skin of the skin list, else 5.
i32 SkaterCoinValue();
// True when the selected skin is a female skater (her own fall and bail sounds).
bool SkaterSkinIsFemale();

class Skater : public Effect {
public:
    Skater();
    ~Skater() override;

    void Draw(Renderer* r) override;
    void Update(f32 dt) override;  // the base autopilot; Skater3 replaces it
    void PostUpdate() override;
    virtual void Init(VertexBuffer* vb);
    virtual void NextMove();

    ArrayFixed<MoveDef> moves;  // the move table, kMoveCount entries
    Array<i32> sequence;        // the base autopilot's move sequence
    Sprite skaterSprite;
    Sprite boardSprite;  // the board while apart from the skater
    Transform boardTransform = Transform::Identity();
    Vector3 boardPos;
    Vector3 boardVel;
    Vector3 boardNormal;
    f32 boardAngle = 0.0f;
    f32 boardSpin = 0.0f;
    i32 boardState = 0;  // 0 under the skater, 1 flying, 2 rolling, 3 stopped on the fallen skater
    CashPile cashPile;
    Transform transform = Transform::Identity();
    f32 width = 60.0f;
    f32 height = 104.0f;
    Vector3 pos;
    Vector3 vel;  // units per second
    Vector3 normal;
    i32 move = kMoveRide;
    i32 sequenceIndex = 0;
    i32 state = kStateRiding;
    f32 stateTime = 0.0f;
    i32 ramps = 0;  // landings in this round
    f32 angle = 0.0f;
    f32 frameClock = 0.0f;  // in frames
    u8 facing = 0;          // 1 when facing +x (the sprite is flipped)
    u8 held = 0;            // the player's touch is down (written by the in-round screen)
    VertexBuffer* vertexBuffer = nullptr;

protected:
    // The sprite frame of the current move and clock (ping-pong mirrored in its second half).
    i32 CurrentFrame() const;
    // Target body angle for a surface normal: atan2(n.x, n.y), +-pi/2 when n.y is ~0.
    static f32 NormalAngle(const Vector3& n);
    // Recomputes facing from the velocity on the ramp (inverted when switched).
    void UpdateFacing(bool switched);
    // Moves the body with constant acceleration a over step and holds it on the ramp (the normal
    // follows the contact). Returns the position before the move.
    Vector3 Integrate(const Vector3& a, f32 step);
    // Collects the coins the skater has passed while riding faster than 10 units/s along x.
    void CollectPassedCoins();
    // Acceleration of the fallen skater on the ramp: gravity against a drag that is strong when
    // slow (and, with fastDrag, also when fast); it comes to rest low in the U.
    Vector3 FallenAcceleration(f32 gravity, f32 fastDrag);
    // The pose without spin: rotation about z by angle, translation pos.
    void BuildBaseTransform();
};
