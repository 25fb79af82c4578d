// Overlay: a grid of coloured lights behind the fever title. Bars of light shoot up and down from
// the grid's middle rows on three beats and the lit cells fade out. Drawn as one quad a cell from
// its own vertex region.
#pragma once

#include "Game/Effects/Effect.h"
#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Sprites/SpriteAnimation.h"
#include "Tessam/Graphics/VertexBuffer.h"

struct OverlayCell {
    u32 color;       // 0xAARRGGBB
    f32 brightness;  // 0 to 0.9
};

struct OverlayBar {
    f32 time;
    f32 duration;
    f32 width;  // share of the half column lit at its peak
    i32 column;
    i32 dir;  // -1 up from the middle, +1 down
};

class Overlay : public Effect {
public:
    Overlay();

    void Init(VertexBuffer* vb);
    void Start(const Vector3& pos, f32 delay);
    void Stop();
    void SetIntensity(f32 intensity) { m_intensity = intensity; }
    f32 GetIntensity() const { return m_intensity; }

    void Update(f32 dt) override;
    void PostUpdate() override {}
    void Draw(Renderer* renderer) override;

    i32 GetColumns() const { return m_columns; }
    i32 GetRows() const { return m_rows; }
    const OverlayCell& GetCell(i32 row, i32 column) const { return m_cells[row * m_columns + column]; }
    const OverlayBar& GetBar(i32 i) const { return m_bars[i]; }
    i32 GetBarCount() const { return m_bars.GetCount(); }
    i32 GetNextBar() const { return m_nextBar; }

    static const u32 kPalette[3];

private:
    void LaunchBar(i32 beat);
    void LightBar(const OverlayBar& bar);

    VertexBuffer* m_vertexBuffer;
    VertexBufferMap m_map;
    ArrayFixed<OverlayCell> m_cells;
    ArrayFixed<OverlayBar> m_bars;
    SpriteAnimation m_animation;
    Array<i32> m_order;
    Vector3 m_position;
    f32 m_timer;
    i32 m_beats[3];
    i32 m_nextBar;
    f32 m_intensity;
    i32 m_columns;
    i32 m_rows;
    f32 m_cellWidth;
    f32 m_cellHeight;
};
