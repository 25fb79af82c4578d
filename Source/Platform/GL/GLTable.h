// One table of OpenGL ES 1.1 entry points for everything the engine draws with.
// Core functions come from libGLESv1_CM; every OES/EXT function is fetched with
// eglGetProcAddress, because glvnd's libGLESv1_CM exports core ES 1.1 only.
// Tests swap the table for a recording one (GLRecorder.h) to see which calls a
// piece of code makes.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

// X(result, name, (parameters), (arguments))
#define PLATFORM_GL_CORE(X)                                                                             \
    X(void, ActiveTexture, (GLenum texture), (texture))                                                 \
    X(void, AlphaFunc, (GLenum func, GLfloat ref), (func, ref))                                         \
    X(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))                               \
    X(void, BindTexture, (GLenum target, GLuint texture), (target, texture))                            \
    X(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                            \
    X(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),               \
      (target, size, data, usage))                                                                      \
    X(void, BufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),         \
      (target, offset, size, data))                                                                     \
    X(void, Clear, (GLbitfield mask), (mask))                                                           \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                     \
    X(void, ClearDepthf, (GLfloat d), (d))                                                              \
    X(void, ClientActiveTexture, (GLenum texture), (texture))                                           \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                        \
    X(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),               \
      (size, type, stride, pointer))                                                                    \
    X(void, CompressedTexImage2D,                                                                       \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,  \
       GLsizei imageSize, const void* data),                                                            \
      (target, level, internalformat, width, height, border, imageSize, data))                          \
    X(void, CullFace, (GLenum mode), (mode))                                                            \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                            \
    X(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))                         \
    X(void, DepthFunc, (GLenum func), (func))                                                           \
    X(void, DepthMask, (GLboolean flag), (flag))                                                        \
    X(void, Disable, (GLenum cap), (cap))                                                               \
    X(void, DisableClientState, (GLenum array), (array))                                                \
    X(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                \
    X(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),               \
      (mode, count, type, indices))                                                                     \
    X(void, Enable, (GLenum cap), (cap))                                                                \
    X(void, EnableClientState, (GLenum array), (array))                                                 \
    X(void, Finish, (void), ())                                                                         \
    X(void, Flush, (void), ())                                                                          \
    X(void, GenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                    \
    X(void, GenTextures, (GLsizei n, GLuint * textures), (n, textures))                                 \
    X(void, GetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                               \
    X(GLenum, GetError, (void), ())                                                                     \
    X(void, GetIntegerv, (GLenum pname, GLint * data), (pname, data))                                   \
    X(const GLubyte*, GetString, (GLenum name), (name))                                                 \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                        \
    X(void, LoadIdentity, (void), ())                                                                   \
    X(void, LoadMatrixf, (const GLfloat* m), (m))                                                       \
    X(void, MatrixMode, (GLenum mode), (mode))                                                          \
    X(void, MultMatrixf, (const GLfloat* m), (m))                                                       \
    X(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer), (type, stride, pointer)) \
    X(void, PixelStorei, (GLenum pname, GLint param), (pname, param))                                   \
    X(void, ReadPixels,                                                                                 \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),      \
      (x, y, width, height, format, type, pixels))                                                      \
    X(void, ShadeModel, (GLenum mode), (mode))                                                          \
    X(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),            \
      (size, type, stride, pointer))                                                                    \
    X(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                \
    X(void, TexImage2D,                                                                                 \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,   \
       GLenum format, GLenum type, const void* pixels),                                                 \
      (target, level, internalformat, width, height, border, format, type, pixels))                     \
    X(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))          \
    X(void, TexSubImage2D,                                                                              \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,         \
       GLenum format, GLenum type, const void* pixels),                                                 \
      (target, level, xoffset, yoffset, width, height, format, type, pixels))                           \
    X(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),              \
      (size, type, stride, pointer))                                                                    \
    X(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// Extensions: fetched by name ("gl" + name) through eglGetProcAddress; null when absent.
#define PLATFORM_GL_EXT(X)                                                                                 \
    X(void, BindFramebufferOES, (GLenum target, GLuint framebuffer), (target, framebuffer))                \
    X(void, BindRenderbufferOES, (GLenum target, GLuint renderbuffer), (target, renderbuffer))             \
    X(void, BindVertexArrayOES, (GLuint array), (array))                                                   \
    X(GLenum, CheckFramebufferStatusOES, (GLenum target), (target))                                        \
    X(void, DeleteFramebuffersOES, (GLsizei n, const GLuint* framebuffers), (n, framebuffers))             \
    X(void, DeleteRenderbuffersOES, (GLsizei n, const GLuint* renderbuffers), (n, renderbuffers))          \
    X(void, DeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays))                         \
    X(void, FramebufferRenderbufferOES,                                                                    \
      (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer),                            \
      (target, attachment, rbtarget, renderbuffer))                                                        \
    X(void, FramebufferTexture2DOES,                                                                       \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                   \
      (target, attachment, textarget, texture, level))                                                     \
    X(void, GenFramebuffersOES, (GLsizei n, GLuint * framebuffers), (n, framebuffers))                     \
    X(void, GenRenderbuffersOES, (GLsizei n, GLuint * renderbuffers), (n, renderbuffers))                  \
    X(void, GenVertexArraysOES, (GLsizei n, GLuint * arrays), (n, arrays))                                 \
    X(void, GetRenderbufferParameterivOES, (GLenum target, GLenum pname, GLint * params),                  \
      (target, pname, params))                                                                             \
    X(void*, MapBufferOES, (GLenum target, GLenum access), (target, access))                               \
    X(void*, MapBufferRangeEXT, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access),    \
      (target, offset, length, access))                                                                    \
    X(void, RenderbufferStorageOES, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height), \
      (target, internalformat, width, height))                                                             \
    X(GLboolean, UnmapBufferOES, (GLenum target), (target))

// Each per-entry-point piece of code comes from expanding these lists with a four-argument macro:
// the table fields below, GLTable_Load, and the recorder's wrappers and swaps. Adding an entry to
// either list adds all of these. A core entry needs a linked gl<Name> symbol, because its address
// is taken directly. An extension entry is fetched by the string "gl" plus its name, so the name
// must be the function's exact suffix. The argument list must name the parameters in the same
// order, because the wrappers forward exactly that list.
#define PLATFORM_GL_ALL(X) PLATFORM_GL_CORE(X) PLATFORM_GL_EXT(X)

// Holds one function pointer per entry point, named without the gl prefix and called as
// gGL.Viewport(...). It holds only pointers, so copying it copies the whole set, which is how the
// recorder saves and restores it; a value-initialised GLTable() has every entry null.
struct GLTable {
// For X(const GLubyte*, GetString, (GLenum name), (name)) this gives const GLubyte*(GL_APIENTRY*
// GetString)(GLenum name); the GL_APIENTRY calling convention must match the library functions
// whose addresses are stored here.
#define PLATFORM_GL_FIELD(ret, name, params, args) ret(GL_APIENTRY* name) params;
    PLATFORM_GL_ALL(PLATFORM_GL_FIELD)
#undef PLATFORM_GL_FIELD
};

// The table every GL caller goes through. Filled by GLTable_Load (done by the
// context code); all null before that.
extern GLTable gGL;

// Fills `table`: core from the linked library, extensions through eglGetProcAddress.
// Returns false when a required extension entry point is missing.
bool GLTable_Load(GLTable& table);

// True when the current context's extension string holds `name` as a whole token.
bool GLTable_HasExtension(const char* name);

// Drains the context's error flags (a bounded number: a lost context reports forever), after
// calls whose failure is judged another way.
void GLTable_ClearErrors();
