// Effect: the base of the game's animated drawables. An effect has an active flag and a depth;
// its owner updates it once per fixed tick, post-updates it once a frame and draws it.
#pragma once

#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Types.h"

class Effect : public Renderable {
public:
    Effect() : m_active(0), m_depth(0.0f) {}
    ~Effect() override {}

    void Draw(Renderer* renderer) override = 0;
    virtual void Update(f32 dt) = 0;
    virtual void PostUpdate() = 0;

    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    f32 GetDepth() const { return m_depth; }
    void SetDepth(f32 depth) { m_depth = depth; }

protected:
    u8 m_active;
    f32 m_depth;
};
