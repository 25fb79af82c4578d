// CanvasGL: the canvas over the platform's GL contexts. One per process.
#pragma once

#include "Tessam/Graphics/Canvas.h"
#include "Tessam/Platform.h"

// Registers itself as the global canvas on construction. The scene and present calls do nothing
// and report success, and the reserved slots are empty.
class CanvasGL : public Singleton<CanvasGL>, public Canvas {
public:
    CanvasGL();
    ~CanvasGL() override;

    bool BeginThreadContext() override;
    void EndThreadContext() override;
    bool BeginScene() override { return true; }
    void EndScene() override {}
    bool Present() override { return true; }
    void Clear(u32 red, u32 green, u32 blue) override;
    void ClearDepth(f32 depth) override;
    void SetDisplayMode(const DISPLAYMODE* mode) override;
    void Reserved8() override {}
    void Reserved9() override {}
    void Reserved10() override {}

    const DISPLAYMODE& GetDisplayMode() const { return mode; }

private:
    // Only stored by SetDisplayMode and returned by GetDisplayMode; nothing here applies it to GL.
    DISPLAYMODE mode;
};
