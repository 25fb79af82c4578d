// An SDL2 window with an OpenGL ES 1.1 context made current, as the shell's
// window will make it (offscreen under SDL_VIDEODRIVER=offscreen). For tests of
// GLContext_AdoptCurrent; the shell brings the real window.
#pragma once

#include <string>

struct SDLGLWindow;

SDLGLWindow* SDLWindowPeer_CreateES1(int width, int height, std::string* error);
void SDLWindowPeer_Swap(SDLGLWindow* window);
void SDLWindowPeer_Destroy(SDLGLWindow* window);
