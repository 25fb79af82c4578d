// A small world for the skater's tests: settings with three skins (a male skater, a female
// skater and the stadium skin, last) and the grade texts, the ramp of the game's screen, seeded
// generators, fresh round records and an empty sound trace. The skater runs on the fixed step
// without a window.
#pragma once

#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"

#include <gtest/gtest.h>

#include <string>

constexpr f32 kStep = 0.0125f;  // the game's fixed tick
constexpr u32 kSeed = 20240607;

// Selects a skin and whether the tutorial runs (it does until a best of two ramps).
void SetUpSimWorld(i32 skin, bool tutorial);
// How often the sound event was posted since the set-up.
i32 SoundCount(u32 eventId);
// Events posted since the set-up, in order.
std::string SoundList();
std::wstring TrickTextOf(const Skater3& skater);

class SimTest : public testing::Test {
protected:
    void SetUp() override {
        SetUpSimWorld(0, false);
        skater.Init(nullptr);
    }

    // One fixed tick as the in-round screen runs it.
    void Tick() {
        skater.Update(kStep);
        skater.PostUpdate();
        ++ticks;
    }
    // Ticks until the condition holds (true) or the limit of ticks passes (false).
    template <typename F>
    bool TickUntil(F condition, i32 limit = 2000) {
        for (i32 i = 0; i < limit; ++i) {
            if (condition())
                return true;
            Tick();
        }
        return condition();
    }
    bool Airborne() const { return skater.pos.y < gRamp.leftLip.y; }

    static const RoundData& Round() { return *SaveState::Instance()->GetRoundData(); }

    Skater3 skater;
    i32 ticks = 0;
};
