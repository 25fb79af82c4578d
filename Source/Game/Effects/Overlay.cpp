// Overlay: the fever light grid (implementation).
#include "Game/Effects/Overlay.h"

#include "Game/State/Globals.h"
#include "Tessam/Graphics/VertexData.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr i32 kShufflePasses = 7;
constexpr f32 kBeatBase = 1.5f;  // beat k lasts 1.5 / (2 (k + 1)) s
constexpr f32 kLitBrightness = 0.9f;
constexpr f32 kAfterglow = 0.5f;
constexpr f32 kOffBelow = 0.1f;
constexpr i32 kShaders[2] = {19, 22};
constexpr f32 kPi = 3.14159265f;
}  // namespace

const u32 Overlay::kPalette[3] = {0xFFFF2761, 0xFFFFFC22, 0xFF17F1FF};

Overlay::Overlay()
    : m_vertexBuffer(nullptr),
      m_timer(0.0f),
      m_beats{0, 0, 0},
      m_nextBar(0),
      m_intensity(0.0f),
      m_columns(8),
      m_rows(16),
      m_cellWidth(28.0f),
      m_cellHeight(28.0f) {}

void Overlay::Init(VertexBuffer* vb) {
    m_vertexBuffer = vb;
    m_map.Release();
    m_animation = GetSpriteRect("fever_light");
    m_columns = 8;
    m_rows = 16;
    m_cellWidth = m_cellHeight = 28.0f;

    m_cells.RemoveAll();
    for (i32 i = 0; i < m_columns * m_rows; ++i)
        m_cells.Add(OverlayCell{0xFFFFFFFF, 0.0f});
    m_bars.RemoveAll();
    for (i32 i = 0; i < 2 * m_columns; ++i)
        m_bars.Add(OverlayBar{0.0f, 0.0f, 0.0f, 0, 1});

    m_order.RemoveAll();
    for (i32 i = 0; i < m_bars.GetCount(); ++i)
        m_order.Add(i);
    i32 count = m_order.GetCount();
    for (i32 pass = 0; pass < kShufflePasses; ++pass) {
        for (i32 i = 0; i < count; ++i) {
            i32 j = static_cast<i32>(gFastRNG.Range(0, static_cast<u32>(count - 1)));
            i32 swap = m_order[i];
            m_order[i] = m_order[j];
            m_order[j] = swap;
        }
    }
    m_nextBar = 0;
}

void Overlay::Start(const Vector3& pos, f32 delay) {
    m_position = pos;
    m_timer = -delay;
    m_beats[0] = m_beats[1] = m_beats[2] = 0;
    m_intensity = 0.0f;
    m_active = 1;
}

void Overlay::Stop() {
    m_timer = 0.0f;
    m_active = 0;
}

void Overlay::LaunchBar(i32 beat) {
    if (m_order.GetCount() == 0)
        return;
    f32 reach = (1.0f - 0.3f * static_cast<f32>(beat)) * (0.6f + 0.4f * m_intensity);
    OverlayBar& bar = m_bars[m_order[m_nextBar]];
    bar.time = 0.0f;
    bar.duration = gFastRNG.RangeFloat(0.2f, 0.5f);
    bar.width = gFastRNG.RangeFloat(reach / 2.0f, reach);
    bar.column = static_cast<i32>(gFastRNG.Range(0, static_cast<u32>(m_columns - 1)));
    bar.dir = gFastRNG.RangeFloat(-1.0f, 1.0f) < 0.0f ? -1 : 1;
    m_nextBar = (m_nextBar + 1) % m_order.GetCount();
}

void Overlay::LightBar(const OverlayBar& bar) {
    f32 p = 1.0f - (1.0f - bar.time / bar.duration) * (1.0f - bar.time / bar.duration);
    f32 s = std::sin(kPi * p);
    i32 h = m_rows / 2;
    i32 start = bar.dir > 0 ? h : h - 1 + m_rows % 2;
    i32 span = bar.dir > 0 ? m_rows - 1 - h : -(h - 1 + m_rows % 2);
    i32 count = static_cast<i32>(bar.width * s * static_cast<f32>(span));
    i32 step = count < 0 ? -1 : 1;
    for (i32 k = 0; k < std::abs(count); ++k) {
        i32 row = start + k * step;
        if (row < 0 || row >= m_rows)
            break;
        f32 d = static_cast<f32>(std::abs(row - start)) / (static_cast<f32>(m_rows) / 6.0f);
        i32 i = static_cast<i32>(d);
        i = i < 0 ? 0 : (i > 2 ? 2 : i);
        OverlayCell& cell = m_cells[row * m_columns + bar.column];
        cell.color = i <= 1 ? LerpColor(kPalette[i], kPalette[i + 1], d - static_cast<f32>(i)) : kPalette[2];
        cell.brightness = kLitBrightness;
    }
}

void Overlay::Update(f32 dt) {
    if (!m_active)
        return;
    m_timer += dt;
    for (OverlayCell& cell : m_cells) {
        f32 b = cell.brightness;
        b = std::fmin(kAfterglow, b - 2.0f * b * dt);
        cell.brightness = b < kOffBelow ? 0.0f : b;
    }
    for (i32 k = 0; k < 3; ++k) {
        f32 period = kBeatBase / (2.0f * static_cast<f32>(k + 1));
        i32 n = static_cast<i32>(m_timer / period);
        if (n > m_beats[k]) {
            m_beats[k] = n;
            for (i32 b = 0; b < 6 - k; ++b)
                LaunchBar(k);
        }
    }
    for (OverlayBar& bar : m_bars) {
        bar.time += dt;
        if (bar.time >= 0.0f && bar.time < bar.duration)
            LightBar(bar);
    }
}

void Overlay::Draw(Renderer* renderer) {
    if (!m_active || !m_vertexBuffer)
        return;
    i32 quads = m_columns * m_rows;
    if (m_map.IsEmpty() || !m_map.IsValid()) {
        m_map.Release();
        m_map = m_vertexBuffer->Allocate(quads * 4);
    }
    if (!m_map.IsValid() || m_map.count < quads * 4)
        return;
    VertexLock lock = m_map.Lock(0, quads * 4);
    if (!lock.data)
        return;
    const f32 quad = 2.0f * (m_cellWidth - 4.0f);  // neighbouring lights overlap
    const SpriteAnimation& a = m_animation;
    for (i32 j = 0; j < m_rows; ++j) {
        f32 stagger = j < m_rows / 2 ? -m_cellWidth / 4.0f : m_cellWidth / 4.0f;
        for (i32 c = 0; c < m_columns; ++c) {
            const OverlayCell& cell = m_cells[j * m_columns + c];
            Vector3 centre(m_position.x - static_cast<f32>(m_columns - 1) * m_cellWidth / 2.0f +
                               static_cast<f32>(c) * m_cellWidth + stagger,
                           m_position.y - static_cast<f32>(m_rows - 1) * m_cellHeight / 2.0f +
                               static_cast<f32>(j) * m_cellHeight,
                           m_position.z);
            u8* out =
                lock.data + static_cast<size_t>((j * m_columns + c) * 4) * static_cast<size_t>(lock.stride);
            for (i32 k = 0; k < 4; ++k) {
                f32 ka = static_cast<f32>(k / 2);
                f32 kb = static_cast<f32>(k % 2);
                Vector3 p = centre + Vector3((kb - 0.5f) * quad, (ka - 0.5f) * quad, 0.0f);
                PutVertex(out + k * lock.stride, p, cell.color, AlphaByte(cell.brightness), a.u + kb * a.du,
                          a.v + ka * a.dv);
            }
        }
    }
    if (!renderer)
        return;
    renderer->SetVertexBuffer(m_vertexBuffer);
    renderer->SetTexture(0, a.texture);
    for (i32 shader : kShaders) {
        renderer->SetShader(shader);
        for (i32 q = 0; q < quads; ++q)
            renderer->DrawStrip(m_map.start + q * 4, 2);
    }
}
