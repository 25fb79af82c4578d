// Skater3's sparks: while the skater grinds low on the ramp in the late-tap move, the board
// throws 320 sparks a second forward along the spin frame; each spark is then turned along
// its motion and stretched by its speed.
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/Globals.h"
#include "Tessam/ValueFunctions.h"

#include <cmath>

namespace {

constexpr f32 kPi = 3.14159265358979323846f;
constexpr f32 kSparksPerSecond = 320.0f;
constexpr f32 kBelowLip = 48.0f;  // sparks only this far below the lip
constexpr f32 kLife = 0.5f;
constexpr f32 kBoardTip = 20.0f;  // sparks leave this far ahead of the spin frame's origin
constexpr f32 kJitter = 2.0f;
constexpr f32 kAngleSpread = 0.314f;
constexpr f32 kTinyX = 1.1920929e-7f;
constexpr f32 kStretchSpeed = 400.0f;
constexpr u32 kColourHot = 0xFFFF7113;
constexpr u32 kColourBright = 0xFFFFE613;

}  // namespace

void Skater3::UpdateSparks(f32 dt) {
    if (move == kMoveLateTap && pos.y > gRamp.leftLip.y + kBelowLip)
        sparkTime += dt;
    else
        sparkTime = 0.0f;
    const i32 n = static_cast<i32>(kSparksPerSecond * sparkTime);
    // The remainder carries over to the next tick.
    sparkTime -= static_cast<f32>(n) / kSparksPerSecond;

    const f32 f = facing ? 1.0f : -1.0f;
    for (i32 k = 0; k < n; ++k) {
        Particle* p = sparks.FindIdle();
        if (p == nullptr)
            break;
        p->Start(kLife, static_cast<f32>(k) * dt / static_cast<f32>(n));
        p->ClearKeys();
        p->AddAlphaKey(0.0f, 1.0f);
        p->AddAlphaKey(0.7f, 1.0f);
        p->AddAlphaKey(1.0f, 0.0f);
        const f32 r = gFastRNG.RangeFloat(0.7f, 1.4f);
        const f32 size[2] = {r, r};
        const f32 none[2] = {0.0f, 0.0f};
        p->AddScaleKey(0.0f, size);
        p->AddScaleKey(0.7f, size);
        p->AddScaleKey(1.0f, none);
        const f32 w = gFastRNG.RangeFloat(0.0f, 1.0f);
        p->AddColorKey(0.0f, LerpColor(kColourHot, kColourBright, w) & 0xFFFFFF);

        Vector3 at(kBoardTip * f, 0.0f, 0.0f);
        Transform::TransformCoord(sparkTransform, at);
        at.x += gFastRNG.RangeFloat(-kJitter, kJitter);
        at.y += gFastRNG.RangeFloat(-kJitter, kJitter);
        const f32 speed = gFastRNG.RangeFloat(100.0f, 600.0f);
        const f32 theta = 0.2f * kPi * f + gFastRNG.RangeFloat(-kAngleSpread, kAngleSpread);
        Vector3 velocity = Vector3(std::cos(theta), -std::sin(theta), 0.0f) * (f * speed);
        Transform::TransformNormal(sparkTransform, velocity);
        p->m_pos = at;
        p->m_vel = velocity;
        p->m_acc = Vector3(0.0f, 100.0f, 0.0f);
        p->m_drag = 1.0f;
    }
}

void Skater3::OrientSparks() {
    for (Particle& p : sparks.GetElements()) {
        if (!p.IsActive())
            continue;
        if (std::fabs(p.m_vel.x) < kTinyX)
            p.m_rot.z = p.m_vel.y > 0.0f ? -kPi / 2.0f : kPi / 2.0f;
        else
            p.m_rot.z = std::atan2(-p.m_vel.y, p.m_vel.x);
        const f32 speed = p.m_vel.Length();
        p.m_scale[0] *= 0.5f + 0.5f * (speed / kStretchSpeed < 1.0f ? speed / kStretchSpeed : 1.0f);
    }
}
