// The least a program can do each frame in a window: an SDL2 window with an OpenGL ES 1.1 context
// made as the game makes its own (same attributes, same window flags, swap interval 1), cleared to
// a colour and swapped, events read between frames as the game reads them. Prints its frame rate
// as the game's --stats prints "run": the time from the end of one frame's swap to the next,
// over every frame after the first.
// Run: bench_pacing_bare_swap WIDTHxHEIGHT FRAMES (under the environment's video driver and display);
// bench/pacing/run.sh runs it under weston beside the game.
#include <GLES/gl.h>
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double Seconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 3 || sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
        atoi(argv[2]) < 2) {
        fprintf(stderr, "usage: %s WIDTHxHEIGHT FRAMES (at least 2)\n", argv[0]);
        return 2;
    }
    const int frames = atoi(argv[2]);
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare: no video: %s\n", SDL_GetError());
        return 1;
    }
    // The attributes and window flags of the game's own context (CreateWindowAndContext in
    // Source/Platform/Window/PlatformWindow.cpp), written out again: the yardstick builds on
    // nothing of ours, and is compiled alone where no build folder has it.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        fprintf(stderr, "bare: no OpenGL ES 1.1 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    double first = 0, last = 0;
    for (int frame = 0; frame < frames; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        // A colour that changes, so that no frame is the same as the one before.
        const float shade = static_cast<float>(frame % 64) / 64.0f;
        glClearColor(0.1f, shade, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window);
        last = Seconds();
        if (frame == 0)
            first = last;
    }
    const double ms = 1000.0 * (last - first) / (frames - 1);
    printf("bare: %d frames drawn at %dx%d, swap interval %d\n", frames, width, height,
           SDL_GL_GetSwapInterval());
    printf("bare: run %8.1f fps  %7.3f ms/frame  (frame to frame)\n", 1000.0 / ms, ms);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
