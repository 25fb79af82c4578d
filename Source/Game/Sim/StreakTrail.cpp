// Skater3's streak trail: while the skater glows (a perfect chain) or the game runs in slow
// motion, a new anchor is laid each tick and coloured streak particles are strung between it
// and the previous anchor, brighter and more of them the longer the chain.
#include "Game/Sim/Skater3.h"
#include "Game/State/Globals.h"
#include "Tessam/ValueFunctions.h"

namespace {

constexpr i32 kMaxChain = 5;
constexpr f32 kAnchorSpacing = 0.01f;  // seconds between anchors
constexpr f32 kLife = 0.6f;
constexpr f32 kJitter = 12.0f;
constexpr f32 kHueTurnsPerSecond = 3.0f;

// Reads the fourth row of the transform as its position.
Vector3 Translation(const Transform& m) {
    return Vector3(m.e41, m.e42, m.e43);
}

}  // namespace

// With every record free, the next glowing tick lays a first anchor that has no streaks.
void Skater3::FreeTrail() {
    for (TrailRecord& r : trail) {
        r.state = 0;
        r.age = 0.0f;
    }
}

void Skater3::UpdateStreakTrail(f32 dt) {
    TrailRecord* newest = nullptr;
    // The newest anchor is the in-use record with the smallest age, found before this tick's ages
    // advance.
    for (TrailRecord& r : trail)
        if (r.state == 1 && (newest == nullptr || r.age < newest->age))
            newest = &r;

    const bool slowMotion = SlowMotionState == 1;
    const i32 chain = slowMotion ? kMaxChain : (streak < kMaxChain ? (streak < 0 ? 0 : streak) : kMaxChain);
    // A chain of 2 gives intensity 0.775 and one streak per anchor, and a chain of 4 gives 0.85
    // and two. A full chain of 5 jumps to 1.0 and three.
    const f32 intensity = chain == kMaxChain ? 1.0f : 0.7f + 0.0375f * static_cast<f32>(chain);
    const i32 perAnchor = (2 * chain) / 5 + 1;
    const Vector3 here = Translation(transform);

    bool laid = false;
    for (TrailRecord& r : trail) {
        r.age += dt;
        // At most one anchor is laid per tick, into the first free record, but every record's age
        // still advances.
        if (laid || r.state != 0 || !(glowTime > 0.0f || slowMotion))
            continue;
        if (newest != nullptr && !(newest->age > kAnchorSpacing))
            continue;
        // The first anchor of a run has nothing to string from, so it lays no streaks.
        if (newest != nullptr) {
            const Vector3 from = Translation(newest->transform);
            for (i32 k = 1; k <= perAnchor; ++k) {
                Particle* p = streaks.FindIdle();
                if (p == nullptr)
                    break;
                // u runs from 1/perAnchor up to 1, so the last streak sits at the current
                // position; with three per anchor it is 1/3, 2/3 and 1.
                const f32 u = static_cast<f32>(k) / static_cast<f32>(perAnchor);
                const f32 jx = gFastRNG.RangeFloat(-kJitter, kJitter);
                const f32 jy = gFastRNG.RangeFloat(-kJitter, kJitter);
                p->Start(kLife, (1.0f - u) * newest->age);
                p->ClearKeys();
                p->AddAlphaKey(0.0f, 0.0f);
                p->AddAlphaKey(0.1f, 1.0f);
                p->AddAlphaKey(1.0f, 1.0f);
                const f32 s0 = intensity * (1.0f + 0.4f * u);
                const f32 big[2] = {s0, s0};
                const f32 none[2] = {0.0f, 0.0f};
                p->AddScaleKey(0.0f, big);
                p->AddScaleKey(0.8f, big);
                p->AddScaleKey(1.0f, none);
                f32 hue;
                if (slowMotion) {
                    hue = gFastRNG.RangeFloat(100.0f, 130.0f);
                } else {
                    // Outside slow motion the hue cycles three turns per second of glowTime, set
                    // back a little for streaks nearer the old anchor, plus up to 20 degrees at
                    // random. A glowTime of 0.5 and a u of 1 give 529.2 degrees plus the random
                    // part, which the loop brings down by 360.
                    hue = (glowTime - kAnchorSpacing * u) * kHueTurnsPerSecond * 360.0f +
                          20.0f * gGameRNG.NextFloat();
                    while (hue > 360.0f)
                        hue -= 360.0f;
                }
                p->AddColorKey(0.0f, HsvToArgb(hue, 1.0f, 1.0f) & 0xFFFFFF);
                p->m_pos = from * (1.0f - u) + here * u + Vector3(jx, jy, 0.0f);
            }
        }
        r.transform = transform;
        r.state = 1;
        r.age = 0.0f;
        laid = true;
    }
}
