// RewardVideo: the reward video of the game's own. The advertisement stand-in has no video
// player, so when it shows its video the game draws one: a few seconds on the game clock, full
// screen and opaque, with no advertising: the selected skin's backdrop, the emblem beating with
// every second, a big countdown, what it pays and a bar filling up. Watched to the end, it is
// reported so through the advertisement bridge, which then pays the reward. It takes every tap
// while it plays (nothing behind it can be pressed).
#pragma once

#include "Game/Effects/Tween.h"
#include "Game/UI/MenuBackground.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"
#include "Tessam/Vector.h"

class VertexBuffer;

class RewardVideo : public UIElement {
public:
    // Its length on the game clock, seconds.
    static constexpr f32 kSeconds = 5.0f;

    RewardVideo();
    ~RewardVideo() override;

    // The texts say the cash the video pays.
    void Init(VertexBuffer* vb, i32 rewardCash);
    // Starts it from the beginning over the parent's tree, as its modal element.
    void Open(UIElement* parent) override;
    bool IsPlaying() const { return GetParent() != nullptr; }

    void Tick(f32 step) override;
    void Update() override;
    bool OnInput(const UIInputEvent* event) override;
    void Draw(Renderer* renderer) override;

    f32 GetElapsed() const { return m_elapsed; }
    // The number the countdown shows: whole seconds left, rounded up.
    i32 GetCountdown() const;
    const TextBox& GetCountdownText() const { return m_count; }
    const Sprite& GetEmblem() const { return m_emblem; }
    const Sprite& GetBarFill() const { return m_barFill; }

private:
    void Finish();
    void Place();

    VertexBuffer* m_vertexBuffer;
    UIElement* m_return;
    MenuBackground::Back m_backdrop;
    Sprite m_emblem, m_barBack, m_barFill;
    TextBox m_title, m_count, m_reward;
    Tween m_beat;
    Vector3 m_screenMin, m_screenMax;
    Vector3 m_windowMin, m_windowMax;  // the emblem and the bar keep to the window's edges
    f32 m_elapsed;
    i32 m_shown;  // the countdown number last drawn
};
