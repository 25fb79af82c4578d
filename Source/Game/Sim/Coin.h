// Coin: one coin of the skater's cash pile: its sprite and value label, where it rests, where it
// is and how fast it moves, its value and its state. CashPile owns 64 of them.
#pragma once

#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

// Coin states.
enum CoinState : i32 {
    kCoinFree = 0,
    kCoinInPlay = 1,    // waiting for its delay, dropping in or resting on the ground line
    kCoinCollected = 2  // floating up with its label, then free again
};

struct Coin {
    Sprite sprite;
    TextBox label;
    Vector3 home;  // the resting point on the ground line
    Vector3 pos;
    Vector3 vel;  // units per second
    i32 value = 0;
    i32 state = kCoinFree;
    f32 timer = 0.0f;  // seconds in play; negative while the spawn delay runs
};
