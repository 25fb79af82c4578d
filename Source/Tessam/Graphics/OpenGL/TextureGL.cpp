// Texture creation through SOIL (Debian's libsoil) and our PVR reader.
// SOIL reaches the current context through glvnd's libGL. It sets GL_CLAMP,
// which ES does not know, so its GL errors are cleared after each call; its
// stb_image keeps global state, so every SOIL call runs under one lock.
#include "Tessam/Graphics/OpenGL/TextureGL.h"

#include "Platform/GL/GLTable.h"
#include "Tessam/Exception.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/PVRTexture.h"
#include "Tessam/Graphics/OpenGL/SoilLock.h"
#include "Tessam/Platform.h"
#include "Tessam/Graphics/Surface.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <SOIL/SOIL.h>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// Each ThrowFailure in this file names kFile with its method's own fixed number, so every failure
// of one method reports the same place.
const char* const kFile = "Tessam/Graphics/OpenGL/TextureGL";

// SOIL binds the new texture on the active unit; put the previous one back so
// the device's idea of what is bound stays true.
struct BindingKeeper {
    // Saves the active unit's 2D binding on construction and rebinds it on destruction, also while
    // an exception unwinds. It must be made before the call that binds the new texture and must
    // outlive that call.
    BindingKeeper() { gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous); }
    ~BindingKeeper() { gGL.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)); }
    GLint previous = 0;
};

// Runs SOIL under SoilLock with GL errors cleared on both sides. Errors from before would
// otherwise be blamed on SOIL, and SOIL's own GL_CLAMP error would reach the next caller's
// GetError. Returns SOIL's texture name, or 0 when it failed.
u32 SoilCreate(const u8* pixels, i32 w, i32 h, i32 channels, u32 flags) {
    ScopedLock guard(SoilLock());
    GLTable_ClearErrors();
    u32 name = SOIL_create_OGL_texture(pixels, w, h, channels, SOIL_CREATE_NEW_ID, flags);
    GLTable_ClearErrors();
    return name;
}

// The picture's pixel that padded column (row) i shows; see PadPicture.
u32 SourceIndex(u32 i, u32 size, u32 stored) {
    if (i < size)
        return i;
    const u32 band = stored - size, k = i - size;
    if (k < (band + 1) / 2)
        return k % size;
    return (size - (stored - i) % size) % size;
}

}  // namespace

i32 TextureSide(i32 v) {
    return TextureSide(v, TextureGL::TakesAnySize());
}

// Sides below 1 or above 2^30 come back unchanged, since the next power of two above 2^30 does not
// fit an i32. Otherwise 300 becomes 512, and 512 stays 512.
i32 TextureSide(i32 v, bool takesAnySize) {
    if (v < 1 || v > (1 << 30) || takesAnySize)
        return v;
    return static_cast<i32>(std::bit_ceil(static_cast<u32>(v)));
}

// The result is zero-filled and stays that way when a side is 0 or the stored size is smaller than
// the picture. Each picture row is copied first and its band is then filled from columns of the
// same row, which are already written. The rows below are then copied whole from finished picture
// rows, band included, so this order is needed.
std::vector<u8> PadPicture(const u8* pixels, u32 w, u32 h, u32 bytes, u32 storedW, u32 storedH) {
    std::vector<u8> out(static_cast<size_t>(storedW) * storedH * bytes);
    if (w < 1 || h < 1 || storedW < w || storedH < h)
        return out;
    const size_t rowIn = static_cast<size_t>(w) * bytes, rowOut = static_cast<size_t>(storedW) * bytes;
    for (u32 y = 0; y < h; ++y) {
        u8* row = out.data() + y * rowOut;
        memcpy(row, pixels + y * rowIn, rowIn);
        for (u32 x = w; x < storedW; ++x)
            memcpy(row + static_cast<size_t>(x) * bytes,
                   row + static_cast<size_t>(SourceIndex(x, w, storedW)) * bytes, bytes);
    }
    for (u32 y = h; y < storedH; ++y)
        memcpy(out.data() + y * rowOut, out.data() + SourceIndex(y, h, storedH) * rowOut, rowOut);
    return out;
}

// known is -1 until a context answers, then 0 or 1. GL_EXTENSIONS is read only when GetString is
// loaded and returns a list, so a call with no current context answers false and stores nothing.
bool TextureGL::TakesAnySize() {
    // Kept from the first context that answers (every context of the process has the same driver);
    // asked again while none has: without an answer a side is taken as a power of two only.
    static std::atomic<int> known{-1};
    int any = known.load(std::memory_order_acquire);
    if (any < 0 && gGL.GetString && gGL.GetString(GL_EXTENSIONS)) {
        any = GLTable_HasExtension("GL_OES_texture_npot") ||
              GLTable_HasExtension("GL_ARB_texture_non_power_of_two");
        known.store(any, std::memory_order_release);
    }
    return any == 1;
}

// A function-local static, built once on first use and thread-safely under C++11, whichever file's
// SOIL call comes first.
CriticalSection& SoilLock() {
    static CriticalSection lock;
    return lock;
}

// A glName of 0 marks that there is no texture; the destructor and UpdatePixels both test it.
TextureGL::TextureGL(const char* name)
    : ITexture(name),
      width(0),
      height(0),
      storedWidth(0),
      storedHeight(0),
      glName(0),
      boundByDevice(false),
      coverage(false) {}

// The masks put red in bits 16 to 23, green in 8 to 15, blue in 0 to 7 and alpha on top. Read as a
// little-endian word, that is bytes blue, green, red, alpha.
PIXELFORMAT TextureGL::GetFormat() const {
    return PIXELFORMAT(2, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
}

// Tells the device only when it bound this texture and the graphics instance is a GraphicsGL.
// DeleteTextures is called only when the table has that entry.
TextureGL::~TextureGL() {
    if (boundByDevice)
        if (GraphicsGL* g = dynamic_cast<GraphicsGL*>(Graphics::Instance()))
            g->ForgetTexture(this);
    // Deleting unbinds it from every unit of this context; no bind of 0 that
    // would knock out whatever else the active unit holds.
    if (glName && gGL.DeleteTextures)
        gGL.DeleteTextures(1, &glName);
    glName = 0;
}

// Returns 0 when GetIntegerv is not loaded, and CheckSize then refuses every size.
i32 TextureGL::GetMaxSize() {
    GLint size = 0;
    if (gGL.GetIntegerv)
        gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Compares the storage side, not the picture's. With a maximum of 4096 on a power-of-two device, a
// 3000-pixel side needs 4096 and passes, while 5000 needs 8192 and is refused.
void TextureGL::CheckSize(i32 w, i32 h, i32 line, const char* what) const {
    i32 max = GetMaxSize();
    if (w < 1 || h < 1)
        ThrowFailure(kFile, line, "%s - size %dx%d is not valid", what, w, h);
    if (TextureSide(w) > max || TextureSide(h) > max)
        ThrowFailure(kFile, line, "%s - %s textures of %dx%d pixels (it takes %d a side at most%s)", what,
                     ResourceLoader::kDriverLacks, w, h, max, TakesAnySize() ? "" : ", in powers of two");
}

// Both sizes are recorded before GenTextures. pixels must hold storedWidth x storedHeight texels,
// not w x h. Alignment is set to 1 because GL_ALPHA rows of odd width are not multiples of 4
// bytes. The new texture is left bound.
void TextureGL::MakeStorage(i32 w, i32 h, u32 format, i32 filter, const u8* pixels, i32 line,
                            const char* what) {
    CheckSize(w, h, line, what);
    width = w;
    height = h;
    storedWidth = TextureSide(w);
    storedHeight = TextureSide(h);
    gGL.GenTextures(1, &glName);
    if (!glName)
        ThrowFailure(kFile, line, "%s - failed", what);
    gGL.BindTexture(GL_TEXTURE_2D, glName);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), storedWidth, storedHeight, 0, format,
                   GL_UNSIGNED_BYTE, pixels);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
}

bool TextureGL::Create(i32 w, i32 h) {
    MakeStorage(w, h, GL_RGBA, GL_NEAREST, nullptr, 34, "TextureGL.Create");
    return true;
}

// The size is checked before the clear buffer is allocated, so a refused size allocates nothing;
// the buffer holds one zero byte per stored texel. A GL error after MakeStorage means the device
// refused GL_ALPHA storage. The name is then deleted and reset before the refusal, and
// BindingKeeper restores the old binding on the way out.
bool TextureGL::CreateCoverage(i32 w, i32 h) {
    CheckSize(w, h, 40, "TextureGL.CreateCoverage");
    std::vector<u8> clear(static_cast<size_t>(TextureSide(w)) * static_cast<size_t>(TextureSide(h)), 0);
    BindingKeeper keep;
    GLTable_ClearErrors();
    MakeStorage(w, h, GL_ALPHA, GL_LINEAR, clear.data(), 40, "TextureGL.CreateCoverage");
    if (gGL.GetError() != GL_NO_ERROR) {
        gGL.DeleteTextures(1, &glName);
        glName = 0;
        ThrowFailure(kFile, 40, "TextureGL.CreateCoverage - %s coverage textures of %dx%d pixels",
                     ResourceLoader::kDriverLacks, w, h);
    }
    coverage = true;
    return true;
}

bool TextureGL::CreateFromSurface(ISurface* surface) {
    if (!surface)
        ThrowFailure(kFile, 50, "TextureGL.CreateFromSurface - no surface");
    i32 w = static_cast<i32>(surface->GetWidth());
    i32 h = static_cast<i32>(surface->GetHeight());
    CheckSize(w, h, 50, "TextureGL.CreateFromSurface");
    const PIXELFORMAT& pf = surface->GetPixelFormat();
    u32 bpp = pf.m_bytesPerPixel;
    if (bpp < 1 || bpp > 4)
        ThrowFailure(kFile, 50, "TextureGL.CreateFromSurface - unsupported pixel format %u", pf.m_formatId);
    // Every exit after Lock calls Unlock first.
    const u8* rows = surface->Lock();
    if (!rows) {
        surface->Unlock();
        ThrowFailure(kFile, 50, "TextureGL.CreateFromSurface - surface has no pixels");
    }
    // Hand SOIL tightly packed bytes red, green, blue, alpha whatever the
    // surface's own layout and pitch, so a format-2 surface keeps its colours.
    u32 pitch = surface->GetPitch();
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    u8* rgba = static_cast<u8*>(malloc(count * 4));
    if (!rgba) {
        surface->Unlock();
        ThrowFailure(kFile, 50, "TextureGL.CreateFromSurface - out of memory");
    }
    // Each pixel is read as a little-endian word of bpp bytes, and each channel is the low byte
    // after its shift. A shift of 32 or more marks a missing channel, which is filled with 0, or
    // 255 for alpha. With shifts 16, 8, 0 and 24, bytes blue, green, red, alpha become red, green,
    // blue, alpha.
    const u32 shifts[4] = {pf.m_shift_r, pf.m_shift_g, pf.m_shift_b, pf.m_shift_a};
    u8* out = rgba;
    for (i32 y = 0; y < h; ++y) {
        const u8* src = rows + static_cast<size_t>(y) * pitch;
        for (i32 x = 0; x < w; ++x, src += bpp) {
            u32 pixel = 0;
            for (u32 b = 0; b < bpp; ++b)
                pixel |= u32(src[b]) << (8 * b);
            for (int c = 0; c < 4; ++c)
                *out++ = shifts[c] < 32 ? static_cast<u8>(pixel >> shifts[c]) : (c == 3 ? 255 : 0);
        }
    }
    surface->Unlock();
    // SOIL scales the picture up to power-of-two sides: the storage holds it at that scale.
    width = storedWidth = w;
    height = storedHeight = h;
    {
        BindingKeeper keep;
        glName = SoilCreate(rgba, w, h, 4, SOIL_FLAG_POWER_OF_TWO);
    }
    free(rgba);
    if (!glName)
        ThrowFailure(kFile, 50, "TextureGL.CreateFromSurface - SOIL_create_OGL_texture failed");
    return true;
}

bool TextureGL::CreateFromTexture(const u8* pixels, i32 w, i32 h, i32 channels) {
    if (!pixels || channels < 1 || channels > 4)
        ThrowFailure(kFile, 62, "TextureGL.CreateFromTexture - pixels or channels invalid");
    CheckSize(w, h, 62, "TextureGL.CreateFromTexture");
    width = storedWidth = w;
    height = storedHeight = h;
    {
        BindingKeeper keep;
        glName = SoilCreate(pixels, w, h, channels, SOIL_FLAG_POWER_OF_TWO);
    }
    if (!glName)
        ThrowFailure(kFile, 62, "TextureGL.CreateFromTexture - SOIL_create_OGL_texture failed");
    return true;
}

// The bounds test is written as x > width - w so that x + w cannot overflow. It bounds against the
// picture size, so writes never land in a padded band. Errors are cleared first so GetError
// reports only this upload.
bool TextureGL::UpdatePixels(i32 x, i32 y, i32 w, i32 h, const u8* pixels) {
    if (!glName || !pixels || w < 1 || h < 1 || x < 0 || y < 0 || x > width - w || y > height - h)
        return false;
    BindingKeeper keep;
    GLTable_ClearErrors();
    gGL.BindTexture(GL_TEXTURE_2D, glName);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = coverage ? GL_ALPHA : GL_RGBA;
    gGL.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, format, GL_UNSIGNED_BYTE, pixels);
    return gGL.GetError() == GL_NO_ERROR;
}

// PVR is tried first, and only PVR_NOT_PVR falls through to SOIL, so a refused PVR never reaches
// it.
bool TextureGL::CreateFromFileInMemory(const u8* data, i32 size) {
    if (!data || size < 1)
        ThrowFailure(kFile, 71, "TextureGL.CreateFromFileInMemory - data or size invalid");

    CString<char> error;
    u32 name = 0, w = 0, h = 0, sw = 0, sh = 0;
    PVRResult pvr = PVRTextureLoadFromPointer(data, size, &name, &w, &h, &error, &sw, &sh);
    if (pvr == PVR_LOADED) {
        glName = name;
        width = static_cast<i32>(w);
        height = static_cast<i32>(h);
        storedWidth = static_cast<i32>(sw);
        storedHeight = static_cast<i32>(sh);
        return true;
    }
    if (pvr == PVR_REFUSED)
        ThrowFailure(kFile, 75, "TextureGL.CreateFromFileInMemory - %s", error.GetBuffer());

    i32 iw = 0, ih = 0, channels = 0;
    u8* pixels = nullptr;
    {
        ScopedLock guard(SoilLock());
        // Always four channels: one byte order for every decoded image.
        pixels = SOIL_load_image_from_memory(data, size, &iw, &ih, &channels, SOIL_LOAD_RGBA);
    }
    if (!pixels)
        ThrowFailure(kFile, 82, "TextureGL.CreateFromFileInMemory - SOIL_load_image_from_memory failed");
    try {
        CheckSize(iw, ih, 84, "TextureGL.CreateFromFileInMemory");
    } catch (...) {
        SOIL_free_image_data(pixels);
        throw;
    }
    width = iw;
    height = ih;
    storedWidth = TextureSide(iw);
    storedHeight = TextureSide(ih);
    {
        BindingKeeper keep;
        // SOIL gets flag 0, so it neither scales nor pads. On a power-of-two device a 300 x 200
        // picture goes in padded to 512 x 256 with the picture top-left, and storedWidth and
        // storedHeight report that size.
        if (storedWidth == iw && storedHeight == ih) {
            glName = SoilCreate(pixels, iw, ih, 4, 0);
        } else {
            std::vector<u8> padded =
                PadPicture(pixels, u32(iw), u32(ih), 4, u32(storedWidth), u32(storedHeight));
            glName = SoilCreate(padded.data(), storedWidth, storedHeight, 4, 0);
        }
    }
    SOIL_free_image_data(pixels);
    if (!glName)
        ThrowFailure(kFile, 90, "TextureGL.CreateFromFileInMemory - SOIL_create_OGL_texture failed");
    return true;
}
