// The GL side of vertex and index buffers.
#include "Tessam/Graphics/OpenGL/IndexBufferGL.h"
#include "Tessam/Graphics/OpenGL/VertexBufferGL.h"

#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/Graphics.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every usage other than USAGE_STATIC maps to GL_DYNAMIC_DRAW.
GLenum GLUsage(i32 usage) {
    if (usage == USAGE_STATIC)
        return GL_STATIC_DRAW;
    // ES 1.1 has no GL_STREAM_DRAW: stream buffers are dynamic ones, orphaned on lock.
    return GL_DYNAMIC_DRAW;
}

// When a buffer object is bound, GL pointer and draw calls take a byte offset into that buffer in
// the form of a pointer, and this turns the offset into that form.
const void* Offset(i32 bytes) {
    return reinterpret_cast<const void*>(static_cast<size_t>(bytes));
}

}  // namespace

// An offset of -1 marks an element as absent until Create fills in the layout.
VertexBufferGL::VertexBufferGL()
    : mapped(nullptr),
      hasVertexArrayObject(false),
      hasMapBufferRange(false),
      vertexArrayObject(0),
      bufferObject(0),
      glUsage(GL_DYNAMIC_DRAW),
      positionOffset(-1),
      normalOffset(-1),
      colorOffset(-1) {
    for (i32& t : texCoordOffset)
        t = -1;
}

VertexBufferGL::~VertexBufferGL() {
    DeleteObjects();
    regions.Clear();
    shadow.Clear();
}

// Each entry point is checked before use, so this is harmless when gGL's entries are null. Names
// are zeroed afterwards, so a second call does nothing.
void VertexBufferGL::DeleteObjects() {
    if (vertexArrayObject && gGL.DeleteVertexArraysOES)
        gGL.DeleteVertexArraysOES(1, &vertexArrayObject);
    if (bufferObject && gGL.DeleteBuffers)
        gGL.DeleteBuffers(1, &bufferObject);
    vertexArrayObject = 0;
    bufferObject = 0;
}

// Release comes first, so recreating the buffer drops its old GL objects. A null fmt keeps the
// previous format, and the last argument is unused.
bool VertexBufferGL::Create(i32 count, const VertexFormat* fmt, i32 use, u32) {
    Release();
    if (fmt)
        format = *fmt;
    usage = use;
    vertexCount = count > 0 ? count : 0;
    stride = format.stride > 0 ? format.stride : 0;
    data = nullptr;
    locked = false;
    glUsage = GLUsage(use);
    ResetDirty();

    positionOffset = normalOffset = colorOffset = -1;
    for (i32& t : texCoordOffset)
        t = -1;
    // Offsets are running sums of element sizes in format order. For POSITION3 then TEXCOORD, the
    // position is at 0 and the texture coordinate at VertexElementSize(VF_POSITION3). Scanning
    // stops at the first VF_END or after 16 elements, and texture coordinates past the eighth get
    // no slot but still advance the offset.
    i32 offset = 0, texSlot = 0;
    for (i32 i = 0; i < 16 && format.element[i] != VF_END; ++i) {
        i32 kind = format.element[i];
        switch (kind) {
            case VF_POSITION2:
            case VF_POSITION3:
            case VF_POSITION4:
                positionOffset = offset;
                break;
            case VF_NORMAL:
                normalOffset = offset;
                break;
            case VF_TEXCOORD:
                if (texSlot < 8)
                    texCoordOffset[texSlot++] = offset;
                break;
            case VF_COLOR:
            case VF_COLOR3F:
            case VF_COLOR4F:
                colorOffset = offset;
                break;
            default:
                break;
        }
        offset += VertexElementSize(kind);
    }

    // The shadow holds the CPU copy of all vertexCount * stride bytes. data points at it except
    // while Lock has the buffer mapped.
    shadow.Clear();
    shadow.SetCount(vertexCount * stride);
    data = shadow.GetData();

    // Vertex array objects are used only when the extension is listed and all three of its entry
    // points are loaded.
    hasVertexArrayObject = GLTable_HasExtension("GL_OES_vertex_array_object") && gGL.GenVertexArraysOES &&
                           gGL.BindVertexArrayOES && gGL.DeleteVertexArraysOES;
    hasMapBufferRange = (GLTable_HasExtension("GL_ARB_map_buffer_range") ||
                         GLTable_HasExtension("GL_EXT_map_buffer_range")) &&
                        gGL.MapBufferRangeEXT;
    // The VAO is bound while SetClientArrays runs, so the client array state is recorded in it and
    // Bind later needs only to rebind it.
    if (hasVertexArrayObject) {
        gGL.GenVertexArraysOES(1, &vertexArrayObject);
        if (vertexArrayObject) {
            gGL.BindVertexArrayOES(vertexArrayObject);
        } else {
            // Mesa lists the extension on ES 1.1 but refuses the call: plain client arrays.
            hasVertexArrayObject = false;
            GLTable_ClearErrors();
        }
    }
    gGL.GenBuffers(1, &bufferObject);
    gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
    // Storage is allocated with no contents; the bytes are undefined until a Flush or a lock
    // writes them.
    gGL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, nullptr, glUsage);
    SetClientArrays();
    // Unbinding the VAO keeps later client-state calls for other buffers from changing it.
    if (hasVertexArrayObject)
        gGL.BindVertexArrayOES(0);
    return bufferObject != 0;
}

// Points each array of the format at its offset in the currently bound GL_ARRAY_BUFFER. Arrays the
// format lacks are disabled, so none stay enabled from the buffer bound before.
void VertexBufferGL::SetClientArrays() {
    bool position = false, normal = false, color = false, tex = false;
    i32 offset = 0;
    bool firstTex = true;
    for (i32 i = 0; i < 16 && format.element[i] != VF_END; ++i) {
        i32 kind = format.element[i];
        switch (kind) {
            case VF_POSITION2:
            case VF_POSITION3:
            case VF_POSITION4:
                gGL.EnableClientState(GL_VERTEX_ARRAY);
                gGL.VertexPointer(kind == VF_POSITION2 ? 2 : (kind == VF_POSITION3 ? 3 : 4), GL_FLOAT, stride,
                                  Offset(offset));
                position = true;
                break;
            case VF_NORMAL:
                gGL.EnableClientState(GL_NORMAL_ARRAY);
                gGL.NormalPointer(GL_FLOAT, stride, Offset(offset));
                normal = true;
                break;
            case VF_TEXCOORD:
                if (firstTex) {
                    gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
                    // Only the first texture coordinate element feeds GL, through the offset that
                    // Create stored in slot 0.
                    gGL.TexCoordPointer(2, GL_FLOAT, stride, Offset(texCoordOffset[0]));
                    firstTex = false;
                    tex = true;
                }
                break;
            case VF_COLOR:
                gGL.EnableClientState(GL_COLOR_ARRAY);
                // VF_COLOR is four unsigned bytes, while the float kinds below give three or four
                // floats.
                gGL.ColorPointer(4, GL_UNSIGNED_BYTE, stride, Offset(offset));
                color = true;
                break;
            case VF_COLOR3F:
            case VF_COLOR4F:
                gGL.EnableClientState(GL_COLOR_ARRAY);
                gGL.ColorPointer(kind == VF_COLOR3F ? 3 : 4, GL_FLOAT, stride, Offset(offset));
                color = true;
                break;
            default:
                break;
        }
        offset += VertexElementSize(kind);
    }
    if (!position)
        gGL.DisableClientState(GL_VERTEX_ARRAY);
    if (!normal)
        gGL.DisableClientState(GL_NORMAL_ARRAY);
    if (!tex)
        gGL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (!color)
        gGL.DisableClientState(GL_COLOR_ARRAY);
}

// The GL objects go, but the shadow, format and counts stay, so Restore can rebuild the same
// contents. The generation count rises, and regions and the stream cursor are forgotten.
void VertexBufferGL::Release() {
    Unlock();
    if (bufferObject && gGL.BindBuffer)
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    DeleteObjects();
    ++generation;
    regions.RemoveAll();
    streamCursor = 0;
}

// Each missing object is recreated, and the whole shadow is uploaded again. SetClientArrays runs
// while the new VAO is bound, so the VAO records the arrays. The dirty range is reset because
// everything has just been uploaded.
void VertexBufferGL::Restore() {
    if (hasVertexArrayObject && !vertexArrayObject) {
        gGL.GenVertexArraysOES(1, &vertexArrayObject);
        gGL.BindVertexArrayOES(vertexArrayObject);
    }
    if (!bufferObject) {
        gGL.GenBuffers(1, &bufferObject);
        gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
        SetClientArrays();
        gGL.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * stride, shadow.GetData(),
                       glUsage);
    }
    if (hasVertexArrayObject)
        gGL.BindVertexArrayOES(0);
    ++generation;
    regions.RemoveAll();
    streamCursor = 0;
    ResetDirty();
}

// The GL_ARRAY_BUFFER binding is not part of VAO state, so it is bound in both branches. Without a
// VAO the array pointers are set again on every bind.
void VertexBufferGL::Bind() {
    if (hasVertexArrayObject && vertexArrayObject) {
        gGL.BindVertexArrayOES(vertexArrayObject);
        gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
    } else {
        gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
        SetClientArrays();
    }
}

// Unlocks first, because a mapped buffer cannot take BufferSubData. Only the dirty bytes are
// uploaded: a dirty range of 96..192 sends 96 bytes starting at offset 96.
void VertexBufferGL::Flush() {
    Unlock();
    if (dirtyStart < dirtyEnd && bufferObject) {
        gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
        gGL.BufferSubData(GL_ARRAY_BUFFER, dirtyStart, dirtyEnd - dirtyStart, shadow.GetData() + dirtyStart);
    }
    ResetDirty();
}

// Maps the whole buffer write-only, and data follows the mapping until Unlock. Returns null if the
// buffer is already locked, has no GL object or fails to map.
u8* VertexBufferGL::Lock() {
    if (locked || !bufferObject)
        return nullptr;
    gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
    mapped = static_cast<u8*>(gGL.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    locked = mapped != nullptr;
    if (locked)
        data = mapped;
    return mapped;
}

u8* VertexBufferGL::LockRange(i32 byteOffset, i32 byteSize, u32 flags) {
    i32 total = vertexCount * stride;
    // Comparing against total - byteSize avoids overflowing offset + size: with total 1024, offset
    // 1000 and size 32 are refused.
    if (locked || !bufferObject || byteOffset < 0 || byteSize < 0 || byteOffset > total - byteSize)
        return nullptr;
    gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
    // A range covering the whole buffer takes the plain map below. In flags, bit 1 invalidates the
    // whole buffer instead of just the range, and bit 2 skips synchronisation.
    if (hasMapBufferRange && !(byteOffset == 0 && byteSize == total)) {
        GLbitfield access = GL_MAP_WRITE_BIT_EXT;
        access |= (flags & 1) ? GL_MAP_INVALIDATE_BUFFER_BIT_EXT : GL_MAP_INVALIDATE_RANGE_BIT_EXT;
        if (flags & 2)
            access |= GL_MAP_UNSYNCHRONIZED_BIT_EXT;
        mapped = static_cast<u8*>(gGL.MapBufferRangeEXT(GL_ARRAY_BUFFER, byteOffset, byteSize, access));
        locked = mapped != nullptr;
        return mapped;
    }
    // Without range mapping the whole buffer is mapped and the pointer is moved to the range.
    // Unlike Lock, this leaves data pointing at the shadow.
    mapped = static_cast<u8*>(gGL.MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    locked = mapped != nullptr;
    return mapped ? mapped + byteOffset : nullptr;
}

// Unmapping sends data back to the shadow.
void VertexBufferGL::Unlock() {
    if (!locked)
        return;
    gGL.BindBuffer(GL_ARRAY_BUFFER, bufferObject);
    gGL.UnmapBufferOES(GL_ARRAY_BUFFER);
    mapped = nullptr;
    locked = false;
    data = shadow.GetData();
}

// ---------------------------------------------------------------------------

IndexBufferGL::IndexBufferGL() : shadow(nullptr), bufferObject(0), glUsage(GL_DYNAMIC_DRAW) {}

// The shadow came from calloc, so it is released with free.
IndexBufferGL::~IndexBufferGL() {
    if (bufferObject && gGL.DeleteBuffers)
        gGL.DeleteBuffers(1, &bufferObject);
    free(shadow);
}

// Any previous shadow is freed. The dirty range starts empty, with start at the byte total and end
// at 0.
bool IndexBufferGL::Create(i32 n, i32 size, i32 use, u32) {
    Release();
    if (shadow) {
        Unlock();
        free(shadow);
        shadow = nullptr;
    }
    usage = use;
    count = n > 0 ? n : 0;
    indexSize = size;
    locked = false;
    lockedData = nullptr;
    glUsage = GLUsage(use);
    dirtyStart = count * indexSize;
    dirtyEnd = 0;
    // A negative index size counts as zero bytes, and zero bytes leave shadow null.
    GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * (indexSize > 0 ? indexSize : 0);
    gGL.GenBuffers(1, &bufferObject);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
    gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, glUsage);
    // calloc starts the shadow at zero, matching the zero-length upload that follows.
    if (bytes > 0)
        shadow = static_cast<u8*>(calloc(1, static_cast<size_t>(bytes)));
    return bufferObject != 0;
}

// Only the GL object goes; the shadow and count stay for Restore.
void IndexBufferGL::Release() {
    if (bufferObject) {
        gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gGL.DeleteBuffers(1, &bufferObject);
    }
    bufferObject = 0;
    locked = false;
    lockedData = nullptr;
}

// The whole shadow is uploaded into a fresh buffer object.
void IndexBufferGL::Restore() {
    Release();
    gGL.GenBuffers(1, &bufferObject);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
    gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * indexSize, shadow, glUsage);
}

void IndexBufferGL::Bind() {
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
}

// Hands out the shadow itself: writes stay in CPU memory until Flush, and the flags are ignored.
void* IndexBufferGL::Lock(u32) {
    if (locked)
        return nullptr;
    // A stream buffer whose storage is gone (a lost device) takes no indices until restored.
    void* p = usage != USAGE_STREAM || bufferObject ? shadow : nullptr;
    lockedData = p;
    locked = p != nullptr;
    return p;
}

void IndexBufferGL::Unlock() {
    locked = false;
    lockedData = nullptr;
}

// The dirty range is clamped to [0, total]: with total 32, a range of -4..40 becomes 0..32.
// Afterwards it is reset to empty whether or not anything was uploaded.
void IndexBufferGL::Flush() {
    i32 total = count * indexSize;
    if (shadow && dirtyStart < dirtyEnd && bufferObject) {
        i32 s = dirtyStart < 0 ? 0 : dirtyStart;
        i32 e = dirtyEnd > total ? total : dirtyEnd;
        if (usage == USAGE_STREAM && e > 0) {
            // A stream buffer is written afresh from its start at every lock: what was written goes
            // into new storage of just that size, so the draws of the last upload are not waited
            // for, and the driver never clears (or copies) the whole buffer.
            gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
            gGL.BufferData(GL_ELEMENT_ARRAY_BUFFER, e, shadow, glUsage);
        } else if (s < e) {
            gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, bufferObject);
            gGL.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, s, e - s, shadow + s);
        }
    }
    dirtyStart = total;
    dirtyEnd = 0;
}
