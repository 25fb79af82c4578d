// Canvas over the platform's GL contexts: clears, and the loader context for
// worker threads.
#include "Tessam/Graphics/OpenGL/CanvasGL.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"

CanvasGL::CanvasGL() {
    SetGlobalCanvas(this);
}

CanvasGL::~CanvasGL() {
    if (GetGlobalCanvas() == this)
        SetGlobalCanvas(nullptr);
    if (GLContext_HasCurrent() && gGL.DisableClientState) {
        gGL.DisableClientState(GL_VERTEX_ARRAY);
        gGL.DisableClientState(GL_NORMAL_ARRAY);
        gGL.DisableClientState(GL_COLOR_ARRAY);
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

bool CanvasGL::BeginThreadContext() {
    return GLContext_BeginLoader();
}

void CanvasGL::EndThreadContext() {
    // EndLoader finishes GL work first, so the main context sees complete textures.
    GLContext_EndLoader();
}

void CanvasGL::Clear(u32 red, u32 green, u32 blue) {
    gGL.ClearColor(red / 255.0f, green / 255.0f, blue / 255.0f, 0.0f);
    gGL.ClearDepthf(1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CanvasGL::ClearDepth(f32 depth) {
    GLboolean mask = GL_TRUE;
    gGL.GetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    gGL.DepthMask(GL_TRUE);
    gGL.ClearDepthf(depth);
    gGL.Clear(GL_DEPTH_BUFFER_BIT);
    gGL.DepthMask(mask);
}

void CanvasGL::SetDisplayMode(const DISPLAYMODE* m) {
    if (m)
        mode = *m;
}
