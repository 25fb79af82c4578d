// Preloaded into a game by a test: a display with vertical sync of a chosen rate. The game's swap
// (SDL_GL_SwapWindow) returns at the next vblank of a display of VBLANK_DISPLAY_HZ Hz (vblanks
// counted from the monotonic clock's zero), as a swap that waits for the display does; SDL tells
// that display's rate as VBLANK_REPORTED_HZ (unset: as the server tells it). The vblank of every
// return, and how many microseconds after it the swap returned (a busy machine wakes it late), are
// appended to VBLANK_LOG.<pid>, a line a return. Without VBLANK_DISPLAY_HZ the swap is the server's
// own, and each line holds the microsecond of the monotonic clock it returned at, and 0.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

double Seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Log(long long vblank, double late) {
    static int fd = -2;
    if (fd == -2) {
        const char* path = getenv("VBLANK_LOG");
        fd = path ? open((std::string(path) + "." + std::to_string(getpid())).c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)
                  : -1;
    }
    if (fd < 0)
        return;
    const std::string line = std::to_string(vblank) + " " + std::to_string(std::lround(late * 1e6)) + "\n";
    if (write(fd, line.data(), line.size()) < 0)
        perror("vblank swap");
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (next)
        next(window);
    const char* rate = getenv("VBLANK_DISPLAY_HZ");
    const double hz = rate ? atof(rate) : 0;
    if (hz <= 0) {
        Log(std::llround(Seconds() * 1e6), 0);
        return;
    }
    const long long vblank = static_cast<long long>(std::floor(Seconds() * hz)) + 1;
    const double at = static_cast<double>(vblank) / hz;
    timespec until{};
    until.tv_sec = static_cast<time_t>(at);
    until.tv_nsec = static_cast<long>((at - static_cast<double>(until.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
    Log(vblank, Seconds() - at);
}

extern "C" int SDL_GetCurrentDisplayMode(int display, SDL_DisplayMode* mode) {
    using Get = int (*)(int, SDL_DisplayMode*);
    static const Get next = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "SDL_GetCurrentDisplayMode"));
    const int result = next ? next(display, mode) : -1;
    const char* reported = getenv("VBLANK_REPORTED_HZ");
    if (result == 0 && reported && *reported)
        mode->refresh_rate = atoi(reported);
    return result;
}
