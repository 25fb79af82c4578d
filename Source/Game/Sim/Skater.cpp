// Skater: the move table, the base autopilot, the recorded-frame ring and the skin look-ups the
// skater shares with Skater3.
#include "Game/Sim/Skater.h"

#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"

#include <cmath>

// Holds the shared pose ring and the base skater's motion. Init clears the ring, fills the move
// table and a random move sequence, and places the skater just inside the left lip. Each Update
// advances the animation clock and picks an acceleration: steering toward cruise speed on the
// ramp, drag once fallen, gravity alone in the air. It then integrates that against the ramp and
// eases the body angle toward the surface normal, and NextMove steps through the sequence.
// Positions use y growing downward: gravity is +y, and a point is on the ramp once its y reaches
// the left lip's y.
ArrayFixed<RecordedFrame> gFrameRing;
i32 gFrameIndex = 0;

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
// Squared-speed threshold under which Update treats the velocity as zero and does not normalise
// it.
constexpr f32 kTinySquared = 2.220446e-16f;
// Band around zero for n.y in NormalAngle, inside which the normal counts as horizontal.
constexpr f32 kEpsilon = 1.1920929e-7f;
// The sheet's frames are 122 x 108 pixels; the skater is drawn 60 x 104 units.
constexpr f32 kSheetFrameWidth = 122.0f;
constexpr f32 kSheetFrameHeight = 108.0f;
constexpr i32 kBoardFrame = 14;
constexpr u32 kSkaterTint = 0xFFFF0000;
// The base autopilot: gravity, the speed it steers toward, its seconds per frame.
constexpr f32 kBaseGravity = 600.0f;
constexpr f32 kBaseCruiseSpeed = 800.0f;
// Divides dt into frameClock: 0.2 s per frame, so a 2-frame move loops every 0.4 s whatever its
// table frameTime says.
constexpr f32 kBaseFrameSeconds = 0.2f;
constexpr i32 kSequenceRounds = 8;

// Rows are {firstFrame, frameCount, frameTime, mode}, indexed by SkaterMove; bailing is mode 2
// over frames 8 to 13 and plays 8, 9, 10, 10, 9, 8.
const MoveDef kMoveTable[kMoveCount] = {
    {0, 2, 0.1f, 1},   // riding
    {4, 1, 0.1f, 1},   // a tap just before landing
    {2, 1, 0.1f, 1},   // climbing a wall away from the centre
    {3, 2, 0.1f, 0},   // take-off
    {4, 1, 0.1f, 1},   // spinning, even turn
    {4, 1, 0.1f, 1},   // spinning, odd turn
    {5, 1, 0.1f, 1},   // good tap in the air
    {6, 2, 0.07f, 0},  // landed
    {8, 6, 0.15f, 2},  // bailing
    {11, 2, 0.9f, 0},  // fallen
    {13, 1, 0.1f, 0},  // knocked down by the board
};

i32 SelectedSkin() {
    // The saved skin index, clamped by GameData to a valid skin.
    return GameData::Instance()->ClampSkinIndex(SaveState::Instance()->GetUserData()->skin);
}

}  // namespace

Transform RotationZ(f32 angle, const Vector3& translation) {
    Transform m = Transform::Identity();
    f32 c = std::cos(angle);
    f32 s = std::sin(angle);
    // The engine's sense of a turn about z (Transform::RotateAxis): the x row goes from (1, 0)
    // towards (0, -1). On the right wall the body's up then points into the bowl, not out.
    m.e11 = c;
    m.e12 = -s;
    m.e21 = s;
    m.e22 = c;
    m.e41 = translation.x;
    m.e42 = translation.y;
    m.e43 = translation.z;
    return m;
}

void RotateAboutPivot(Transform& m, const Vector3& pivot, f32 angle) {
    Transform r = RotationZ(angle, Vector3());
    // The offset from the pivot is taken before the translation is zeroed, so the multiply turns
    // only the axis rows; the offset is then rotated by r on its own and the pivot added back.
    Vector3 t(m.e41 - pivot.x, m.e42 - pivot.y, m.e43 - pivot.z);
    m.e41 = 0.0f;
    m.e42 = 0.0f;
    m.e43 = 0.0f;
    Transform::Multiply(r, m);
    Transform::TransformNormal(r, t);
    m.e41 = t.x + pivot.x;
    m.e42 = t.y + pivot.y;
    m.e43 = t.z + pivot.z;
}

void ClearFrameRing() {
    // Every round starts from blank records, so a replay never shows the previous round's poses.
    gFrameRing.RemoveAll();
    gFrameRing.Reserve(kFrameRingSize);
    for (i32 i = 0; i < kFrameRingSize; ++i)
        gFrameRing.AddDefault();
    gFrameIndex = 0;
}

i32 SkaterCoinValue() {
    i32 count = GameData::Instance()->GetSkinCount();
    // The count check keeps count - 1 from being -1 when no skins exist; with 4 skins, skin 3 pays
    // 10 and skins 0 to 2 pay 5.
    return count > 0 && SelectedSkin() == count - 1 ? 10 : 5;
}

bool SkaterSkinIsFemale() {
    // GetSkin is only asked when at least one skin exists; a null skin reads as not female.
    Skin* skin =
        GameData::Instance()->GetSkinCount() > 0 ? GameData::Instance()->GetSkin(SelectedSkin()) : nullptr;
    return skin && skin->male == 0;
}

Skater::Skater() {}

Skater::~Skater() {}

void Skater::PostUpdate() {}

void Skater::Init(VertexBuffer* vb) {
    ClearFrameRing();
    cashPile.Init(vb, gRamp.bottom + Vector3(0.0f, -20.0f, 0.0f));
    width = 60.0f;
    height = 104.0f;

    // Both sprites stand on their bottom centre: the board's contact point.
    skaterSprite.SetVertexBuffer(vb);
    skaterSprite.SetAnimation(SpriteAnimation());
    skaterSprite.SetShader(1);
    skaterSprite.SetAnchor(0.5f, 1.0f);
    // 60/122 by 104/108, about 0.49 by 0.96, maps one sheet frame to the drawn size; width and
    // height must be set before this line.
    skaterSprite.SetScale(width / kSheetFrameWidth, height / kSheetFrameHeight);
    skaterSprite.SetFrame(0);
    skaterSprite.SetColor(kSkaterTint);
    boardSprite.SetVertexBuffer(vb);
    boardSprite.SetAnimation(SpriteAnimation());
    boardSprite.SetShader(1);
    boardSprite.SetAnchor(0.5f, 1.0f);
    boardSprite.SetScale(width / kSheetFrameWidth, height / kSheetFrameHeight);
    boardSprite.SetFrame(kBoardFrame);

    boardState = 0;
    moves.RemoveAll();
    for (const MoveDef& def : kMoveTable)
        moves.Add(def);

    // Eight rounds of a ride followed by the first 1 to 5 of the moves 1, 2, 3, 1, 2.
    sequence.Clear();
    // Each round adds 2 to 6 entries, so the sequence holds 16 to 48 moves.
    for (i32 round = 0; round < kSequenceRounds; ++round) {
        sequence.Add(kMoveRide);
        u32 r = gGameRNG.Next32();
        i32 n = static_cast<i32>(r % 5) + 1;
        for (i32 k = 0; k < n; ++k)
            sequence.Add(k % 3 + 1);
    }

    // Four units in from the left lip, with the normal pointing +x.
    pos = gRamp.leftLip + Vector3(4.0f, 0.0f, 0.0f);
    vel = Vector3();
    normal = Vector3(1.0f, 0.0f, 0.0f);
    move = kMoveRide;
    sequenceIndex = 0;
    state = kStateRiding;
    stateTime = 0.0f;
    ramps = 0;
    angle = -kPi / 2.0f;
    frameClock = 0.0f;
    facing = 0;
    held = 0;
    vertexBuffer = vb;
    SetActive(true);
}

void Skater::NextMove() {
    // Moves past bailing ignore taps; the empty check also keeps the modulo below from dividing by
    // zero.
    if (move > kMoveBail || sequence.IsEmpty())
        return;
    if (state == kStateAirborne)
        state = kStateCommitted;
    // A coin is paid only when the tap comes above the lip (smaller y), that is in the air.
    if (pos.y < gRamp.leftLip.y)
        cashPile.Spawn(SkaterCoinValue(), 0.0f);
    sequenceIndex = (sequenceIndex + 1) % sequence.GetCount();
    move = sequence[sequenceIndex];
    frameClock = 0.0f;
    // A ride pose leans toward the wall the skater is on, +pi/2 at positive x; every other move is
    // drawn upright.
    angle = move == kMoveRide ? (pos.x > 0.0f ? kPi / 2.0f : -kPi / 2.0f) : 0.0f;
}

void Skater::Update(f32 dt) {
    if (!IsActive())
        return;
    stateTime += dt;
    frameClock += dt / kBaseFrameSeconds;
    // After 0.3 s in the air the move cycles 0, 1, 2, 3, 0, restarting its clock each time.
    if (state == kStateAirborne && stateTime > 0.3f) {
        stateTime = 0.0f;
        move = (move + 1) % 4;
        frameClock = 0.0f;
        angle = move == kMoveRide ? (pos.x > 0.0f ? kPi / 2.0f : -kPi / 2.0f) : 0.0f;
    }
    const MoveDef& def = moves[move];
    // One subtraction brings the clock back into 0..frameCount as long as a step adds less than a
    // whole cycle.
    if (static_cast<i32>(frameClock) >= def.frameCount)
        frameClock -= static_cast<f32>(def.frameCount);

    Vector3 a(0.0f, kBaseGravity, 0.0f);
    bool onRamp = pos.y >= gRamp.leftLip.y;
    if (onRamp) {
        state = kStateRiding;
        f32 s = vel.Length();
        // Unit heading, or the near-zero velocity itself when too slow to normalise, which leaves
        // gravity as almost the whole push.
        Vector3 h = s * s < kTinySquared ? vel : vel * (1.0f / s);
        if (move < kMoveFallen) {
            // Steers toward 800 units/s along the heading: riding at 600 along +x gives a.x = 800
            // - 600 = 200, with gravity added on y.
            a = (h * kBaseCruiseSpeed - vel) + Vector3(0.0f, kBaseGravity, 0.0f);
        } else {
            a = FallenAcceleration(kBaseGravity, 0.0f);
        }
        CollectPassedCoins();
    }

    Integrate(a, dt);

    f32 target = NormalAngle(normal);
    // Eases by 32 dt of the gap: at dt = 1/60, about 53 percent of the remaining angle per step.
    if (move == kMoveRide || move == kMoveFallen)
        angle += 32.0f * dt * (target - angle);
    BuildBaseTransform();

    if (move <= kMoveBail) {
        UpdateFacing(false);
        // Reaching the ramp in any move but riding is a fall: the angle snaps to the surface and
        // the cash is dropped.
        if (pos.y >= gRamp.leftLip.y && move != kMoveRide) {
            move = kMoveFallen;
            angle = target;
            frameClock = 0.0f;
            cashPile.DropAll();
        }
    }
    cashPile.Update(dt);
}

i32 Skater::CurrentFrame() const {
    const MoveDef& def = moves[move];
    i32 i = static_cast<i32>(frameClock);
    // In mode 2 the second half counts back down; with first 8 and count 6, i = 3 gives 8 + 6 - 1
    // - 3 = 10 and i = 5 gives 8.
    if (def.mode == 2 && i >= def.frameCount / 2)
        return def.firstFrame + def.frameCount - 1 - i;
    return def.firstFrame + i;
}

f32 Skater::NormalAngle(const Vector3& n) {
    // A horizontal normal is decided by the sign of x alone; otherwise atan2(x, y) gives 0 for (0,
    // 1) and pi/4 for (1, 1).
    if (n.y > -kEpsilon && n.y < kEpsilon)
        return n.x > 0.0f ? kPi / 2.0f : -kPi / 2.0f;
    return std::atan2(n.x, n.y);
}

void Skater::UpdateFacing(bool switched) {
    u8 f = 0;
    // On the left half facing is set when -vel.x - vel.y > 0, so vel (-100, 50) gives 50 and
    // facing 1; on the right half the test is vel.y - vel.x > 0; at x = 0 it stays 0.
    if (pos.x < 0.0f)
        f = -vel.x - vel.y > 0.0f;
    else if (pos.x > 0.0f)
        f = vel.y - vel.x > 0.0f;
    facing = switched ? !f : f;
}

Vector3 Skater::Integrate(const Vector3& a, f32 step) {
    Vector3 prev = pos;
    // Exact for constant a over the step: displacement v t + a t^2 / 2, then the velocity gains a
    // t.
    pos += vel * step + a * (step * step * 0.5f);
    vel += a * step;
    Vector3 n;
    // Only a return of 1 replaces the normal, with n negated; any other result keeps the previous
    // normal.
    if (QueryRampPath(gRamp.segments, prev, pos, vel, n) == 1)
        normal = -n;
    return prev;
}

void Skater::CollectPassedCoins() {
    // Below 10 units/s along x nothing is collected; the sign of vel.x is passed as the direction.
    if (std::fabs(vel.x) > 10.0f)
        cashPile.Collect(pos.x, vel.x > 0.0f ? 1.0f : -1.0f);
}

Vector3 Skater::FallenAcceleration(f32 gravity, f32 fastDrag) {
    f32 s = vel.Length();
    f32 fast = std::fmin(s / 1000.0f, 1.0f);
    f32 slow = 1.0f - std::fmin(s / 256.0f, 1.0f);
    // k is 16 at rest and falls to 2 at 256 units/s and above; fastDrag adds up to fastDrag more
    // as speed nears 1000.
    f32 k = 2.0f + fastDrag * fast * fast * fast + 14.0f * slow * slow;
    f32 depth = gRamp.bottom.y - gRamp.leftLip.y;
    // Stops dead when under 14 units/s in the lowest fifth of the U: with lip y 0 and bottom y
    // 500, that is below y 400.
    if (s < 14.0f && pos.y > gRamp.bottom.y - 0.2f * depth) {
        vel = Vector3();
        return Vector3();
    }
    return Vector3(0.0f, gravity, 0.0f) - vel * k;
}

void Skater::BuildBaseTransform() {
    transform = RotationZ(angle, pos);
}
