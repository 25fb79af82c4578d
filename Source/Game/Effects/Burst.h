// Burst: a short white pop of the skater's silhouette. Start copies the skater's sprite; after
// the delay it grows from 1 to 2 times and fades out within 0.2 s, then goes inactive.
#pragma once

#include "Game/Effects/Effect.h"
#include "Tessam/Graphics/Sprites/Sprite.h"

class Burst : public Effect {
public:
    enum { kDone = 1, kPlaying = 2 };

    Burst();

    void Start(const Sprite& source, f32 delay);

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* renderer) override;

    i32 GetState() const { return m_state; }
    f32 GetTime() const { return m_time; }
    const Sprite& GetSprite() const { return m_sprite; }

private:
    Sprite m_sprite;
    i32 m_state;
    f32 m_time;  // negative while the delay runs
};
