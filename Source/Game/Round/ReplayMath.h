// The replay's arithmetic: which record of the frame ring a seek or the looping inset shows, how
// the inset grows, and the square of the screen that the share captures and scales into each GIF
// frame. Pure functions, shared by the in-round screen, the summary and their tests.
#pragma once

#include "Tessam/Types.h"

// Seconds of one recorded frame (one fixed tick).
constexpr f32 kReplayFrameSeconds = 0.0125f;

// The ring index back records before the last one written, with w the next index to write.
i32 RingIndexBack(i32 writeIndex, i32 back, i32 ringSize);

// Records back from the last one for a seek of t seconds (truncated).
i32 SeekRecordsBack(f32 t);

// The inset's clock after a drawing: once above 4.0 it wraps to 0.5, so the replay loops every
// 3.5 s (3 s of play, then the last frame held for 0.5 s).
f32 WrapInsetClock(f32 replayClock);
// The inset's size factor: grows from 0 to 1 over the first 0.5 s with an ease-out.
f32 InsetScale(f32 replayClock);
// Records back from the last one that the inset shows at this clock.
i32 InsetRecordsBack(f32 replayClock);

// The square of the screen the share reads back, in pixels: centred, as wide as the screen at
// most and at most the height of a 540 x 960 frame.
struct CaptureSquare {
    i32 side = 0;
    i32 x0 = 0;
    i32 y0 = 0;
};
CaptureSquare GetCaptureSquare(i32 screenWidth, i32 screenHeight);

// Scales a side x side RGB square (3 bytes a pixel, rows packed) to size x size by nearest
// neighbour: output (x, y) = source (floor(x side / size), floor(y side / size)).
void ScaleNearestRgb(const u8* source, i32 side, u8* out, i32 size);
