// Crowd: the seat layout of the two blocks, seating figures in shuffled seats with a little
// jitter, their two-frame animation and the back-to-front draw order.
#include "Game/Sim/Crowd.h"

#include "Game/Sim/CashPile.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/Globals.h"

#include <cmath>

namespace {

constexpr i32 kFrontTypes = 25;  // types 0-24 sit in the front block
constexpr i32 kBackTypes = 20;   // types 25-44 in the back block
constexpr f32 kSideJitter = 14.0f;
constexpr f32 kHeightJitter = 8.0f;
constexpr f32 kBackScale = 0.8f;
constexpr f32 kMinRate = 2.0f;  // frames per second
constexpr f32 kRateSpread = 2.0f;

struct BlockShape {
    f32 rowTopBelowLip;
    f32 rowsHeight;
    f32 rowSpacing;
    i32 firstType;
    i32 typeCount;
};

// Layout 1 is the small back block; any other layout is the wide front block.
const BlockShape kBackBlock = {108.0f, 48.0f, 16.0f, kFrontTypes, kBackTypes};
const BlockShape kFrontBlock = {224.0f, 96.0f, 20.0f, 0, kFrontTypes};

i32 RoundToCount(f32 v) {
    return static_cast<i32>(v + 0.5f);
}

}  // namespace

Crowd::Crowd() {}

void Crowd::Init(VertexBuffer* vb, i32 newLayout) {
    vertexBuffer = vb;
    animation = GetSpriteRect("people");
    people.Clear();
    drawList.RemoveAll();
    types.RemoveAll();
    layout = newLayout;
    const BlockShape& shape = layout == 1 ? kBackBlock : kFrontBlock;
    rowTop = gRamp.leftLip.y + shape.rowTopBelowLip;
    rowsHeight = shape.rowsHeight;
    seatWidth = 28.0f;
    rowSpacing = shape.rowSpacing;
    for (i32 k = 0; k < shape.typeCount; ++k)
        types.Add(shape.firstType + k);
    ShufflePasses(types, kListShufflePasses, gGameRNG);
    // The seats and the people on them draw from the crowd's own generators, seeded with one number
    // of the round's: how many seats a window's width makes takes nothing more from the round.
    seatSeed = gGameRNG.Next32();
    random.Seed(seatSeed);
    LayOutSeats(random);
    SetActive(true);
}

void Crowd::LayOutSeats(IRNG& rng) {
    GetVisibleScreenRect(gViewTransform, screenMin, screenMax);
    const f32 screenWidth = screenMax.x - screenMin.x;
    if (layout == 1) {
        widthFirst = 420.0f;
        widthLast = 250.0f;
    } else {
        widthFirst = screenWidth - 160.0f;
        widthLast = screenWidth - 32.0f;
    }
    // A crowd set up again starts over; old seats would be offered twice.
    seats.RemoveAll();
    columns = RoundToCount((widthFirst > widthLast ? widthFirst : widthLast) / seatWidth);
    rows = RoundToCount(rowsHeight / rowSpacing);
    for (i32 r = 0; r < rows; ++r) {
        const f32 t = rows > 1 ? static_cast<f32>(r) / static_cast<f32>(rows - 1) : 0.0f;
        const f32 w = widthFirst * (1.0f - t) + widthLast * t;
        const i32 n = RoundToCount(w / seatWidth);
        if (n < 1)
            continue;
        // Each row's run is centred in the block.
        const i32 first = columns * r + (columns - n) / 2;
        for (i32 k = 0; k < n; ++k)
            seats.Add(first + k);
    }
    ShufflePasses(seats, kListShufflePasses, rng);
}

void Crowd::FitGameArea() {
    Vector3 a, b;
    GetVisibleScreenRect(gViewTransform, a, b);
    // A window with no area (minimised) keeps the crowd where it sits.
    if (layout == 1 || !(b.x - a.x > 0.0f) || b.x - a.x == screenMax.x - screenMin.x)
        return;
    // The new rows are shuffled apart from the round's own randomness, so that a resized window
    // leaves the rest of the round as it would have been; from the seed the first rows had, so
    // that a window back at its first width seats everyone where they sat.
    RNGTwister rng;
    rng.Seed(seatSeed);
    LayOutSeats(rng);
    if (seats.GetCount() < 1 || columns < 1)
        return;
    for (i32 i = 0; i < people.GetCount(); ++i)
        people[i].sprite.SetPosition(SeatPosition(i, people[i].jitterX, people[i].jitterY));
}

Vector3 Crowd::SeatPosition(i32 a, f32 jitterX, f32 jitterY) const {
    const i32 seat = seats[a % seats.GetCount()];
    const i32 row = seat / columns;
    const i32 col = seat % columns;
    // Odd rows sit half a seat to the right; the block is centred on x = 0.
    const f32 across =
        static_cast<f32>(col) + static_cast<f32>(row % 2) * 0.5f - static_cast<f32>(columns - 1) * 0.5f;
    const f32 x = std::trunc(seatWidth * across + kSideJitter * jitterX - kSideJitter / 2.0f);
    const f32 y = std::trunc(rowTop + static_cast<f32>(row) * rowSpacing + kHeightJitter * jitterY -
                             kHeightJitter / 2.0f);
    return Vector3(x, y, 0.0f);
}

void Crowd::AddPeople(i32 n) {
    const i32 seatCount = seats.GetCount();
    const i32 typeCount = types.GetCount();
    const i32 first = people.GetCount();
    const i32 end = first + n < seatCount ? first + n : seatCount;
    if (columns < 1 || typeCount < 1)
        return;
    for (i32 a = first; a < end; ++a) {
        const f32 r1 = random.NextFloat();
        const f32 r2 = random.NextFloat();
        const bool mirrored = random.NextFloat() < 0.5f;
        const f32 scale = layout == 1 ? kBackScale : 1.0f;

        Person& p = people.AddDefault();
        p.jitterX = r1;
        p.jitterY = r2;
        p.sprite.SetVertexBuffer(vertexBuffer);
        p.sprite.SetShader(1);
        p.sprite.SetAnimation(animation);
        p.sprite.SetAnchor(0.5f, 0.5f);
        p.sprite.SetFlipX(mirrored);
        p.sprite.SetScale(scale, scale);
        p.sprite.SetPosition(SeatPosition(a, r1, r2));
        p.frameCount = 2;
        // Half the figures start on their second frame.
        p.frame = static_cast<f32>(random.Next32() & 1);
        p.rate = kMinRate + kRateSpread * random.NextFloat();
        p.firstFrame = 2 * types[a % typeCount];
    }
}

void Crowd::Update(f32 dt) {
    if (!IsActive())
        return;
    for (Person& p : people) {
        p.frame += p.rate * dt;
        if (p.frame >= static_cast<f32>(p.frameCount))
            p.frame -= static_cast<f32>(p.frameCount);
    }
}

void Crowd::BuildDrawList() {
    drawList.RemoveAll();
    for (Person& p : people) {
        const f32 y = p.sprite.GetPosition().y;
        i32 at = drawList.GetCount();
        for (i32 i = 0; i < drawList.GetCount(); ++i)
            if (drawList[i]->GetPosition().y > y) {
                at = i;
                break;
            }
        drawList.InsertAt(at, &p.sprite);
    }
}

void Crowd::Draw(Renderer* r) {
    if (!IsActive())
        return;
    BuildDrawList();
    for (Person& p : people)
        p.sprite.SetFrame(p.firstFrame + static_cast<i32>(p.frame));
    for (i32 i = 0; i < drawList.GetCount(); ++i)
        drawList[i]->Draw(r);
}
