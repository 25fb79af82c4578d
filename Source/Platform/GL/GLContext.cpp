// EGL display, main and loader contexts, and the headless default framebuffer.
#include "Platform/GL/GLContext.h"

#include "Platform/GL/GLTable.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>

#ifndef EGL_NO_CONFIG_KHR
// Stands for a context made without a config; defined here only when the EGL headers lack it, and
// stored in config by both the headless and the adopted path when no config matches.
#define EGL_NO_CONFIG_KHR ((EGLConfig)0)
#endif

namespace {

// Everything this layer knows about the current setup, held in the single gState.
// GLContext_Destroy resets it by assigning a fresh value, so each default here is also the state
// in which nothing has been created.
struct ContextState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // In the adopted path this is the window layer's context and is never destroyed here; ownMain
    // marks the case where this layer made it.
    EGLContext main = EGL_NO_CONTEXT;
    // Created with main as its share context, so textures made on a loader thread are visible to
    // drawing in main.
    EGLContext loader = EGL_NO_CONTEXT;
    EGLSurface mainSurface = EGL_NO_SURFACE;    // pbuffer fallback only
    EGLSurface loaderSurface = EGL_NO_SURFACE;  // pbuffer fallback only
    bool ownDisplay = false;
    bool ownMain = false;
    // Set when main came from the window layer; Destroy then leaves main, its surface and the
    // current binding alone, and Resize only records the size.
    bool adopted = false;
    // Set only once the entry-point table has loaded; most public calls return early while it is
    // false.
    bool ready = false;
    // Headless only: the framebuffer object and its two renderbuffers that stand in for the
    // screen; they stay 0 when adopted or not built.
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    // Size of the default framebuffer; stays 0 until a create or adopt call gets this far.
    i32 width = 0;
    i32 height = 0;
};

ContextState gState;
std::mutex gLoaderLock;                        // the loader context is current on one thread at a time
EGLDisplay gHeadlessDisplay = EGL_NO_DISPLAY;  // opened once, kept for the whole run
// Message of the last failure, cut to 255 characters by snprintf; only the create and adopt calls
// clear it.
char gError[256] = "";

// Records a failure with the EGL error code and echoes it to stderr. eglGetError also resets EGL's
// error, so it must run before any further EGL call. It returns false so callers can write return
// Fail(...).
bool Fail(const char* what) {
    snprintf(gError, sizeof gError, "GL: %s (EGL error 0x%x)", what, unsigned(eglGetError()));
    fprintf(stderr, "%s\n", gError);
    return false;
}

// Whole-token search in a space-separated extension list: a hit counts only when it starts the
// list or follows a space, and ends at a space or the terminator. For "EGL_KHR_no_config_context"
// in "EGL_KHR_no_config_context_x EGL_KHR_no_config_context", the first hit is followed by '_' and
// skipped, and the second ends at the terminator and matches. A null list means no extensions.
bool HasToken(const char* list, const char* name) {
    if (!list)
        return false;
    size_t len = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += len)
        if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == 0))
            return true;
    return false;
}

// Needs the main context current and gGL loaded. Names that are already 0 are skipped, so a second
// call, or a call before any build, deletes nothing.
void DeleteFramebuffer() {
    if (gState.framebuffer)
        gGL.DeleteFramebuffersOES(1, &gState.framebuffer);
    if (gState.colorBuffer)
        gGL.DeleteRenderbuffersOES(1, &gState.colorBuffer);
    if (gState.depthBuffer)
        gGL.DeleteRenderbuffersOES(1, &gState.depthBuffer);
    gState.framebuffer = gState.colorBuffer = gState.depthBuffer = 0;
}

// Builds the headless screen: a new framebuffer object holding RGBA8 colour and 16-bit depth
// renderbuffers of width x height, which stays bound. Needs main current and gGL loaded. The old
// objects are deleted first, so after a failure no framebuffer is left and width and height keep
// their previous values.
bool BuildFramebuffer(i32 width, i32 height) {
    DeleteFramebuffer();
    gGL.GenFramebuffersOES(1, &gState.framebuffer);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, gState.framebuffer);
    gGL.GenRenderbuffersOES(1, &gState.colorBuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, gState.colorBuffer);
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_RGBA8_OES, width, height);
    gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                   gState.colorBuffer);
    gGL.GenRenderbuffersOES(1, &gState.depthBuffer);
    gGL.BindRenderbufferOES(GL_RENDERBUFFER_OES, gState.depthBuffer);
    gGL.RenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, width, height);
    gGL.FramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES, GL_RENDERBUFFER_OES,
                                   gState.depthBuffer);
    // This is the only check in the build; none of the calls above reports anything itself.
    GLenum status = gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        snprintf(gError, sizeof gError, "GL: headless framebuffer incomplete (0x%x)", unsigned(status));
        fprintf(stderr, "%s\n", gError);
        DeleteFramebuffer();
        return false;
    }
    gState.width = width;
    gState.height = height;
    // Keeps the viewport equal to the buffer, so drawing after a resize covers the whole new size.
    gGL.Viewport(0, 0, width, height);
    return true;
}

// Ends the headless display before the process goes: the driver's rasterizer threads are joined
// while the program's own exit handlers still run, so nothing is left running during whatever
// comes after them (the leak checker stops and scans every thread at exit). Skipped when a
// loader still holds its context: that thread's GL work must not lose its driver.
void TerminateHeadlessDisplay() {
    // Held until return, so no loader can begin while the display is being ended; try_to_lock
    // keeps exit from waiting on a loader thread.
    std::unique_lock<std::mutex> loader(gLoaderLock, std::try_to_lock);
    if (!loader.owns_lock() || gHeadlessDisplay == EGL_NO_DISPLAY)
        return;
    // Nothing may stay current on this thread, or EGL keeps that context's resources alive past
    // eglTerminate.
    eglMakeCurrent(gHeadlessDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(gHeadlessDisplay);
    // Frees EGL's per-thread state for the exiting thread too.
    eglReleaseThread();
    gHeadlessDisplay = EGL_NO_DISPLAY;
}

// Registers the exit handler only for the first display; later calls just replace the handle, so
// the one handler ends whichever display was remembered last.
EGLDisplay RememberHeadlessDisplay(EGLDisplay d) {
    if (gHeadlessDisplay == EGL_NO_DISPLAY)
        atexit(&TerminateHeadlessDisplay);
    gHeadlessDisplay = d;
    return d;
}

// Tries Mesa's surfaceless platform first, which it reports through *surfaceless, then the default
// display. A display that fails to initialise is not remembered, so only initialised displays
// reach the exit handler.
EGLDisplay OpenHeadlessDisplay(bool* surfaceless) {
    *surfaceless = false;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasToken(client, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            EGLint major = 0, minor = 0;
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                *surfaceless = true;
                return RememberHeadlessDisplay(d);
            }
        }
    }
    // Reached when the client extension list lacks the surfaceless platform, its entry point is
    // missing, or initialising it fails.
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor))
        return RememberHeadlessDisplay(d);
    return EGL_NO_DISPLAY;
}

// Needs display, config and main set. Without EGL_KHR_surfaceless_context a 1x1 pbuffer is made so
// the loader can be made current at all; with it, loaderSurface stays EGL_NO_SURFACE and
// BeginLoader binds no surface.
bool CreateLoaderContext() {
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    gState.loader = eglCreateContext(gState.display, gState.config, gState.main, attribs);
    if (gState.loader == EGL_NO_CONTEXT)
        return Fail("loader context could not be created");
    // Queried here rather than passed in, because the adopt path reaches this step without having
    // read the display's extensions.
    if (!HasToken(eglQueryString(gState.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gState.loaderSurface = eglCreatePbufferSurface(gState.display, gState.config, pb);
        if (gState.loaderSurface == EGL_NO_SURFACE)
            return Fail("no surfaceless contexts and no pbuffer for the loader");
    }
    return true;
}

// Keeps the GL driver modules loaded until the process ends. Mesa unloads its driver when the
// last EGL display goes (also at exit); the driver's threads and the blocks it still points to
// would then belong to a module that is gone, which the leak checker at exit trips over. The
// driver is needed for the whole run anyway.
int PinDriverModule(dl_phdr_info* info, size_t, void*) {
    // Matches loaded objects whose path contains _dri.so or libgallium. RTLD_NOLOAD loads nothing
    // new and only reopens a module already mapped; RTLD_NODELETE then keeps it mapped after its
    // last dlclose.
    const char* name = info->dlpi_name;
    if (name && (strstr(name, "_dri.so") || strstr(name, "libgallium")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Returning 0 continues the walk over the remaining loaded objects.
    return 0;
}

// Last step of both create paths. It pins the driver, then loads gGL, and sets ready only when all
// required entry points were found, so a failed load leaves the layer not ready.
bool FinishSetup() {
    dl_iterate_phdr(&PinDriverModule, nullptr);
    if (!GLTable_Load(gGL)) {
        snprintf(gError, sizeof gError, "GL: framebuffer_object or mapbuffer entry points missing");
        fprintf(stderr, "%s\n", gError);
        return false;
    }
    gState.ready = true;
    return true;
}

// Shared failure exit once state exists. It records the message before teardown, so the EGL error
// code is read before Destroy's EGL calls change it; what is null when the failing step already
// recorded its own message.
bool Abandon(const char* what) {
    if (what)
        Fail(what);
    GLContext_Destroy();
    return false;
}

}  // namespace

// Any earlier setup is torn down first. After a failure past the display step, Abandon leaves
// gState empty. On success main is current on this thread, ready is true and the framebuffer
// object is bound.
bool GLContext_CreateHeadless(i32 width, i32 height) {
    if (gState.ready)
        GLContext_Destroy();
    gError[0] = 0;
    // Checked before any EGL work; unlike Fail, this writes gError without printing it.
    if (width < 1 || height < 1) {
        snprintf(gError, sizeof gError, "GL: headless size %dx%d is not valid", width, height);
        return false;
    }
    bool surfaceless = false;
    // The platform flag goes unused: surfaceless support is decided below from the display's own
    // extension string.
    gState.display = OpenHeadlessDisplay(&surfaceless);
    (void)surfaceless;
    if (gState.display == EGL_NO_DISPLAY)
        return Fail("no EGL display");
    gState.ownDisplay = true;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return Abandon("ES API not available");

    const char* ext = eglQueryString(gState.display, EGL_EXTENSIONS);
    bool canSurfaceless = HasToken(ext, "EGL_KHR_surfaceless_context");
    // Asks for an ES 1 renderable, 8-bit RGBA config that can back a pbuffer; the pbuffer bit is
    // requested even when no pbuffer will be made.
    const EGLint want[] = {EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES_BIT,
                           EGL_SURFACE_TYPE,
                           EGL_PBUFFER_BIT,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_ALPHA_SIZE,
                           8,
                           EGL_NONE};
    EGLint count = 0;
    gState.config = nullptr;
    if (!eglChooseConfig(gState.display, want, &gState.config, 1, &count) || count < 1) {
        // Mesa's surfaceless platform has no configs at all: contexts go without one.
        if (!(canSurfaceless &&
              (HasToken(ext, "EGL_KHR_no_config_context") || HasToken(ext, "EGL_MESA_configless_context"))))
            return Abandon("no ES 1.1 config");
        // Both extensions are required, because without surfaceless contexts a pbuffer is made
        // below, and a pbuffer needs a real config.
        gState.config = EGL_NO_CONFIG_KHR;
    }
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    gState.main = eglCreateContext(gState.display, gState.config, EGL_NO_CONTEXT, attribs);
    if (gState.main == EGL_NO_CONTEXT)
        return Abandon("main context could not be created");
    gState.ownMain = true;
    // On surfaceless displays mainSurface stays EGL_NO_SURFACE, which eglMakeCurrent here and
    // MakeMainCurrent pass as both draw and read surface.
    if (!canSurfaceless) {
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gState.mainSurface = eglCreatePbufferSurface(gState.display, gState.config, pb);
        if (gState.mainSurface == EGL_NO_SURFACE)
            return Abandon("no pbuffer surface");
    }
    // The loader only needs main to exist, not to be current.
    if (!CreateLoaderContext())
        return Abandon(nullptr);
    if (!eglMakeCurrent(gState.display, gState.mainSurface, gState.mainSurface, gState.main))
        return Abandon("main context could not be made current");
    // FinishSetup must run first, because BuildFramebuffer calls through gGL, which is all null
    // until it is loaded.
    if (!FinishSetup() || !BuildFramebuffer(width, height))
        return Abandon(nullptr);
    return true;
}

// Takes the display, context and draw surface current on this thread; nothing is created for main.
// Width and height are only recorded, since the window's framebuffer 0 is the screen.
bool GLContext_AdoptCurrent(i32 width, i32 height) {
    if (gState.ready)
        GLContext_Destroy();
    gError[0] = 0;
    gState.display = eglGetCurrentDisplay();
    gState.main = eglGetCurrentContext();
    gState.mainSurface = eglGetCurrentSurface(EGL_DRAW);
    if (gState.display == EGL_NO_DISPLAY || gState.main == EGL_NO_CONTEXT)
        return Fail("no current EGL context to adopt");
    gState.adopted = true;
    // The loader is made with main's config, found by looking up main's EGL_CONFIG_ID; when that
    // lookup finds nothing, EGL_NO_CONFIG_KHR is used instead.
    EGLint configId = 0;
    eglQueryContext(gState.display, gState.main, EGL_CONFIG_ID, &configId);
    const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(gState.display, byId, &gState.config, 1, &count) || count < 1)
        gState.config = EGL_NO_CONFIG_KHR;
    if (!CreateLoaderContext() || !FinishSetup())
        return Abandon(nullptr);
    gState.width = width;
    gState.height = height;
    return true;
}

// Undoes a full or partial setup, so it can run at any step after the display is set. Each EGL
// object is destroyed only when its handle was set, and main only when this layer made it.
void GLContext_Destroy() {
    if (gState.display != EGL_NO_DISPLAY) {
        // GL deletes act on the current context, so the framebuffer objects are deleted here only
        // when main is current on this thread.
        if (gState.ready && !gState.adopted && eglGetCurrentContext() == gState.main)
            DeleteFramebuffer();
        // Unbinds so that main and the loader can be destroyed; an adopted context stays current
        // for its owner.
        if (!gState.adopted)
            eglMakeCurrent(gState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (gState.loader != EGL_NO_CONTEXT)
            eglDestroyContext(gState.display, gState.loader);
        if (gState.loaderSurface != EGL_NO_SURFACE)
            eglDestroySurface(gState.display, gState.loaderSurface);
        if (gState.ownMain) {
            eglDestroyContext(gState.display, gState.main);
            if (gState.mainSurface != EGL_NO_SURFACE)
                eglDestroySurface(gState.display, gState.mainSurface);
        }
        // The display itself stays initialised: terminating it unloads Mesa's
        // driver, and the next context (every test makes one) would load it again; it is ended at
        // exit instead.
    }
    // Resets every field, ready included, and empties gGL, so every gGL pointer is null until the
    // next create or adopt call.
    gState = ContextState();
    gGL = GLTable();
}

bool GLContext_IsReady() {
    return gState.ready;
}

// mainSurface is the pbuffer, the window's draw surface, or EGL_NO_SURFACE when surfaceless.
bool GLContext_MakeMainCurrent() {
    if (!gState.ready)
        return false;
    if (!eglMakeCurrent(gState.display, gState.mainSurface, gState.mainSurface, gState.main))
        return Fail("main context could not be made current");
    return true;
}

// Checks only that a display is known, not ready.
void GLContext_ReleaseCurrent() {
    if (gState.display != EGL_NO_DISPLAY)
        eglMakeCurrent(gState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Blocks while another thread holds the loader. On success the lock stays held until
// GLContext_EndLoader runs on this same thread, as std::mutex requires; on failure it is released
// here.
bool GLContext_BeginLoader() {
    if (!gState.ready)
        return false;
    gLoaderLock.lock();
    if (!eglMakeCurrent(gState.display, gState.loaderSurface, gState.loaderSurface, gState.loader)) {
        gLoaderLock.unlock();
        return Fail("loader context could not be made current");
    }
    return true;
}

void GLContext_EndLoader() {
    // Returns without unlocking when this thread does not have the loader current, so a call from
    // another thread cannot release the lock.
    if (!gState.ready || eglGetCurrentContext() != gState.loader)
        return;
    gGL.Finish();
    eglMakeCurrent(gState.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    gLoaderLock.unlock();
}

bool GLContext_HasCurrent() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

// Stays 0 when adopted, before creation, and after a failed rebuild; binding 0 binds the window's
// framebuffer.
u32 GLContext_DefaultFramebuffer() {
    return gState.framebuffer;
}

// Does nothing before setup, when gGL is null.
void GLContext_BindDefaultFramebuffer() {
    if (gState.ready)
        gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, gState.framebuffer);
}

// Headless: the buffers are rebuilt through BuildFramebuffer, so a failure leaves no framebuffer
// and keeps the old size. Adopted: the window layer owns the surface, so only the recorded size
// and the viewport change.
bool GLContext_Resize(i32 width, i32 height) {
    if (!gState.ready || width < 1 || height < 1)
        return false;
    if (gState.adopted) {
        gState.width = width;
        gState.height = height;
        gGL.Viewport(0, 0, width, height);
        return true;
    }
    return BuildFramebuffer(width, height);
}

// 0 before a successful create or adopt, and after Destroy.
i32 GLContext_Width() {
    return gState.width;
}

i32 GLContext_Height() {
    return gState.height;
}

// Points at the one static buffer, so the text changes with the next failure.
const char* GLContext_LastError() {
    return gError;
}
