// Button: a sprite with an optional label that a press and a release inside click. The click
// (the button's id) is polled by the screen with GetClicked once the finger is up, and cleared
// with ResetClick. A pressed button sinks 12 units and keeps the moves; an appearance tween
// animates it.
#pragma once

#include "Game/Effects/Tween.h"
#include "Game/UI/UIElement.h"
#include "Tessam/Graphics/Sprites/Sprite.h"
#include "Tessam/Graphics/Text/TextBox.h"

class Button : public UIElement {
public:
    static const u32 kPressSound = 0x12eed4e2;
    static constexpr f32 kSinkUnits = 12.0f;

    Button();

    virtual void Setup(VertexBuffer* vb, const SpriteAnimation& animation, const Vector3& topLeft, i32 id);

    bool OnInput(const UIInputEvent* event) override;
    void Tick(f32 step) override;
    void Update() override;
    void Draw(Renderer* renderer) override;

    // True when the screen point (pixels) lies on the button.
    bool HitTest(i32 x, i32 y) const;

    // 0 while pressed, else the pending click (the id, or 0).
    i32 GetClicked() const { return m_pressed ? 0 : m_clicked; }
    // The pending click whether or not the button is still held.
    i32 GetClickId() const { return m_clicked; }
    void ResetClick();

    i32 GetId() const { return m_id; }
    bool IsPressed() const { return m_pressed != 0; }
    f32 GetAlpha() const { return m_sprite.GetAlpha(); }
    const Transform& GetTransform() const { return m_sprite.GetTransform(); }
    const SpriteAnimation& GetAnimation() const { return m_sprite.GetAnimation(); }
    const Vector3& GetPosition() const { return m_position; }
    f32 GetWidth() const { return m_width; }
    f32 GetHeight() const { return m_height; }
    Sprite& GetSprite() { return m_sprite; }
    TextBox& GetLabel() { return m_label; }
    Tween& GetTween() { return m_tween; }

    void SetPressedFrame(i32 frame) { m_pressedFrame = frame; }
    void SetNormalFrame(i32 frame);
    void SetAnimation(const SpriteAnimation& animation);
    // position = point + (0.5 - anchor) x size
    void SetPosition(const Vector3& point, f32 anchorX, f32 anchorY);
    void SetAlpha(f32 alpha);
    // Draws the art at another size (and hit-tests it at that size); keeps the button's centre.
    void SetSize(f32 width, f32 height);
    // A new tween restarts the clock at 0.
    void SetTween(const Tween& tween);
    void SetSound(bool on) { m_sound = on ? 1 : 0; }
    void SetPressed(bool pressed) { m_pressed = pressed ? 1 : 0; }

private:
    void ApplyTween();

    i32 m_id;
    Sprite m_sprite;
    TextBox m_label;
    f32 m_width;
    f32 m_height;
    Vector3 m_position;  // the centre
    Tween m_tween;
    f32 m_clock;
    i32 m_clicked;
    i32 m_pressedFrame;
    i32 m_normalFrame;
    u8 m_pressed;
    u8 m_sound;
};
