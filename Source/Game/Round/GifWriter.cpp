// The animated GIF writer: palette, pixel mapping, loop and frame-delay extensions and the
// bounded memory sink handed to giflib.
#include "GifWriter.h"

#include <gif_lib.h>

#include <cstring>

namespace {

constexpr i32 kPaletteSize = 256;
constexpr i32 kBytesPerPixel = 3;
constexpr u32 kMaxGifSide = 65535;  // the file stores sizes as 16-bit numbers
constexpr u8 kDisposeLeaveInPlace = 0x04;
constexpr u8 kNoTransparentIndex = 0xFF;

// Where giflib's output goes: one per call, so writers never share a position.
struct MemorySink {
    u8* buffer;
    u32 capacity;
    u32 position;
    bool cutShort;  // some write did not fit: giflib does not check every write (the trailer)
};

// Copies what fits; a short count makes giflib report a write failure.
int WriteToSink(GifFileType* gif, const GifByteType* data, int length) {
    MemorySink* sink = static_cast<MemorySink*>(gif->UserData);
    if (length <= 0)
        return 0;
    u32 room = sink->capacity - sink->position;
    u32 n = static_cast<u32>(length) < room ? static_cast<u32>(length) : room;
    std::memcpy(sink->buffer + sink->position, data, n);
    sink->position += n;
    if (n < static_cast<u32>(length))
        sink->cutShort = true;
    return static_cast<int>(n);
}

// The 3-3-2 colour cube: index r x 32 + g x 4 + b. Red and green steps are r x 36.42857
// truncated in single precision, so the brightest is 254.
void FillPalette(ColorMapObject* map) {
    for (i32 i = 0; i < kPaletteSize; ++i) {
        i32 r = i >> 5;
        i32 g = (i >> 2) & 7;
        i32 b = i & 3;
        map->Colors[i].Red = static_cast<GifByteType>(static_cast<f32>(r) * 36.42857f);
        map->Colors[i].Green = static_cast<GifByteType>(static_cast<f32>(g) * 36.42857f);
        map->Colors[i].Blue = static_cast<GifByteType>(b * 85);
    }
}

// Seconds to whole hundredths, truncated and kept within the 16-bit field.
u32 DelayHundredths(f32 seconds) {
    f32 h = seconds * 100.0f;
    if (!(h > 0.0f))
        return 0;
    if (h >= 65535.0f)
        return 65535;
    return static_cast<u32>(h);
}

bool PutLoopExtension(GifFileType* gif) {
    static const GifByteType kIdentifier[11] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[3] = {1, 0, 0};  // sub-block 1, loop count 0 (little-endian)
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof(kIdentifier), kIdentifier) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof(kLoopForever), kLoopForever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutGraphicsControl(GifFileType* gif, u32 delay) {
    GifByteType block[4] = {kDisposeLeaveInPlace, static_cast<GifByteType>(delay & 0xFF),
                            static_cast<GifByteType>(delay >> 8), kNoTransparentIndex};
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof(block), block) == GIF_OK;
}

// Maps one frame's pixels to palette indices. False when the frame does not match the first.
bool ConvertFrame(Surface* frame, u32 width, u32 height, Array<u8>& rgb, Array<u8>& indices) {
    if (frame == nullptr || frame->GetWidth() != width || frame->GetHeight() != height ||
        frame->GetPixelFormat().m_bytesPerPixel != static_cast<u32>(kBytesPerPixel))
        return false;
    const u32 rowBytes = width * kBytesPerPixel;
    const u8* pixels = frame->Lock();
    if (pixels == nullptr) {
        frame->Unlock();
        return false;
    }
    const u32 pitch = frame->GetPitch();
    for (u32 y = 0; y < height; ++y)
        std::memcpy(rgb.GetData() + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<size_t>(y) * pitch, rowBytes);
    frame->Unlock();

    const u8* src = rgb.GetData();
    u8* dst = indices.GetData();
    const i32 count = indices.GetCount();
    for (i32 i = 0; i < count; ++i, src += kBytesPerPixel)
        dst[i] = static_cast<u8>((src[0] & 0xE0) | ((src[1] >> 3) & 0x1C) | (src[2] >> 6));
    return true;
}

bool PutFrame(GifFileType* gif, const Array<u8>& indices, u32 width, u32 height, u32 delay) {
    if (!PutGraphicsControl(gif, delay))
        return false;
    if (EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) !=
        GIF_OK)
        return false;
    // giflib takes rows through a non-const pointer but only reads them.
    GifPixelType* row = const_cast<GifPixelType*>(indices.GetData());
    for (u32 y = 0; y < height; ++y, row += width)
        if (EGifPutLine(gif, row, static_cast<int>(width)) != GIF_OK)
            return false;
    return true;
}

}  // namespace

u64 AnimatedGifWorstCaseSize(u32 width, u32 height, u32 frameCount) {
    const u64 pixels = static_cast<u64>(width) * height;
    // At most one code per pixel, a clear code each time the 4096-entry table fills, the first
    // clear code and the end code; every code at most 12 bits.
    const u64 codes = pixels + pixels / 2048 + 4;
    const u64 data = (codes * 12 + 7) / 8;
    const u64 subBlocks = data / 255 + 2;  // one length byte per 255 bytes and the terminator
    const u64 frame =
        8 /* graphics control */ + 10 /* image descriptor */ + 1 /* code size */ + data + subBlocks;
    const u64 header = 6 + 7 + 3 * kPaletteSize + 19 /* loop extension */ + 1 /* trailer */;
    return header + frame * frameCount;
}

i32 WriteAnimatedGif(const Array<Surface*>& frames, f32 frameDelay, f32 lastFrameDelay, u8* buffer,
                     u32 capacity) {
    if (frames.IsEmpty() || frames[0] == nullptr || buffer == nullptr)
        return 0;
    // The result is an i32: never let a write run past what it can report.
    if (capacity > 0x7FFFFFFFu)
        capacity = 0x7FFFFFFFu;
    const u32 width = frames[0]->GetWidth();
    const u32 height = frames[0]->GetHeight();
    if (width == 0 || height == 0 || width > kMaxGifSide || height > kMaxGifSide)
        return 0;
    const u64 pixels = static_cast<u64>(width) * height;
    if (pixels * kBytesPerPixel > 0x7FFFFFFFu)
        return 0;

    Array<u8> indices;
    Array<u8> rgb;
    indices.SetCount(static_cast<i32>(pixels));
    rgb.SetCount(static_cast<i32>(pixels * kBytesPerPixel));

    ColorMapObject* palette = GifMakeMapObject(kPaletteSize, nullptr);
    if (palette == nullptr)
        return 0;
    FillPalette(palette);

    MemorySink sink = {buffer, capacity, 0, false};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, WriteToSink, &error);
    if (gif == nullptr) {
        GifFreeMapObject(palette);
        return 0;
    }
    EGifSetGifVersion(gif, true);

    // The screen descriptor keeps its own copy of the palette.
    bool ok =
        EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, palette) == GIF_OK &&
        PutLoopExtension(gif);
    const i32 count = frames.GetCount();
    for (i32 k = 0; ok && k < count; ++k) {
        const u32 delay = DelayHundredths(k == count - 1 ? lastFrameDelay : frameDelay);
        ok = ConvertFrame(frames[k], width, height, rgb, indices) &&
             PutFrame(gif, indices, width, height, delay);
    }
    // Closing writes the trailer and frees the encoder whether or not it succeeds.
    if (EGifCloseFile(gif, &error) != GIF_OK || sink.cutShort)
        ok = false;
    GifFreeMapObject(palette);
    return ok ? static_cast<i32>(sink.position) : 0;
}
