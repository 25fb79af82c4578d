// The game's window on the desktop, behind a narrow interface so that nothing
// above Source/Platform sees SDL. One window per process: a portrait SDL2
// window with an OpenGL ES 1.1 context (EGL, 16-bit depth) made current on the
// calling thread. Headless runs use the same code on SDL's offscreen driver.
// Events come out as plain records with positions in drawable pixels and time
// stamps in seconds.
#pragma once

#include <functional>
#include <string>

namespace plat {

struct WindowConfig {
    int width = 640;   // wanted drawable size; a window is shrunk to fit the screen keeping this
    int height = 960;  // ratio (down to 64 pixels a side), and opens on it
    bool headless = false;
    bool vsync = true;
    const char* title = "skarvo";
};

enum class WindowEventKind {
    Quit,
    FocusLost,
    FocusGained,
    Minimized,
    Restored,
    Resized,         // width and height: the new drawable size
    Exposed,         // part of the window was uncovered: its picture is to be drawn again
    DisplayChanged,  // the window went to another display (whose refresh rate may differ)
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
};

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Quit;
    long long touchId = 0;  // a finger's id; kMouseTouchId for the left mouse button
    float x = 0, y = 0;     // drawable pixels
    double timeStamp = 0;   // seconds since the window layer started
    int clicks = 0;         // presses in quick succession at this place (mouse); 0 when not known
    int width = 0, height = 0;
};

constexpr long long kMouseTouchId = -1;

// True when the environment names no display (no DISPLAY, no WAYLAND_DISPLAY)
// or asks for the offscreen driver.
bool Window_NoDisplay();

// Opens the window and its context: a window larger than 90 % of the screen's usable area (less
// the desktop's panels) in either direction is shrunk to fit there keeping its shape, though no
// side below 64 pixels, and opens centred in that area. Headless (asked, or no display) selects the
// offscreen driver; a windowed start whose video driver fails falls back to it
// with a note on stderr. False with a reason on failure.
bool Window_Open(const WindowConfig& config, std::string* error);
bool Window_IsOpen();
bool Window_IsHeadless();
void Window_Close();

// The next pending event; false when there is none.
bool Window_PollEvent(WindowEvent* out);
// The next event, waiting up to timeoutMs for one; false when none came.
bool Window_WaitEvent(WindowEvent* out, int timeoutMs);
void Window_Swap();
// The refresh rate of the display the window is on, in Hz; 0 when the system does not say.
int Window_RefreshRate();
void Window_DrawableSize(int* width, int* height);
// Seconds since the window layer started (the time base of event time stamps).
double Window_Seconds();

// Shows an error to the player as a message box when a display exists (never headless), and
// returns once it is closed; whether a box was shown (if not, a line on stderr says why). The box
// is a program of its own (skarvo-alert beside the game), which goes when the game goes. It
// belongs to the game's window: it stays above it, kept centred on it as that window is moved or
// resized (whole on the screen all the same). While it is up, `whileUp` (when
// given) is called on this thread again and again, a few milliseconds apart: the game keeps its
// window drawn meanwhile; an exception out of it closes the box and goes on to the caller.
bool Window_ShowError(const char* title, const char* message, const std::function<void()>& whileUp = {});
// Closes the message box on screen, if one is, and every one shown from now on as soon as it is
// up: a stop is under way and nobody is to be kept waiting for a press. Window_ShowError then
// returns false without a word on stderr (its caller puts the text there). Any thread.
void Window_CloseAlerts();
// Ends the message box on screen, if one is: for a game about to end at once by a signal. From
// then on Window_ShowError does not return (the process is ending). Any thread.
void Window_EndAlert();

// The window destroyed from outside (by another client of the display): the game is to save
// and end. Once true, stays true.
bool Window_Lost();
// Called on the thread that finds the display gone (its connection closed, the server ended):
// it must not return (it saves what it can and ends the process). Without one, the process
// exits with code 1.
void Window_SetDisplayLostHandler(void (*handler)());

}  // namespace plat
