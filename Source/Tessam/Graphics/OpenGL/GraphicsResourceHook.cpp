// What the resource loader needs from graphics (implementation).
#include "Tessam/Graphics/OpenGL/GraphicsResourceHook.h"

#include "Tessam/Graphics/Canvas.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/ITexture.h"

namespace {
// Whether this thread's Begin made a context current, so End matches it.
thread_local bool tContextHeld = false;
}  // namespace

void GraphicsResourceHook::BeginThreadContext() {
    Canvas* canvas = GetGlobalCanvas();
    tContextHeld = canvas && canvas->BeginThreadContext();
}

void GraphicsResourceHook::EndThreadContext() {
    Canvas* canvas = GetGlobalCanvas();
    if (canvas && tContextHeld)
        canvas->EndThreadContext();
    tContextHeld = false;
}

void GraphicsResourceHook::ForgetResource(IResource* resource) {
    Graphics* g = Graphics::Instance();
    if (g && resource)
        g->UnbindTexture(dynamic_cast<ITexture*>(resource));
}

GraphicsResourceHook* GraphicsResourceHook::Get() {
    static GraphicsResourceHook hook;
    return &hook;
}
