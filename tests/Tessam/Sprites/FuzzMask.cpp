// Fuzz target: the mask file reader, and the alpha scans over a surface made from the input.
#include "Tessam/Graphics/Sprites/Mask.h"
#include "Tessam/MemoryStream.h"
#include "Tessam/Graphics/Surface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Inputs over 1 MiB are skipped. Every input is first read as a mask file; inputs of at least 3
// bytes then also build an ARGB surface from the same bytes, build a mask from a region of it and
// run all four scan modes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    MemoryStream stream(FilePath("fuzz.mask"), 64, 0, StreamModeReadWrite);
    if (size > 0)
        stream.Write(data, static_cast<u32>(size));
    // Rewinds after writing so Load reads from the first byte.
    stream.SetPosition(0);
    MaskResource mask("fuzz");
    mask.Load(&stream);

    if (size >= 3) {
        // Each size is 1 to 16 and never 0; for example data[0] = 20 gives w = 1 + 4 = 5.
        u32 w = 1 + data[0] % 16, h = 1 + data[1] % 16;
        Surface surface(w, h, PixelFormatARGB32(), "fuzz");
        for (u32 y = 0; y < h; ++y) {
            u8* row = surface.GetRow(y);
            // The row bytes cycle through the input from offset 2 and wrap with % size.
            for (u32 x = 0; x < w * 4; ++x)
                row[x] = data[(2 + y * w * 4 + x) % size];
        }
        // The region is offset by 0 to 3 pixels but keeps the full surface size, so it can reach
        // past the surface edge.
        i32 rx = data[2] % 4, ry = data[size - 1] % 4;
        mask.BuildFromSurface(&surface, rx, ry, static_cast<i32>(w), static_cast<i32>(h));
        Array<u32> out;
        // Modes 0 and 1 get the threshold 100, and the two edge modes get 0.2.
        for (i32 mode = 0; mode < 4; ++mode)
            ScanMaskPixels(&surface, 0, 0, static_cast<i32>(w), static_cast<i32>(h), mode,
                           mode < 2 ? 100.0f : 0.2f, out);
    }
    return 0;
}
