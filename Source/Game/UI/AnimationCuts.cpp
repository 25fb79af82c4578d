// Cutting sprite animations: grids, single cells and insets (implementation).
#include "Game/UI/AnimationCuts.h"

// Cuts regions out of a sprite animation by copying it and changing only its texture rectangle,
// pixel size and frame counts. GridAnimation splits a region into equal cells, FrameAnimation
// moves a copy onto one cell as a single frame, and InsetAnimation trims pixel edges using the
// region's texture units per pixel. With fewer than one column or row the region comes back
// unchanged.
SpriteAnimation GridAnimation(const SpriteAnimation& whole, i32 columns, i32 rows) {
    SpriteAnimation grid = whole;
    if (columns < 1 || rows < 1)
        return grid;
    // Pixel sizes use integer division and drop the remainder: 100 pixels in 3 columns gives 33
    // each, while du is split exactly.
    grid.width = whole.width / columns;
    grid.height = whole.height / rows;
    grid.du = whole.du / static_cast<f32>(columns);
    grid.dv = whole.dv / static_cast<f32>(rows);
    grid.frames = columns * rows;
    grid.framesX = columns;
    grid.framesY = rows;
    return grid;
}

SpriteAnimation FrameAnimation(const SpriteAnimation& grid, i32 f) {
    SpriteAnimation cell = grid;
    if (grid.framesX >= 2)
        cell.u += static_cast<f32>(f % grid.framesX) * grid.du;
    if (grid.framesY >= 2 && grid.framesX >= 1)
        cell.v += static_cast<f32>((f / grid.framesX) % grid.framesY) * grid.dv;
    cell.frames = cell.framesX = cell.framesY = 1;
    return cell;
}

SpriteAnimation InsetAnimation(const SpriteAnimation& a, i32 left, i32 top, i32 right, i32 bottom) {
    SpriteAnimation cut = a;
    // A region without pixels has no texture coordinates per pixel to take off.
    if (a.width <= 0 || a.height <= 0)
        return cut;
    f32 perPixelU = a.du / static_cast<f32>(a.width);
    f32 perPixelV = a.dv / static_cast<f32>(a.height);
    cut.u += static_cast<f32>(left) * perPixelU;
    cut.v += static_cast<f32>(top) * perPixelV;
    cut.du -= static_cast<f32>(left + right) * perPixelU;
    cut.dv -= static_cast<f32>(top + bottom) * perPixelV;
    cut.width -= left + right;
    cut.height -= top + bottom;
    return cut;
}
