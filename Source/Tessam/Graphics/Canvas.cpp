// The display-mode record and the global canvas pointer.
#include "Tessam/Graphics/Canvas.h"

#include <atomic>

namespace {
// Atomic so the canvas can be set on one thread and read on a worker thread. The release store
// pairs with the acquire load: a thread that sees the pointer also sees what was written before it
// was set.
std::atomic<Canvas*> gCanvas{nullptr};
}

// By default the mode is windowed with an automatic depth-stencil buffer, and every size, count
// and flag is zero.
DISPLAYMODE::DISPLAYMODE()
    : Adapter(0),
      Width(0),
      Height(0),
      Format(),
      BackBufferCount(0),
      MultiSampleType(0),
      SwapEffect(0),
      Windowed(true),
      EnableAutoDepthStencil(true),
      AutoDepthStencilFormat(),
      DepthBits(0),
      StencilBits(0),
      Flags(0),
      FullScreen_RefreshRateInHz(0),
      FullScreen_PresentationInterval(0),
      ProgressiveScan(false),
      AspectRatio(0.0f),
      Hardware(0) {}

Canvas* GetGlobalCanvas() {
    return gCanvas.load(std::memory_order_acquire);
}

void SetGlobalCanvas(Canvas* canvas) {
    gCanvas.store(canvas, std::memory_order_release);
}
