// The animated GIF writer: turns equally sized RGB frames into an endlessly looping GIF89a in
// a caller-supplied memory buffer (giflib does the LZW encoding). Colours go through the fixed
// 3-3-2 palette (index = R & 0xE0 | (G >> 3) & 0x1C | B >> 6).
//
// Depends on: Surface (the frames), giflib.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Types.h"

// Writes frames (each with the width and height of the first and 3 bytes per pixel R, G, B)
// into buffer. Every frame shows frameDelay seconds, the last one lastFrameDelay seconds
// (both written in whole hundredths, truncated). Returns the size of the finished GIF, or 0
// when nothing usable was written: no frames, a frame of another size or format, a buffer
// too small for the whole file (the bytes that fitted are in the buffer but form no GIF), or
// an encoder failure. Never writes past buffer + capacity. Each call keeps its own output
// position: calls share no state.
i32 WriteAnimatedGif(const Array<Surface*>& frames, f32 frameDelay, f32 lastFrameDelay, u8* buffer,
                     u32 capacity);

// A capacity that always holds the GIF of frameCount frames of width x height pixels, whatever
// they show (every pixel costing a full 12-bit code).
u64 AnimatedGifWorstCaseSize(u32 width, u32 height, u32 frameCount);
