// Skater3: construction, the per-round initialisation, the post-update that poses the sprites,
// and the round values shared with the in-round screen.
#include "Game/Sim/Skater3.h"

#include "Game/Effects/GameFont.h"
#include "Game/Effects/SkinTextures.h"
#include "Game/Sim/Ramp.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Services/Sound.h"

// Builds the played skater on top of the base one and poses its sprites each frame. Init runs
// Skater::Init first, then sets up the hint, trick text, tutorial hand and text, trail, particle
// lists and trick windows. It finishes with a zero-length Update and a PostUpdate, so the first
// drawn frame already has a pose. PostUpdate copies the current skin region, shown frame, facing
// and transform into the sprites. ShakeClock, LandingQuality and SlowMotionState are shared with
// the in-round screen and the tricks code.
f32 ShakeClock = 10.0f;
i32 LandingQuality = 0;
i32 SlowMotionState = 0;

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kSkaterDrawScale = 1.1f;
// The tutorial hand is drawn 58 x 96 units, 224 units above the ramp's bottom.
constexpr f32 kHandWidth = 58.0f;
constexpr f32 kHandHeight = 96.0f;

void SetupText(TextBox& box, VertexBuffer* vb, const char* font, u32 alignment, i32 x, i32 y, i32 width,
               i32 height) {
    box.SetVertexBuffer(vb);
    box.SetFont(FindGameFont(font));
    box.SetAlignment(alignment);
    box.SetBounds(x, y, width, height);
}

void InitParticles(EffectList<Particle>& list, VertexBuffer* vb, const char* region, i32 shader) {
    list.Clear();
    // Every particle of the list is created up front and given the same art and shader.
    list.Spawn(kParticleListSize);
    SpriteAnimation art = GetSpriteRect(region);
    for (Particle& p : list.GetElements()) {
        p.Init(vb);
        p.SetAnimation(art);
        p.SetShader(shader);
    }
}

f32 SafeRatio(f32 size, i32 pixels) {
    // A region with no pixels leaves scale 1 instead of dividing by zero.
    return pixels > 0 ? size / static_cast<f32>(pixels) : 1.0f;
}

}  // namespace

Skater3::Skater3() {}

Skater3::~Skater3() {}

void Skater3::Init(VertexBuffer* vb) {
    Skater::Init(vb);
    vertexBuffer = vb;

    exclaimSprite.SetVertexBuffer(vb);
    exclaimSprite.SetAnimation(GetSpriteRect("exclaim"));
    exclaimSprite.SetShader(1);
    exclaimSprite.SetAnchor(0.5f, 1.0f);
    exclaimSprite.SetAlpha(0.0f);

    SetupText(trickText, vb, "white_text_38", 36, -128, -32, 256, 64);
    trickText.SetScale(0.75f);
    trickText.SetText(L"");

    SpriteAnimation hand = GetSpriteRect("tutorial_hand");
    handSprite.SetVertexBuffer(vb);
    handSprite.SetAnimation(hand);
    handSprite.SetShader(1);
    handSprite.SetScale(SafeRatio(kHandWidth, hand.width), SafeRatio(kHandHeight, hand.height));
    Vector3 handPos = gRamp.bottom + Vector3(0.0f, -224.0f, 0.0f);
    handSprite.SetPosition(handPos);

    SetupText(tutorialText, vb, "white_text_74", 20, -128, -64, 256, 64);
    tutorialText.SetPosition(handPos + Vector3(0.0f, 38.0f - static_cast<f32>(hand.height) / 2.0f, 0.0f));
    tutorialText.SetText(GameStrings::Instance()->Get(L"TutorialTap").GetBuffer());

    burst = Burst();  // not playing; each Start copies the skater's sprite

    trail.RemoveAll();
    for (i32 i = 0; i < kTrailRecords; ++i)
        trail.AddDefault();
    InitParticles(streaks, vb, "streak_particle", 22);
    InitParticles(sparks, vb, "spark_particle", 2);

    for (i32 i = 0; i < kTrickCount; ++i) {
        tricks[i] = TrickRecord();
        // Only the take-off, switch and late-landing bonuses get a 0.125 s window; the landing and
        // bonus records keep 0.
        tricks[i].window = i >= kTrickTakeOff ? kTrickWindowSeconds : 0.0f;
    }

    spin = 0.0f;
    spinSpeed = 2.0f * kPi;
    spinDir = 1.0f;
    gravity = 550.0f;
    jumpHeight = 250.0f;
    moveTime = 0.0f;
    targetTurns = turnsReached = turnsAnnounced = 0;
    textTime = 10.0f;
    handTime = leanTime = sparkTime = glowTime = 0.0f;
    textSide = 1.0f;
    // The tutorial shows until the best ramp count reaches 2.
    tutorial = SaveState::Instance()->GetStatData()->bestRampCount < 2;
    tapAllowed = streakOn = switchStance = 0;
    streak = 0;
    handFrame = 0;
    sparkTransform = transform;

    // Runs Skater3's own Update with no elapsed time so the pose and transform are built before
    // the first PostUpdate.
    Update(0.0f);
    PostUpdate();
    Sound::PostEvent(SkaterSound::kLanding, 0);
}

void Skater3::PostUpdate() {
    streaks.PostUpdate();
    sparks.PostUpdate();
    i32 frame = ShownFrame();
    const SpriteAnimation& region = GetSkinTextures()[kSkinSkater];
    skaterSprite.SetAnimation(region);
    skaterSprite.SetFrame(frame);
    skaterSprite.SetFlipX(facing != 0);
    skaterSprite.SetTransform(transform);
    skaterSprite.SetScale(kSkaterDrawScale, kSkaterDrawScale);
    // The board sprite is reposed only while it is apart from the skater.
    if (boardState >= 1) {
        boardSprite.SetAnimation(region);
        boardSprite.SetTransform(boardTransform);
        boardSprite.SetFlipX(facing != 0);
    }
}

i32 Skater3::ShownFrame() const {
    // Riding switch shows the climbing pose.
    return move == kMoveRide && switchStance ? 2 : CurrentFrame();
}
