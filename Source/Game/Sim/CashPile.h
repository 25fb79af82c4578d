// CashPile: the skater's coins. The skater spawns a coin at the bottom of the ramp when it earns
// one; the coin drops in from above one of five columns, bounces on the ground line and waits
// until the skater rides past it, which pays its value into the round record, plays the coin
// sound and floats it up with its value label before it is free again. Up to 64 coins at once.
// The simulation (Spawn, Collect, Update) touches no graphics device; Draw only submits sprites.
// Depends on: effects, sprites and text boxes, the saved state (round record), the sound manager.
#pragma once

#include "Game/Effects/Effect.h"
#include "Game/Sim/Coin.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/CString.h"
#include "Tessam/RNG.h"
#include "Tessam/Vector.h"

class VertexBuffer;
class Renderer;

// Shuffles list in place: each pass swaps every entry i with the entry rng.Range(0, count - 1).
// The coin columns and the crowd's types take kListShufflePasses passes of gGameRNG (the crowd's
// seats, of the crowd's own generator).
void ShufflePasses(Array<i32>& list, i32 passes, IRNG& rng);
constexpr i32 kListShufflePasses = 7;

class CashPile : public Effect {
public:
    static constexpr i32 kCoinCount = 64;
    static constexpr i32 kColumnCount = 5;
    static constexpr f32 kGravity = 1600.0f;    // units per second squared
    static constexpr f32 kDropHeight = 128.0f;  // a coin starts this far above its resting point
    static constexpr f32 kFloatHeight = 64.0f;  // a collected coin floats this far up
    static constexpr f32 kBounce = 0.3f;        // share of the speed kept by a bounce
    static constexpr f32 kRestSpeed = 5.0f;     // a landing slower than this stops the coin
    static constexpr u32 kCollectSound = 0xF8B6C09C;

    CashPile();

    // Builds the 64 coins at base and shuffles the column order (gGameRNG).
    void Init(VertexBuffer* vb, const Vector3& base);
    // Puts the first free coin into play after delay seconds; nothing when all 64 are busy.
    void Spawn(i32 value, f32 delay);
    // Collects every coin in play that the skater at x moving in direction dir has passed.
    void Collect(f32 x, f32 dir);
    // The fall: every coin loses its value and vanishes at once.
    void DropAll();

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* r) override;

    // Coins with the given state.
    i32 CountInState(i32 state) const;

    ArrayFixed<Coin> coinList;
    Array<i32> columnOrder;
    CString<wchar_t> labelText;
    Vector3 base;
    i32 nextColumn = 0;
};
