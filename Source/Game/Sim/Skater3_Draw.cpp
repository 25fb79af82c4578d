// The skater's drawing: the cash pile, skater and loose board, the streaks, burst and sparks,
// the hint, the grade text and the tutorial, and the replay's recorded poses. Nothing here
// changes the simulation.
#include "Game/Effects/SkinTextures.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/SaveState.h"

namespace {

constexpr f32 kTextShowSeconds = 1.5f;
constexpr f32 kExclaimAboveBody = 80.0f;

}  // namespace

void Skater::Draw(Renderer* r) {
    if (!IsActive())
        return;
    cashPile.Draw(r);
    skaterSprite.Draw(r);
    if (boardState >= 1)
        boardSprite.Draw(r);
}

void Skater3::Draw(Renderer* r) {
    if (!IsActive())
        return;
    streaks.Draw(r);
    burst.Draw(r);
    Skater::Draw(r);
    sparks.Draw(r);

    // The hint over the head on the first single turns of the first skin.
    SpinFrame q = GetSpinFrame();
    if (state == kStateAirborne && move != kMoveBail && move != kMoveFallen && q.quarter == 0 &&
        q.turns == 1 && ramps < 3 && SaveState::Instance()->GetUserData()->skin == 0) {
        Vector3 up(-transform.e21, -transform.e22, -transform.e23);
        exclaimSprite.SetPosition(pos + up * kExclaimAboveBody);
        exclaimSprite.SetAlpha(1.0f);
        exclaimSprite.Draw(r);
    }
    if (textTime < kTextShowSeconds) {
        bool dim = static_cast<i32>(textTime / 3.0f * 32.0f) % 2 == 1;
        trickText.SetAlpha(dim ? 0.3f : 1.0f);
        trickText.Draw(r);
    }
    if (tutorial && tapAllowed) {
        handSprite.SetFrame(handFrame);
        handSprite.Draw(r);
        tutorialText.Draw(r);
    }
}

void Skater3::DrawRecordedFrame(const RecordedFrame& f, Renderer* r) {
    const SpriteAnimation& region = GetSkinTextures()[kSkinSkater];
    skaterSprite.SetAnimation(region);
    skaterSprite.SetFrame(f.frame);
    skaterSprite.SetFlipX(f.facing != 0);
    skaterSprite.SetTransform(f.transform);
    skaterSprite.SetScale(1.1f, 1.1f);
    skaterSprite.Draw(r);
    if (f.boardState >= 1) {
        boardSprite.SetAnimation(region);
        boardSprite.SetTransform(f.boardTransform);
        boardSprite.SetFlipX(f.facing != 0);
        boardSprite.Draw(r);
    }
}
