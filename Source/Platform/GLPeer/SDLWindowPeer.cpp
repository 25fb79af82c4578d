// An SDL2 window with an OpenGL ES 1.1 context made current, as the shell's window will make it (offscreen
// under SDL_VIDEODRIVER=offscreen). (implementation)
#include "Platform/GLPeer/SDLWindowPeer.h"

#include <SDL2/SDL.h>
#include <cstdlib>

// The window and the GL context created on it, released together by SDLWindowPeer_Destroy.
struct SDLGLWindow {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

SDLGLWindow* SDLWindowPeer_CreateES1(int width, int height, std::string* error) {
    if (!getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Asks SDL's X11 driver to create the context through EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    // These attributes apply to the next SDL_GL_CreateContext, so they must come before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDLGLWindow* w = new SDLGLWindow();
    w->window = SDL_CreateWindow("skarvo", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w->window)
        w->context = SDL_GL_CreateContext(w->window);
    // Covers a failed window (the context then stays null), a failed context and a failed
    // make-current.
    if (!w->context || SDL_GL_MakeCurrent(w->window, w->context) != 0) {
        if (error)
            *error = SDL_GetError();
        SDLWindowPeer_Destroy(w);
        return nullptr;
    }
    return w;
}

void SDLWindowPeer_Swap(SDLGLWindow* w) {
    if (w && w->window)
        SDL_GL_SwapWindow(w->window);
}

void SDLWindowPeer_Destroy(SDLGLWindow* w) {
    if (!w)
        return;
    if (w->context) {
        // The context is released from this thread before it is deleted, so it is not left
        // current.
        SDL_GL_MakeCurrent(w->window, nullptr);
        SDL_GL_DeleteContext(w->context);
    }
    if (w->window)
        SDL_DestroyWindow(w->window);
    delete w;
    // Pairs with the SDL_InitSubSystem in SDLWindowPeer_CreateES1.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
