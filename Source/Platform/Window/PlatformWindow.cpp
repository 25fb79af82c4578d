// SDL2 window, ES 1.1 context and event translation for the game's shell.
#include "Platform/Window/PlatformWindow.h"

#include "Platform/Programs/HelperPrograms.h"
#include "Platform/Process/ChildProcess.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool headless = false;
    bool videoUp = false;
    bool mouseDown = false;
    unsigned long xWindow = 0;  // the window's X id, 0 when it is not an X window
    Display* xDisplay = nullptr;
};

WindowState gWindow;

// What happens to the X connection: Xlib's own handlers end the process on the first error,
// unsaved. A window destroyed by another client is a stop; a display gone is told to the game.
std::atomic<unsigned long> gOurXWindow{0};  // the X id of the game's window
std::atomic<bool> gWindowLost{false};
std::atomic<void (*)()> gDisplayLost{nullptr};
XErrorHandler gFormerErrorHandler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
    const unsigned long ours = gOurXWindow.load();
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && ours != 0 &&
        error->resourceid == ours) {
        gWindowLost.store(true);
        return 0;
    }
    return gFormerErrorHandler ? gFormerErrorHandler(display, error) : 0;
}

[[noreturn]] void DisplayGone() {
    if (void (*handler)() = gDisplayLost.load())
        handler();
    static const char kLine[] = "skarvo: the display went away\n";
    ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    _exit(1);
}

int OnXIOError(Display*) {
    DisplayGone();
}

void OnXIOErrorExit(Display*, void*) {
    DisplayGone();
}

void WatchX11() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(gWindow.window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    gWindow.xWindow = info.info.x11.window;
    gWindow.xDisplay = info.info.x11.display;
    gOurXWindow.store(gWindow.xWindow);
    XErrorHandler former = XSetErrorHandler(&OnXError);
    if (former != &OnXError)
        gFormerErrorHandler = former;
    XSetIOErrorHandler(&OnXIOError);
    XSetIOErrorExitHandler(info.info.x11.display, &OnXIOErrorExit, nullptr);
}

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

// The smallest side a fitted window keeps (the smallest --window allows).
constexpr int kFittedMinSide = 64;

// Where a window opens and at what size: the wanted size, or, where it does not fit in 90 % of
// the screen's usable area (the screen less the desktop's panels) either way, shrunk to fit
// there keeping its shape, though never below kFittedMinSide a side (a side that would be
// shorter keeps that much, and the shape gives way); centred in the usable area, so that all of
// it and its window manager's frame are on the screen. Headless, or where the system tells no
// usable area, the wanted size centred on the screen.
SDL_Rect FitToScreen(const WindowConfig& config) {
    SDL_Rect window = {int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED), config.width, config.height};
    SDL_Rect usable;
    if (gWindow.headless || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w < 100 || usable.h < 100 ||
        config.width <= 0 || config.height <= 0)
        return window;
    const long long maxWidth = usable.w * 9 / 10, maxHeight = usable.h * 9 / 10;
    const long long width = config.width, height = config.height;
    if (width > maxWidth || height > maxHeight) {
        if (width * maxHeight >= height * maxWidth) {  // the width is what does not fit
            window.w = int(maxWidth);
            window.h = int(height * maxWidth / width);
        } else {
            window.w = int(width * maxHeight / height);
            window.h = int(maxHeight);
        }
        window.w = std::max(window.w, std::min(config.width, kFittedMinSide));
        window.h = std::max(window.h, std::min(config.height, kFittedMinSide));
    }
    window.x = usable.x + (usable.w - window.w) / 2;
    window.y = usable.y + (usable.h - window.h) / 2;
    return window;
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
    const SDL_Rect place = FitToScreen(config);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    gWindow.window = SDL_CreateWindow(config.title, place.x, place.y, place.w, place.h, flags);
    if (gWindow.window)
        gWindow.context = SDL_GL_CreateContext(gWindow.window);
    if (!gWindow.context || SDL_GL_MakeCurrent(gWindow.window, gWindow.context) != 0) {
        if (error)
            *error = std::string("no OpenGL ES 1.1 context: ") + SDL_GetError();
        Window_Close();
        return false;
    }
    SDL_GL_SetSwapInterval(config.vsync && !gWindow.headless ? 1 : 0);
    if (!gWindow.headless)
        WatchX11();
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
        case SDL_WINDOWEVENT_EXPOSED:
            out->kind = WindowEventKind::Exposed;
            return true;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            out->kind = WindowEventKind::DisplayChanged;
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
    // The errors of a window destroyed from outside are taken here, by our handler: SDL puts the
    // one it found back as its video ends.
    if (gWindow.xDisplay && gWindowLost.load())
        XSync(gWindow.xDisplay, False);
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

int Window_RefreshRate() {
    SDL_DisplayMode mode{};
    const int display = gWindow.window ? SDL_GetWindowDisplayIndex(gWindow.window) : -1;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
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
std::atomic<bool> gCloseAlerts{false};
std::atomic<bool> gEndingAtOnce{false};
}  // namespace

bool Window_ShowError(const char* title, const char* message, const std::function<void()>& whileUp) {
    if (gWindow.headless || Window_NoDisplay() || gCloseAlerts.load())
        return false;
    ChildRun run;
    run.setup.args = {Child_ProgramPath(kAlertProgram), std::to_string(getpid())};
    if (gWindow.xWindow && !gWindowLost.load())
        run.setup.args.push_back(std::to_string(gWindow.xWindow));  // its owner
    run.setup.quietErrors = true;
    run.setup.ownGroup = true;
    run.input = std::string(title) + '\0' + message;
    run.running = &gAlertShown;
    // The box runs to its end on a thread of its own, so that this one keeps the window drawn.
    ChildOutput box;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread runner([&]() {
        ChildOutput out = Child_Run(run);
        std::lock_guard<std::mutex> lock(mutex);
        box = std::move(out);
        done = true;
        ended.notify_all();
    });
    for (;;) {
        if (gCloseAlerts.load())
            Child_EndGroup(gAlertShown);  // again until it is gone: it may not have started yet
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(10), [&]() { return done; }))
                break;
        }
        if (!whileUp)
            continue;
        try {
            whileUp();
        } catch (...) {
            // What keeps the window drawn failed: the box goes, and the error goes on to the caller.
            const std::exception_ptr failed = std::current_exception();
            for (;;) {
                Child_EndGroup(gAlertShown);
                std::unique_lock<std::mutex> lock(mutex);
                if (ended.wait_for(lock, std::chrono::milliseconds(10), [&]() { return done; }))
                    break;
            }
            runner.join();
            std::rethrow_exception(failed);
        }
    }
    runner.join();
    while (gEndingAtOnce.load())
        pause();  // the signal that ends the process is on its way
    if (box.Succeeded())
        return true;
    if (gCloseAlerts.load())
        return false;  // closed by a stop: no fault of the box's
    if (!box.started)
        fprintf(stderr, "skarvo: no message box: cannot start %s (%s)\n", run.setup.args[0].c_str(),
                strerror(box.startError));
    else
        fprintf(stderr, "skarvo: no message box: %s\n",
                box.out.empty() ? "its program failed" : box.out.c_str());
    return false;
}

void Window_CloseAlerts() {
    gCloseAlerts.store(true);
    Child_EndGroup(gAlertShown);
}

void Window_EndAlert() {
    gEndingAtOnce.store(true);
    Child_EndGroup(gAlertShown);
}

bool Window_Lost() {
    return gWindowLost.load();
}

void Window_SetDisplayLostHandler(void (*handler)()) {
    gDisplayLost.store(handler);
}

}  // namespace plat
