// Fills the GL entry-point table. Core ES 1.1 comes straight from the linked
// libGLESv1_CM; extensions go through eglGetProcAddress.
#include "Platform/GL/GLTable.h"

#include <EGL/egl.h>
#include <cstring>

// Zero-initialised, so every entry point is null until GLTable_Load fills it.
GLTable gGL = {};

// Core entries take the address of the linked gl<Name> symbol; extension entries get whatever
// eglGetProcAddress returns. The table is filled even when false is returned. Only the
// framebuffer-object and map-buffer entries are required, so the vertex-array entries,
// MapBufferRangeEXT and GetRenderbufferParameterivOES may stay null and must be tested before use.
bool GLTable_Load(GLTable& table) {
#define PLATFORM_GL_LOAD_CORE(ret, name, params, args) table.name = &gl##name;
    PLATFORM_GL_CORE(PLATFORM_GL_LOAD_CORE)
#undef PLATFORM_GL_LOAD_CORE
#define PLATFORM_GL_LOAD_EXT(ret, name, params, args) \
    table.name = reinterpret_cast<ret(GL_APIENTRY*) params>(eglGetProcAddress("gl" #name));
    PLATFORM_GL_EXT(PLATFORM_GL_LOAD_EXT)
#undef PLATFORM_GL_LOAD_EXT
    // The engine cannot draw off-screen or stream indices without these.
    return table.GenFramebuffersOES && table.BindFramebufferOES && table.FramebufferTexture2DOES &&
           table.FramebufferRenderbufferOES && table.CheckFramebufferStatusOES && table.GenRenderbuffersOES &&
           table.BindRenderbufferOES && table.RenderbufferStorageOES && table.DeleteFramebuffersOES &&
           table.DeleteRenderbuffersOES && table.MapBufferOES && table.UnmapBufferOES;
}

void GLTable_ClearErrors() {
    if (!gGL.GetError)
        return;
    // Stops after 16 reads even if errors keep coming.
    for (int i = 0; i < 16 && gGL.GetError() != GL_NO_ERROR; ++i) {
    }
}

// Uses the same whole-token rule as the EGL check in the context code. It needs a current context,
// whose extension string GetString reads, and returns false before gGL is loaded.
bool GLTable_HasExtension(const char* name) {
    if (!gGL.GetString || !name || !*name)
        return false;
    const char* all = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
    if (!all)
        return false;
    size_t len = strlen(name);
    for (const char* p = all; (p = strstr(p, name)) != nullptr; p += len) {
        bool startOk = (p == all) || p[-1] == ' ';
        bool endOk = p[len] == ' ' || p[len] == 0;
        if (startOk && endOk)
            return true;
    }
    return false;
}
