// CashPile: spawning coins into the five columns, their drop and bounce, collection by the
// passing skater (paid into the round record) and the float-up of collected coins.
#include "Game/Sim/CashPile.h"

#include "Game/Effects/GameFont.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/Sound.h"
#include "Tessam/ValueFunctions.h"

namespace {

constexpr f32 kColumnSpread = 160.0f;  // the five columns lie -80, -40, 0, 40, 80 from the base
constexpr f32 kRowJitter = 16.0f;      // resting points vary by up to 8 units up or down
constexpr f32 kFloatRate = 6.0f;       // a collected coin closes this share of its gap a second
constexpr f32 kLabelScale = 0.5f;
constexpr f32 kCollectedLabelScale = 0.75f;
constexpr u32 kLabelAlignment = 12;  // centred, top

}  // namespace

// Every pass swaps each entry with an entry drawn over the whole list, so the list is permuted in
// place and each draw advances rng.
void ShufflePasses(Array<i32>& list, i32 passes, IRNG& rng) {
    const i32 count = list.GetCount();
    // An empty list returns here, because count - 1 would otherwise wrap to a huge u32 as the
    // range's upper bound.
    if (count < 1)
        return;
    for (i32 p = 0; p < passes; ++p)
        for (i32 i = 0; i < count; ++i) {
            const i32 j = static_cast<i32>(rng.Range(0, static_cast<u32>(count - 1)));
            const i32 t = list[i];
            list[i] = list[j];
            list[j] = t;
        }
}

CashPile::CashPile() {}

void CashPile::Init(VertexBuffer* vb, const Vector3& basePoint) {
    base = basePoint;
    const SpriteAnimation cash = GetSpriteRect("cash");
    Font* font = FindGameFont("white_text_38");
    // Clearing first lets a second Init start over with kCoinCount fresh coins instead of adding
    // more.
    coinList.Clear();
    for (i32 i = 0; i < kCoinCount; ++i) {
        Coin& coin = coinList.AddDefault();
        coin.sprite.SetVertexBuffer(vb);
        coin.sprite.SetAnimation(cash);
        coin.sprite.SetShader(1);
        coin.sprite.SetAnchor(0.5f, 0.5f);
        coin.sprite.SetPosition(base);
        coin.label.SetVertexBuffer(vb);
        coin.label.SetFont(font);
        coin.label.SetAlignment(kLabelAlignment);
        coin.label.SetBounds(-256, 0, 512, 64);
        coin.label.SetScale(kLabelScale);
    }
    columnOrder.RemoveAll();
    for (i32 c = 0; c < kColumnCount; ++c)
        columnOrder.Add(c);
    // Spawn walks this shuffled order in a cycle, so five spawns in a row land in five different
    // columns before any column repeats.
    ShufflePasses(columnOrder, kListShufflePasses, gGameRNG);
    nextColumn = 0;
}

void CashPile::Spawn(i32 value, f32 delay) {
    Coin* coin = nullptr;
    for (Coin& c : coinList)
        if (c.state == kCoinFree) {
            coin = &c;
            break;
        }
    // An empty or short columnOrder (Init not yet called) also makes Spawn do nothing, as does a
    // pile whose coins are all busy.
    if (coin == nullptr || columnOrder.GetCount() != kColumnCount)
        return;
    const i32 column = columnOrder[nextColumn];
    nextColumn = (nextColumn + 1) % kColumnCount;

    const f32 r = gGameRNG.NextFloat();
    // For column 3 and base.x 0, x is 0 - 80 + 160 * 3 / 4 = 40; with r 0.25, y is base.y + 4 - 8
    // = base.y - 4.
    const Vector3 spot(base.x - kColumnSpread / 2.0f + kColumnSpread * static_cast<f32>(column) / 4.0f,
                       base.y + kRowJitter * r - kRowJitter / 2.0f, base.z);
    coin->sprite.SetPosition(spot);
    FormatGroupedNumber(value, labelText, L",");
    coin->label.SetText(labelText.GetBuffer());
    coin->label.SetPosition(spot);
    coin->label.SetScale(kLabelScale);

    // A negative timer holds the coin still and hidden: Update moves it and Draw shows it only
    // once timer passes 0.
    coin->timer = -delay;
    coin->value = value;
    coin->state = kCoinInPlay;
    coin->home = spot;
    // y grows downward here, so the coin starts kDropHeight above its resting point and gravity
    // pulls it toward home.
    coin->pos = spot + Vector3(0.0f, -kDropHeight, 0.0f);
    coin->vel = Vector3();
}

void CashPile::Collect(f32 x, f32 dir) {
    for (Coin& coin : coinList) {
        if (coin.state != kCoinInPlay)
            continue;
        const f32 px = coin.sprite.GetPosition().x;
        // Only coins already behind the skater are taken: those right of x when it moves left,
        // left of x when it moves right; dir 0 takes none.
        if (!((dir < 0.0f && px > x) || (dir > 0.0f && px < x)))
            continue;
        SaveState* save = SaveState::Instance();
        // The record is copied, raised by this coin and written back for each coin, so several
        // coins in one call all add up.
        RoundData round = *save->GetRoundData();
        round.coins += coin.value;
        save->SetRoundData(round);
        coin.state = kCoinCollected;
        coin.label.SetScale(kCollectedLabelScale);
        Sound::PostEvent(kCollectSound, 0);
    }
}

void CashPile::DropAll() {
    for (Coin& coin : coinList) {
        // No payment and no sound: free coins are neither updated nor drawn, so they vanish on the
        // next frame.
        coin.value = 0;
        coin.state = kCoinFree;
    }
}

void CashPile::Update(f32 dt) {
    for (Coin& coin : coinList) {
        if (coin.state == kCoinFree)
            continue;
        coin.timer += dt;
        if (coin.state == kCoinInPlay && coin.timer > 0.0f) {
            // Constant-acceleration step: with dt 0.0125 from rest the coin moves 1600 * 0.0125^2
            // / 2 = 0.125 units.
            coin.pos += coin.vel * dt + Vector3(0.0f, kGravity, 0.0f) * (dt * dt / 2.0f);
            coin.vel.y += kGravity * dt;
            if (coin.pos.y > coin.home.y) {
                // On the ground line: a landing slower than the rest speed stops the coin.
                coin.pos = coin.home;
                // A falling coin has positive vel.y; a landing at 400 bounces back at -120, 0.3 of
                // its speed.
                if (coin.vel.y < kRestSpeed)
                    coin.vel = Vector3();
                else
                    coin.vel *= -kBounce;
            }
        } else if (coin.state == kCoinCollected) {
            const Vector3 target(coin.home.x, coin.home.y - kFloatHeight, coin.home.z);
            // Each frame closes kFloatRate * dt of the gap, 10% at dt = 1/60, so the coin eases up
            // and frees itself once within 1 unit.
            coin.pos += (target - coin.pos) * (kFloatRate * dt);
            if (coin.pos.y - target.y < 1.0f)
                coin.state = kCoinFree;
        }
    }
}

// Sprites go first and labels second, so labels cover coins; a collected coin shows only its
// label.
void CashPile::Draw(Renderer* r) {
    for (Coin& coin : coinList)
        if (coin.state == kCoinInPlay && coin.timer > 0.0f) {
            coin.sprite.SetPosition(coin.pos);
            coin.sprite.Draw(r);
        }
    for (Coin& coin : coinList)
        if (coin.state == kCoinCollected || (coin.state == kCoinInPlay && coin.timer > 0.0f)) {
            coin.label.SetPosition(coin.pos);
            coin.label.Draw(r);
        }
}

i32 CashPile::CountInState(i32 wanted) const {
    i32 n = 0;
    for (const Coin& coin : coinList)
        if (coin.state == wanted)
            ++n;
    return n;
}
