// The OpenGL ES 1.1 contexts of the game: a main context for drawing and a
// loader context in the same share group, made current on worker threads with
// no surface while they create textures.
//
// Headless (tests, benchmarks, CI): our own EGL display (Mesa's surfaceless
// platform, or the default display with a pbuffer) and an OES framebuffer object
// with an RGBA8 colour and a 16-bit depth renderbuffer as the "screen".
// Window: the shell creates the window and its ES 1.1 context through SDL (on
// EGL), then calls GLContext_AdoptCurrent, which takes that context as the main
// one and adds the loader context beside it; the screen is framebuffer 0.
// Either way the engine sees the same calls: bind the default framebuffer, draw,
// read back.
#pragma once

#include "Tessam/Types.h"

// Creates the display, both contexts and the default framebuffer of the given
// size, leaves the main context current on the calling thread and loads gGL.
bool GLContext_CreateHeadless(i32 width, i32 height);

// Takes the EGL context current on this thread (made by the window layer) as
// the main context, creates the loader context in its share group, loads gGL.
// The window's own framebuffer (0) is the default framebuffer.
bool GLContext_AdoptCurrent(i32 width, i32 height);

// Releases what this layer created (the adopted context stays with its owner).
void GLContext_Destroy();

bool GLContext_IsReady();
bool GLContext_MakeMainCurrent();
// Nothing current on the calling thread (the main context stays alive).
void GLContext_ReleaseCurrent();

// Loader context on the calling thread, without a surface. Only one thread may
// hold it at a time. End finishes GL work first so the other context sees
// complete objects, then leaves the thread with no context.
bool GLContext_BeginLoader();
void GLContext_EndLoader();
// True when the calling thread has any EGL context current.
bool GLContext_HasCurrent();

// The screen's framebuffer: our framebuffer object when headless, 0 for a window.
u32 GLContext_DefaultFramebuffer();
void GLContext_BindDefaultFramebuffer();
// Headless: rebuilds the renderbuffers at the new size. Window: records the size.
bool GLContext_Resize(i32 width, i32 height);
i32 GLContext_Width();
i32 GLContext_Height();

// One line saying why the last failing call failed ("" when none).
const char* GLContext_LastError();
