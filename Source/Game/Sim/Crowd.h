// Crowd: one block of spectators of the in-round stadium. Small two-frame animated figures are
// seated in rows on one of two layouts (0 in front of the skater, 1 behind it), added a few at a
// time as the round goes well, and drawn back to front by their height on the screen. The
// in-round screen grows the crowd, counts its people and picks speakers among them.
// The simulation (Init, AddPeople, Update) touches no graphics device; Draw only submits sprites.
// Depends on: effects, sprites, the game globals (gGameRNG, the visible screen, sprite regions),
// the ramp record (the lip height).
#pragma once

#include "Game/Effects/Effect.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/RNG.h"
#include "Tessam/Vector.h"

class VertexBuffer;
class Renderer;

// One seated figure. A figure of type k shows the frames 2k and 2k + 1 of the "people" region.
struct Person {
    Sprite sprite;
    f32 frame = 0.0f;  // animation phase in frames, in [0, frameCount)
    f32 rate = 0.0f;   // frames per second
    i32 frameCount = 2;
    i32 firstFrame = 0;
    f32 jitterX = 0.0f;  // where in its seat, 0-1 across and down
    f32 jitterY = 0.0f;
};

class Crowd : public Effect {
public:
    Crowd();

    // Lays out the seats of layout 0 (the wide front block) or 1 (the small back block) below the
    // ramp's lips; the crowd starts empty and active. Calling it again starts a fresh crowd.
    void Init(VertexBuffer* vb, i32 layout);
    // Seats up to n more figures (fewer when the seats run out).
    void AddPeople(i32 n);
    // The front block's rows span the game area: after the area's width changed, lays the rows
    // out again and seats everyone anew (keeping each figure's place within its seat).
    void FitGameArea();

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* r) override;

    i32 GetPeopleCount() const { return people.GetCount(); }
    Vector3 GetPersonPosition(i32 i) const { return people[i].sprite.GetPosition(); }
    i32 GetSeatCount() const { return seats.GetCount(); }
    // Rebuilds drawList in people order, each sprite before the first with a greater y: the top
    // of the screen first, figures of equal height in the order they were added.
    void BuildDrawList();

    VertexBuffer* vertexBuffer = nullptr;
    SpriteAnimation animation;
    ArrayFixed<Person> people;
    Array<Sprite*> drawList;  // rebuilt by every Draw: top of the screen first
    Array<i32> seats;         // seat numbers (row x columns + column) in shuffled order
    Array<i32> types;         // figure types in shuffled order
    RNGTwister random;        // the seats' order and the people's looks, apart from the round's
    u32 seatSeed = 0;         // the seats' order at every width
    Vector3 screenMin;
    Vector3 screenMax;
    i32 layout = 0;
    f32 rowTop = 0.0f;
    f32 widthFirst = 0.0f;
    f32 widthLast = 0.0f;
    f32 rowsHeight = 0.0f;
    f32 seatWidth = 28.0f;
    f32 rowSpacing = 0.0f;
    i32 columns = 0;
    i32 rows = 0;

private:
    // The rows' widths from the game area, the seats and their order (shuffled by rng).
    void LayOutSeats(IRNG& rng);
    // Where the a-th figure seated sits.
    Vector3 SeatPosition(i32 a, f32 jitterX, f32 jitterY) const;
};
