// Canvas: the platform's output surface. Holds a copy of the display mode and
// lets a worker thread borrow the loader's GL context while it makes textures
// (BeginThreadContext / EndThreadContext, in pairs). CanvasGL (OpenGL/) is the
// one implementation; the frame itself is prepared and presented by the view.
#pragma once

#include "Tessam/Graphics/Surface.h"
#include "Tessam/Types.h"

struct DISPLAYMODE {
    DISPLAYMODE();

    u32 Adapter;
    u32 Width;
    u32 Height;
    PIXELFORMAT Format;
    u32 BackBufferCount;
    u32 MultiSampleType;
    u32 SwapEffect;
    bool Windowed;
    bool EnableAutoDepthStencil;
    PIXELFORMAT AutoDepthStencilFormat;
    u32 DepthBits;
    u32 StencilBits;
    u32 Flags;
    u32 FullScreen_RefreshRateInHz;
    u32 FullScreen_PresentationInterval;
    bool ProgressiveScan;
    f32 AspectRatio;
    i32 Hardware;
};

class Canvas {
public:
    virtual ~Canvas() {}
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool Present() = 0;
    virtual void Clear(u32 red, u32 green, u32 blue) = 0;
    virtual void ClearDepth(f32 depth) = 0;
    virtual void SetDisplayMode(const DISPLAYMODE* mode) = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void Reserved10() = 0;
    // True when the calling thread now has the loader context.
    virtual bool BeginThreadContext() { return false; }
    virtual void EndThreadContext() {}
};

// The global canvas: the CanvasGL while it exists, else null.
Canvas* GetGlobalCanvas();
void SetGlobalCanvas(Canvas* canvas);
