// Button: press, release and click; the appearance tween; drawing (implementation).
#include "Game/UI/Button.h"

#include "Services/Sound.h"

// The sound starts on; everything else stays zero until Setup.
Button::Button()
    : m_id(0),
      m_width(0.0f),
      m_height(0.0f),
      m_clock(0.0f),
      m_clicked(0),
      m_pressedFrame(0),
      m_normalFrame(0),
      m_pressed(0),
      m_sound(1) {}

// Takes the top-left corner but stores the centre, because the sprite is anchored at its middle;
// the size is read from the sprite only after the animation is set. Shader 1 is used with a
// texture, 10 without.
void Button::Setup(VertexBuffer* vb, const SpriteAnimation& animation, const Vector3& topLeft, i32 id) {
    m_sprite.SetVertexBuffer(vb);
    m_sprite.SetAnimation(animation);
    m_sprite.SetShader(animation.texture ? 1 : 10);
    m_sprite.SetFrame(0);
    m_sprite.SetAlpha(1.0f);
    m_sprite.SetColor(0xFFFFFFFF);
    m_sprite.SetAnchor(0.5f, 0.5f);
    m_label.SetVertexBuffer(vb);
    m_label.SetFont(nullptr);
    m_label.SetText(L"");
    m_width = m_sprite.GetSize()[0];
    m_height = m_sprite.GetSize()[1];
    m_position = topLeft + Vector3(m_width / 2.0f, m_height / 2.0f, 0.0f);
    m_id = id;
    m_clicked = 0;
    m_pressed = 0;
    m_sound = 1;
    m_normalFrame = 0;
    m_clock = 0.0f;
}

// Uses the sprite's anchor so the box matches the drawing: centred at x 200 with width 100 and
// anchor 0.5, hits run from 150 up to, but not including, 250.
bool Button::HitTest(i32 x, i32 y) const {
    Vector3 w = ScreenToWorld(x, y);
    const f32* anchor = m_sprite.GetAnchor();
    f32 left = m_position.x - anchor[0] * m_width;
    f32 top = m_position.y - anchor[1] * m_height;
    return left <= w.x && w.x < left + m_width && top <= w.y && w.y < top + m_height;
}

bool Button::OnInput(const UIInputEvent* event) {
    switch (event->type) {
        case kInputPressed:
            // The id is recorded at press; a later release outside clears it, so a click needs
            // both press and release on the button.
            if (HitTest(event->x, event->y)) {
                m_pressed = 1;
                m_sprite.SetFrame(m_pressedFrame);
                m_clicked = m_id;
                if (m_sound)
                    Sound::PostEvent(kPressSound, 0);
            }
            return false;
        case kInputReleased:
            m_sprite.SetFrame(m_normalFrame);
            m_pressed = 0;
            // A release off the button drops the click recorded at press.
            if (!HitTest(event->x, event->y))
                m_clicked = 0;
            return false;
        case kInputCancelled:
            // The platform took the touch: the press ends without a click.
            m_sprite.SetFrame(m_normalFrame);
            if (m_pressed)
                m_clicked = 0;
            m_pressed = 0;
            return false;
        default:
            // A pressed button keeps the moves.
            return m_pressed != 0;
    }
}

// The tween follows the button's own clock: Tick advances the clock and reapplies it, while Update
// only reapplies it.
void Button::ApplyTween() {
    m_tween.SetClock(m_clock);
}

void Button::Tick(f32 step) {
    m_clock += step;
    ApplyTween();
}

void Button::Update() {
    ApplyTween();
}

void Button::Draw(Renderer* renderer) {
    Transform t = m_tween.GetTransform();
    t.e41 += m_position.x;
    // The tween's transform is moved to the centre, and while pressed it moves down a further
    // kSinkUnits (12).
    t.e42 += m_position.y + (m_pressed ? kSinkUnits : 0.0f);
    t.e43 += m_position.z;
    m_sprite.SetTransform(t);
    m_sprite.Draw(renderer);
    if (!m_label.GetFont() || m_label.GetText().GetLength() == 0)
        return;
    const f32* anchor = m_sprite.GetAnchor();
    // The label's origin is the sprite's top-left corner, taken through the same transform so the
    // text follows the tween and the sink.
    Vector3 corner(-anchor[0] * m_width, -anchor[1] * m_height, 0.0f);
    Transform::TransformCoord(t, corner);
    Transform label = t;
    label.e41 = corner.x;
    label.e42 = corner.y;
    label.e43 = corner.z;
    m_label.SetTransform(label);
    m_label.SetBounds(0, 0, static_cast<i32>(m_width), static_cast<i32>(m_height));
    m_label.Draw(renderer);
}

// GetClicked returns 0 from here until the next press on the button.
void Button::ResetClick() {
    m_clicked = 0;
    m_pressed = 0;
    m_sprite.SetFrame(m_normalFrame);
}

void Button::SetNormalFrame(i32 frame) {
    m_normalFrame = frame;
    m_sprite.SetFrame(frame);
}

void Button::SetAnimation(const SpriteAnimation& animation) {
    m_sprite.SetAnimation(animation);
}

void Button::SetPosition(const Vector3& point, f32 anchorX, f32 anchorY) {
    // Turns an anchored point into the stored centre: anchor (0, 0) at (10, 20) with size 100 by
    // 40 gives centre (60, 40).
    m_position = point + Vector3((0.5f - anchorX) * m_width, (0.5f - anchorY) * m_height, 0.0f);
}

void Button::SetSize(f32 width, f32 height) {
    // m_position is the centre, so resizing keeps the button centred in place.
    m_width = width;
    m_height = height;
    m_sprite.SetSize(width, height);
}

void Button::SetAlpha(f32 alpha) {
    m_sprite.SetAlpha(alpha);
    m_label.SetAlpha(alpha);
}

void Button::SetTween(const Tween& tween) {
    m_tween = tween;
    m_clock = 0.0f;
    ApplyTween();
}
