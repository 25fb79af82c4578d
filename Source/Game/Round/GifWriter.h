// The animated GIF writer: turns equally sized RGB frames into an endlessly looping GIF89a in
// a caller-supplied memory buffer (giflib does the LZW encoding). Colours go through the fixed
// 3-3-2 palette (index = R & 0xE0 | (G >> 3) & 0x1C | B >> 6).
//
// Depends on: Surface (the frames), giflib.
#pragma once

#include "Tessam/Array.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Types.h"

struct GifFileType;

// Where the encoder's bytes go: a caller's buffer of fixed capacity, or an array grown as the
// file grows (grow set).
struct GifSink {
    u8* buffer;
    u32 capacity;
    u32 position;
    bool cutShort;  // some write did not fit: giflib does not check every write (the trailer)
    Array<u8>* grow;
};

// Encodes an animated GIF one frame at a time, so that a caller keeps no more than the frame it
// is adding: the bytes are those WriteAnimatedGif makes of the same frames and delays. Every
// frame must have the given width and height and 3 bytes per pixel (R, G, B).
class AnimatedGifEncoder {
public:
    // Into buffer, never past buffer + capacity.
    AnimatedGifEncoder(u32 width, u32 height, u8* buffer, u32 capacity);
    // Into out, which is emptied first and grows as needed.
    AnimatedGifEncoder(u32 width, u32 height, Array<u8>& out);
    ~AnimatedGifEncoder();
    AnimatedGifEncoder(const AnimatedGifEncoder&) = delete;
    AnimatedGifEncoder& operator=(const AnimatedGifEncoder&) = delete;

    // Adds a frame shown delay seconds (whole hundredths, truncated). False once anything has
    // failed: a frame of another size or format, output that does not fit, an encoder failure.
    bool AddFrame(Surface* frame, f32 delay);
    // Ends the file. Returns its size, or 0 when nothing usable was written (no frames, or any
    // failure); a growing array is then cut to the file's size (emptied on failure).
    i32 Finish();

private:
    void Open(u32 width, u32 height, bool haveOutput);
    bool Close();

    GifSink m_sink;
    GifFileType* m_gif;
    u32 m_width;
    u32 m_height;
    i32 m_frameCount;
    bool m_ok;
    Array<u8> m_rgb;
    Array<u8> m_indices;
};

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
