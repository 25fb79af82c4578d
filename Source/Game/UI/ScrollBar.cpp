// ScrollBar: track and thumb from three-part columns (implementation).
#include "Game/UI/ScrollBar.h"

#include "Game/State/Globals.h"
#include "Game/UI/AnimationCuts.h"

#include <algorithm>

namespace {
// Update closes this share of the gap to 1 each second: about 10% per frame at 60 fps.
constexpr f32 kFadeRate = 6.0f;  // per second
constexpr i32 kColumns = 2;      // track, thumb
constexpr i32 kRows = 3;         // top cap, middle, bottom cap
}  // namespace

ScrollBar::ScrollBar()
    : m_x(0.0f),
      m_y(0.0f),
      m_width(0.0f),
      m_length(0.0f),
      m_lo(0.0f),
      m_hi(0.0f),
      m_position(0.0f),
      m_alpha(1.0f),
      m_fade(0.0f) {}

void ScrollBar::Setup(VertexBuffer* vb) {
    // The picture is cut into 2 columns by 3 rows. Cell row * 2 + column gives track cells 0, 2, 4
    // and thumb cells 1, 3, 5.
    SpriteAnimation grid = GridAnimation(GetSpriteRect("scroll_bar"), kColumns, kRows);
    for (i32 row = 0; row < kRows; ++row) {
        Sprite* parts[2] = {&m_track[row], &m_thumb[row]};
        for (i32 column = 0; column < kColumns; ++column) {
            Sprite& s = *parts[column];
            s.SetVertexBuffer(vb);
            s.SetAnimation(FrameAnimation(grid, row * kColumns + column));
            s.SetShader(1);
            s.SetColor(0xFFFFFFFF);
            // A top-left anchor makes each position the part's top-left corner.
            s.SetAnchor(0.0f, 0.0f);
        }
    }
}

void ScrollBar::SetRect(f32 x, f32 y, f32 width, f32 length) {
    m_x = x;
    m_y = y;
    m_width = width;
    m_length = length;
}

void ScrollBar::SetRange(f32 lo, f32 hi) {
    m_lo = lo;
    m_hi = hi;
}

void ScrollBar::Update(f32 dt) {
    m_fade += (1.0f - m_fade) * kFadeRate * dt;
}

bool ScrollBar::GetThumb(f32& top, f32& length) const {
    // span is the highest start of the view. When it does not exceed lo the content fits, and
    // neither the track nor the thumb is drawn.
    f32 span = m_hi - m_length;
    if (span <= m_lo)
        return false;  // everything fits
    f32 p = std::clamp(m_position, m_lo, span);
    // Overscrolling adds to the content length, so the thumb shrinks. With a length of 600 and a
    // range of 0 to 1200 the thumb is 300 long; overscrolled by 300 it is 240, and its top is y +
    // 360.
    f32 overshoot = m_position < m_lo ? m_lo - m_position : (m_position > span ? m_position - span : 0.0f);
    length = std::max(m_length * m_length / (m_hi - m_lo + overshoot), kMinThumbLength);
    // The thumb is hidden once the minimum length fills the whole track.
    if (length >= m_length)
        return false;
    top = m_y + (p - m_lo) / (span - m_lo) * (m_length - length);
    return true;
}

void ScrollBar::DrawColumn(Renderer* renderer, Sprite* parts, f32 top, f32 length, f32 alpha) {
    // Caps keep the art's proportions at the bar's width, and share the length when it is short.
    const SpriteAnimation& cap = parts[0].GetAnimation();
    f32 capLength =
        cap.width > 0 ? static_cast<f32>(cap.height) * m_width / static_cast<f32>(cap.width) : 0.0f;
    // In a column shorter than two caps, each cap takes half and the middle shrinks to zero.
    capLength = std::min(capLength, length / 2.0f);
    f32 tops[kRows] = {top, top + capLength, top + length - capLength};
    f32 lengths[kRows] = {capLength, length - 2.0f * capLength, capLength};
    for (i32 row = 0; row < kRows; ++row) {
        Sprite& s = parts[row];
        s.SetSize(m_width, lengths[row]);
        s.SetPosition(Vector3(m_x, tops[row], 0.0f));
        s.SetAlpha(alpha);
        s.Draw(renderer);
    }
}

void ScrollBar::Draw(Renderer* renderer) {
    f32 thumbTop, thumbLength;
    if (!GetThumb(thumbTop, thumbLength))
        return;
    DrawColumn(renderer, m_track, m_y, m_length, m_alpha);
    // The thumb also carries the fade-in, on top of the bar's alpha.
    DrawColumn(renderer, m_thumb, thumbTop, thumbLength, m_alpha * m_fade);
}
