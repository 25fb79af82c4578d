// SDL2 window, ES 1.1 context and event translation for the game's shell.
#include "Platform/Window/PlatformWindow.h"

#include "Platform/Programs/HelperPrograms.h"
#include "Platform/Process/ChildProcess.h"

#include <SDL2/SDL.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace plat {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool headless = false;
    bool videoUp = false;
    bool mouseDown = false;
};

WindowState gWindow;

bool EnvSet(const char* name) {
    const char* v = getenv(name);
    return v && v[0];
}

bool StartVideo(bool headless, std::string* error) {
    if (headless)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Touches reach us as fingers only; the mouse is our own one-finger touch.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return false;
    }
    gWindow.videoUp = true;
    gWindow.headless = headless;
    return true;
}

void FitToScreen(const WindowConfig& config, int* width, int* height) {
    *width = config.width;
    *height = config.height;
    SDL_Rect usable;
    if (gWindow.headless || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h < 100)
        return;
    int maxHeight = usable.h * 9 / 10;
    if (*height > maxHeight) {
        *width = config.width * maxHeight / config.height;
        *height = maxHeight;
    }
}

bool CreateWindowAndContext(const WindowConfig& config, std::string* error) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    int width = 0, height = 0;
    FitToScreen(config, &width, &height);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    gWindow.window =
        SDL_CreateWindow(config.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (gWindow.window)
        gWindow.context = SDL_GL_CreateContext(gWindow.window);
    if (!gWindow.context || SDL_GL_MakeCurrent(gWindow.window, gWindow.context) != 0) {
        if (error)
            *error = std::string("no OpenGL ES 1.1 context: ") + SDL_GetError();
        Window_Close();
        return false;
    }
    SDL_GL_SetSwapInterval(config.vsync && !gWindow.headless ? 1 : 0);
    return true;
}

// Window coordinates to drawable pixels.
void MouseToDrawable(int mx, int my, float* x, float* y) {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(gWindow.window, &ww, &wh);
    SDL_GL_GetDrawableSize(gWindow.window, &dw, &dh);
    *x = ww > 0 ? float(mx) * float(dw) / float(ww) : float(mx);
    *y = wh > 0 ? float(my) * float(dh) / float(wh) : float(my);
}

bool TranslateWindowEvent(const SDL_WindowEvent& e, WindowEvent* out) {
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out->kind = WindowEventKind::FocusLost;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out->kind = WindowEventKind::FocusGained;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            out->kind = WindowEventKind::Minimized;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            out->kind = WindowEventKind::Restored;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = WindowEventKind::Resized;
            Window_DrawableSize(&out->width, &out->height);
            return true;
        default:
            return false;
    }
}

bool Translate(const SDL_Event& e, WindowEvent* out) {
    *out = WindowEvent();
    out->timeStamp = double(e.common.timestamp) / 1000.0;
    switch (e.type) {
        case SDL_QUIT:
            out->kind = WindowEventKind::Quit;
            return true;
        case SDL_WINDOWEVENT:
            return TranslateWindowEvent(e.window, out);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int dw = 0, dh = 0;
            Window_DrawableSize(&dw, &dh);
            out->kind = e.type == SDL_FINGERDOWN ? WindowEventKind::TouchDown
                        : e.type == SDL_FINGERUP ? WindowEventKind::TouchUp
                                                 : WindowEventKind::TouchMove;
            out->touchId = (long long)e.tfinger.fingerId;
            if (out->touchId == kMouseTouchId)
                out->touchId = -2;  // keep the mouse's id for the mouse
            out->x = e.tfinger.x * float(dw);
            out->y = e.tfinger.y * float(dh);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID)
                return false;
            gWindow.mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            out->kind = gWindow.mouseDown ? WindowEventKind::TouchDown : WindowEventKind::TouchUp;
            out->touchId = kMouseTouchId;
            out->clicks = e.button.clicks;
            MouseToDrawable(e.button.x, e.button.y, &out->x, &out->y);
            return true;
        case SDL_MOUSEMOTION:
            if (!gWindow.mouseDown || e.motion.which == SDL_TOUCH_MOUSEID)
                return false;
            if (!(e.motion.state & SDL_BUTTON_LMASK)) {
                // The button went up outside the window: end the touch there.
                gWindow.mouseDown = false;
                out->kind = WindowEventKind::TouchCancel;
            } else {
                out->kind = WindowEventKind::TouchMove;
            }
            out->touchId = kMouseTouchId;
            MouseToDrawable(e.motion.x, e.motion.y, &out->x, &out->y);
            return true;
        default:
            return false;
    }
}

}  // namespace

bool Window_NoDisplay() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && strcmp(driver, "offscreen") == 0)
        return true;
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

bool Window_Open(const WindowConfig& config, std::string* error) {
    if (gWindow.window)
        return true;
    bool headless = config.headless || Window_NoDisplay();
    std::string why;
    if (!StartVideo(headless, &why)) {
        if (headless) {
            if (error)
                *error = "video could not start: " + why;
            return false;
        }
        fprintf(stderr, "skarvo: no display (%s); running headless\n", why.c_str());
        if (!StartVideo(true, &why)) {
            if (error)
                *error = "video could not start: " + why;
            return false;
        }
    }
    return CreateWindowAndContext(config, error);
}

bool Window_IsOpen() {
    return gWindow.window != nullptr;
}

bool Window_IsHeadless() {
    return gWindow.headless;
}

void Window_Close() {
    if (gWindow.context) {
        SDL_GL_MakeCurrent(gWindow.window, nullptr);
        SDL_GL_DeleteContext(gWindow.context);
    }
    if (gWindow.window)
        SDL_DestroyWindow(gWindow.window);
    if (gWindow.videoUp)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    gWindow = WindowState();
}

bool Window_PollEvent(WindowEvent* out) {
    if (!gWindow.videoUp)
        return false;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (Translate(e, out))
            return true;
    return false;
}

bool Window_WaitEvent(WindowEvent* out, int timeoutMs) {
    if (!gWindow.videoUp)
        return false;
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(timeoutMs > 0 ? timeoutMs : 0);
    SDL_Event e;
    for (;;) {
        const Sint32 left = static_cast<Sint32>(end - SDL_GetTicks());
        if (left < 0 || !SDL_WaitEventTimeout(&e, left))
            return false;
        if (Translate(e, out))
            return true;
    }
}

void Window_Swap() {
    if (gWindow.window)
        SDL_GL_SwapWindow(gWindow.window);
}

void Window_DrawableSize(int* width, int* height) {
    *width = *height = 0;
    if (gWindow.window)
        SDL_GL_GetDrawableSize(gWindow.window, width, height);
}

double Window_Seconds() {
    static const Uint64 start = SDL_GetPerformanceCounter();
    return double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
}

namespace {
std::atomic<int> gAlertShown{0};  // the message box program's process group while it is up
}  // namespace

bool Window_ShowError(const char* title, const char* message) {
    if (gWindow.headless || Window_NoDisplay())
        return false;
    ChildRun run;
    run.setup.args = {Child_ProgramPath(kAlertProgram), std::to_string(getpid())};
    run.setup.quietErrors = true;
    run.setup.ownGroup = true;
    run.input = std::string(title) + '\0' + message;
    run.running = &gAlertShown;
    const ChildOutput box = Child_Run(run);
    if (box.Succeeded())
        return true;
    if (!box.started)
        fprintf(stderr, "skarvo: no message box: cannot start %s (%s)\n", run.setup.args[0].c_str(),
                strerror(box.startError));
    else
        fprintf(stderr, "skarvo: no message box: %s\n",
                box.out.empty() ? "its program failed" : box.out.c_str());
    return false;
}

void Window_EndAlert() {
    Child_EndGroup(gAlertShown);
}

}  // namespace plat
