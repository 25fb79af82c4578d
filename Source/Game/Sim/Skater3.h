// Skater3: the skater the round is played with. It rides the U-ramp by itself (its speed is
// steered so that every jump rises a set height above the lip), spins in the air, and grades
// the player's taps: a tap near a whole turn lands a trick, a bad tap or none makes it fall,
// which ends the round. Taps on the ramp arm the take-off, switch and late-landing bonuses.
// Grades, chain, flips and ramp count go into the round record.
//
// Files: Skater3.cpp (Init, PostUpdate, shared round values), Skater3_Update.cpp (the motion),
// Skater3_Tricks.cpp (the tap, spin frame, point tables), Skater3_Draw.cpp (drawing only).
// The loose board, the streak trail and the sparks are the Board*, StreakTrail* and Sparks*
// files of this folder; their entry points are declared below.
#pragma once

#include "Game/Effects/Burst.h"
#include "Game/Effects/EffectList.h"
#include "Game/Effects/Particle.h"
#include "Game/Sim/Skater.h"
#include "Tessam/Graphics/Text/TextBox.h"

// Round values shared with the in-round screen.
// Seconds since the last camera shake; the screen advances it, a fall sets it to 0.
extern f32 ShakeClock;
// Quality of the last graded tap: 0 none or bad, 1 Decent, 2 Good, 3 Perfect. The screen reads
// it on a new ramp pass and sets it back to 0.
extern i32 LandingQuality;
// 0 off, 1 slow motion, 2 slow motion ending (the next good tap or the fall turns 1 into 2).
extern i32 SlowMotionState;

// An anchor of the streak trail (not drawn itself).
struct TrailRecord {
    Transform transform = Transform::Identity();
    i32 state = 0;  // 0 free, 1 used
    f32 age = 0.0f;
};

// A timing bonus. state: 0 idle, 1 pending, 2 done.
struct TrickRecord {
    i32 points = 0;
    i32 state = 0;
    i32 count = 0;
    f32 timer = 0.0f;
    f32 window = 0.0f;
};

enum TrickKind : i32 {
    kTrickLanding = 0,
    kTrickBonus = 1,
    kTrickTakeOff = 2,
    kTrickSwitch = 3,
    kTrickLateLanding = 4,
    kTrickCount = 5,
};

enum TrickState : i32 { kTrickIdle = 0, kTrickPending = 1, kTrickDone = 2 };

// Where the spin stands: quarter 0 is nearest a whole turn, fraction 0.5 exactly on the quarter
// (after the lead), turns the whole turns.
struct SpinFrame {
    i32 quarter = 0;
    i32 turns = 0;
    f32 fraction = 0.0f;
};

constexpr i32 kTrailRecords = 128;
constexpr i32 kParticleListSize = 256;
// Timing window of the take-off, switch and late-landing taps.
constexpr f32 kTrickWindowSeconds = 0.125f;

class Skater3 : public Skater {
public:
    Skater3();
    ~Skater3() override;

    void Init(VertexBuffer* vb) override;
    void NextMove() override;  // the tap
    void Update(f32 dt) override;
    void PostUpdate() override;
    void Draw(Renderer* r) override;

    SpinFrame GetSpinFrame() const;
    static i32 LandingPoints(i32 ramps, i32 quality);
    static i32 BonusPoints(i32 kind, i32 ramps, i32 quality);

    // Draws one recorded pose with the current skin (the replay view).
    void DrawRecordedFrame(const RecordedFrame& f, Renderer* r);

    // --- Loose board, streak trail and sparks (Board*, StreakTrail*, Sparks* files) ---
    // One step of the loose board; run at the end of every Update and once with 0 at a bad tap.
    void UpdateBoard(f32 dt);
    // The board flies off after a bad tap (spinning, 1.2 times the skater's velocity).
    void LaunchBoardFromTap();
    // The board flies off at a fall, only when it is still under the skater.
    void LaunchBoardFromFall();
    // Ages the trail anchors and lays a new one (with its streak particles) while glowing.
    void UpdateStreakTrail(f32 dt);
    // A tap frees every trail anchor.
    void FreeTrail();
    // Emits sparks from the board while grinding low on the ramp in move 1.
    void UpdateSparks(f32 dt);
    // Turns every active spark along its motion (after the particle lists were updated).
    void OrientSparks();

    Sprite exclaimSprite;
    TextBox trickText;
    Sprite handSprite;
    TextBox tutorialText;
    Burst burst;
    ArrayFixed<TrailRecord> trail;
    EffectList<Particle> streaks;
    EffectList<Particle> sparks;
    TrickRecord tricks[kTrickCount];
    f32 spin = 0.0f;  // radians, signed
    f32 spinSpeed = 0.0f;
    f32 spinDir = 1.0f;
    f32 gravity = 550.0f;
    f32 jumpHeight = 250.0f;
    f32 moveTime = 0.0f;
    i32 targetTurns = 0;
    i32 turnsReached = 0;
    i32 turnsAnnounced = 0;
    i32 streak = 0;
    f32 textTime = 10.0f;
    f32 handTime = 0.0f;
    f32 leanTime = 0.0f;
    f32 sparkTime = 0.0f;
    f32 glowTime = 0.0f;
    f32 textSide = 1.0f;
    u8 tutorial = 0;
    u8 tapAllowed = 0;
    u8 streakOn = 0;
    u8 switchStance = 0;
    // The pose rotated by the spin only (no tilt or lean): the frame the sparks leave from.
    Transform sparkTransform = Transform::Identity();
    // The tutorial hand's frame (0 or 1) while it shows.
    i32 handFrame = 0;

private:
    i32 ShownFrame() const;
    void SetMove(i32 newMove);
    // Ramps clamped to 0..10: the factor of the point tables.
    i32 RampsFactor() const;
    void BuildTransform();
    void TakeOff();
    void Land(f32 target);
    void Fall(f32 target);
    void RecordFrame();
    void GradeTap(const SpinFrame& q, bool special);
    void AddRoundScore(i32 points);
};
