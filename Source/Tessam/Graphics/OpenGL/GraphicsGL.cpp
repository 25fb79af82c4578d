// The device's state handling, buffers, draws, render target and read-back.
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"

#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/OpenGL/GraphicsResourceHook.h"
#include "Tessam/Graphics/OpenGL/IndexBufferGL.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/OpenGL/VertexBufferGL.h"
#include "Tessam/Resources/ResourceLoader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Only exactly 1 enables; any other value, 2 included, disables.
void Switch(GLenum cap, u32 value) {
    if (value == 1)
        gGL.Enable(cap);
    else
        gGL.Disable(cap);
}

// Indexed by stage-state number, but only entries 9 to 18 are read. States 0 to 3 and 5 have their
// own cases in ApplyStageState, and 4, 6, 7 and 8 are ignored.
const GLenum kStageEnv[19] = {
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    GL_COMBINE_RGB,
    GL_SRC0_RGB,
    GL_SRC1_RGB,
    GL_COMBINE_ALPHA,
    GL_SRC0_ALPHA,
    GL_SRC1_ALPHA,
    GL_OPERAND0_RGB,
    GL_OPERAND1_RGB,
    GL_OPERAND0_ALPHA,
    GL_OPERAND1_ALPHA,
};

}  // namespace

// LoadMatrices and SetTransform copy and compare a Transform as exactly 16 floats.
static_assert(sizeof(Transform) == 16 * sizeof(f32), "Transform is handed to GL as 16 floats");

// matricesLoaded starts false, so the first SetTransform loads GL matrices even when given the
// identity already stored.
GraphicsGL::GraphicsGL()
    : pCurrShader(nullptr),
      pCurrVB(nullptr),
      pCurrIB(nullptr),
      currDepthTest(DEPTH_OFF),
      textureFrameBuffer(0),
      activeUnit(-1),
      matricesLoaded(false),
      targetAttached(false) {
    for (Transform& t : transforms)
        t = Transform::Identity();
    for (TextureGL*& t : currTextures)
        t = nullptr;
    for (f32* scale : texScale)
        scale[0] = scale[1] = 1.0f;
    memset(mView, 0, sizeof mView);
    memset(mProj, 0, sizeof mProj);
    Graphics::SetInstance(this);
}

GraphicsGL::~GraphicsGL() {
    // The hook is cleared only while it is still this module's hook, so a hook installed by
    // someone else is left in place. Every buffer still listed is deleted.
    if (ResourceLoader* loader = ResourceLoader::Peek())
        if (loader->GetGraphicsHook() == GraphicsResourceHook::Get())
            loader->SetGraphicsHook(nullptr);
    for (i32 i = 0; i < vbList.GetCount(); ++i)
        delete vbList[i];
    for (i32 i = 0; i < ibList.GetCount(); ++i)
        delete ibList[i];
    vbList.Clear();
    ibList.Clear();
    DeleteTextureFrameBuffer();
    FFState.Clear();
}

// Called after construction: it builds the presets that SetShader indexes and installs the
// resource hook.
void GraphicsGL::Initialize() {
    BuildStatePresets();
    ResourceLoader::Instance()->SetGraphicsHook(GraphicsResourceHook::Get());
}

// Ids may be sparse: storing id 5 into a two-entry list first appends empty presets at indices 2
// to 5, then overwrites 5 and stamps its id.
void GraphicsGL::StoreStatePreset(i32 id, const FFSTATE& preset) {
    if (id < 0)
        return;
    FFSTATE empty;
    while (FFState.GetCount() <= id)
        FFState.Add(empty);
    FFState[id] = preset;
    FFState[id].id = static_cast<u32>(id);
}

const FFSTATE* GraphicsGL::GetPreset(i32 id) const {
    if (id < 0 || id >= FFState.GetCount())
        return nullptr;
    return &FFState[id];
}

ITexture* GraphicsGL::GetCurrentTexture(i32 unit) const {
    return (unit >= 0 && unit < 8) ? currTextures[unit] : nullptr;
}

// Any unknown primitive type draws as points.
u32 GraphicsGL::GLPrimitive(i32 type) {
    switch (type) {
        case PRIM_LINES:
            return GL_LINES;
        case PRIM_LINE_STRIP:
            return GL_LINE_STRIP;
        case PRIM_TRIANGLES:
            return GL_TRIANGLES;
        case PRIM_TRIANGLE_STRIP:
            return GL_TRIANGLE_STRIP;
        case PRIM_TRIANGLE_FAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_POINTS;
    }
}

// Caches the active unit to skip redundant calls. The starting -1 forces the first call through,
// and OnDeviceReset sets the cache to match GL again.
void GraphicsGL::ActivateUnit(i32 unit) {
    if (unit == activeUnit)
        return;
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
    activeUnit = unit;
}

// Indices are the preset's render-state slots. Slot 15 (cull face) is read only when slot 14 turns
// culling on, and slots 18 to 25 (the eight lights) only when slot 26 turns lighting on. blendFunc
// asks SetShader to issue glBlendFunc.
void GraphicsGL::ApplyRenderState(i32 index, u32 value, const FFSTATE& preset, bool& blendFunc) {
    const u32* r = preset.renderState;
    switch (index) {
        case 0:
            Switch(GL_ALPHA_TEST, value);
            break;
        case 1:
            Switch(GL_BLEND, value);
            if (value == 1)
                blendFunc = true;
            break;
        case 3:
        case 4:
            blendFunc = true;
            break;
        case 7:
            Switch(GL_CLIP_PLANE0, value);
            break;
        case 9:
            Switch(GL_COLOR_MATERIAL, value);
            break;
        case 14:
            Switch(GL_CULL_FACE, value);
            if (value == 1 && r[15] != FFSTATE::Unset)
                gGL.CullFace(r[15]);
            break;
        case 16:
            Switch(GL_DITHER, value);
            break;
        case 17:
            Switch(GL_FOG, value);
            break;
        case 26:
            Switch(GL_LIGHTING, value);
            if (value == 1)
                for (int light = 0; light < 8; ++light)
                    if (r[18 + light] != FFSTATE::Unset)
                        Switch(GL_LIGHT0 + light, r[18 + light]);
            break;
        case 27:
            Switch(GL_LINE_SMOOTH, value);
            break;
        case 29:
            Switch(GL_NORMALIZE, value);
            break;
        case 30:
            Switch(GL_POINT_SMOOTH, value);
            break;
        case 31:
            Switch(GL_SCISSOR_TEST, value);
            break;
        case 32:
            Switch(GL_STENCIL_TEST, value);
            break;
        case 33:
            // The value goes straight to glShadeModel as its enum.
            gGL.ShadeModel(value);
            break;
        default:
            break;
    }
}

// States 0 to 3 change the texture bound on the active unit, since filters and wraps belong to
// texture objects. State 5 switches texturing and sets the combine mode, and 9 to 18 are passed
// through kStageEnv.
void GraphicsGL::ApplyStageState(i32 index, u32 value) {
    switch (index) {
        case 0:
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(value));
            break;
        case 1:
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(value));
            break;
        case 2:
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(value));
            break;
        case 3:
            gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(value));
            break;
        case 5:
            if (value == 1) {
                gGL.Enable(GL_TEXTURE_2D);
                gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            } else {
                gGL.Disable(GL_TEXTURE_2D);
            }
            break;
        default:
            if (index >= 9 && index <= 18)
                gGL.TexEnvi(GL_TEXTURE_ENV, kStageEnv[index], static_cast<GLint>(value));
            break;
    }
}

// Applies only the difference from the current preset: Unset values and values equal to the
// previous preset's are skipped. With no current preset (at start, or after OnDeviceReset), every
// set value is applied.
void GraphicsGL::SetShader(i32 id) {
    if (id < 0 || id >= FFState.GetCount())
        return;
    FFSTATE* next = &FFState[id];
    if (next == pCurrShader)
        return;
    const FFSTATE* prev = pCurrShader;
    bool blendFunc = false;
    for (i32 i = 0; i < FFSTATE::RenderStates; ++i) {
        u32 v = next->renderState[i];
        if (v == FFSTATE::Unset || (prev && prev->renderState[i] == v))
            continue;
        ApplyRenderState(i, v, *next, blendFunc);
    }
    // States 3 and 4 and a blend switched on all end in one glBlendFunc.
    if (blendFunc && next->renderState[3] != FFSTATE::Unset && next->renderState[4] != FFSTATE::Unset)
        gGL.BlendFunc(next->renderState[3], next->renderState[4]);

    i32 restore = activeUnit;
    // The stage count is clamped to 0..8, the number of units tracked.
    i32 stages = next->stageCount < 0 ? 0 : (next->stageCount > 8 ? 8 : next->stageCount);
    for (i32 unit = 0; unit < stages; ++unit) {
        for (i32 i = 0; i < FFSTATE::StageStates; ++i) {
            u32 v = next->stageState[unit][i];
            if (v == FFSTATE::Unset || (prev && prev->stageState[unit][i] == v))
                continue;
            ActivateUnit(unit);
            ApplyStageState(i, v);
        }
    }
    // Units beyond the preset's stages are reset to replace combining on every switch, even when
    // nothing changed.
    for (i32 unit = stages; unit < 8; ++unit) {
        ActivateUnit(unit);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    }
    // Restores the unit that was active, so callers find the same unit active afterwards.
    if (restore >= 0)
        ActivateUnit(restore);
    pCurrShader = next;
}

void GraphicsGL::SetTexture(i32 stage, ITexture* texture) {
    if (stage < 0 || stage > 7)
        return;
    if (!texture) {
        // Null unbinds: the unit must not keep drawing with a stale texture.
        if (currTextures[stage]) {
            ActivateUnit(stage);
            gGL.BindTexture(GL_TEXTURE_2D, 0);
            currTextures[stage] = nullptr;
        }
        return;
    }
    // Textures that are not TextureGL are ignored, and rebinding the texture already cached for
    // this stage does nothing.
    TextureGL* tex = dynamic_cast<TextureGL*>(texture);
    if (!tex || tex == currTextures[stage])
        return;
    ActivateUnit(stage);
    gGL.BindTexture(GL_TEXTURE_2D, tex->GetGLName());
    // The texture matrix scales the 0..1 range over the logical size to the part of the stored
    // size that holds the image.
    FitTextureCoordinates(stage, tex);
    tex->MarkBoundByDevice();
    if (pCurrShader) {
        // Filters and wraps belong to the texture object: apply them to each new one.
        const u32* s = pCurrShader->stageState[stage];
        // Only states 0 to 3 (min and mag filter, wrap S and wrap T) are per texture object.
        for (i32 i = 0; i < 4; ++i)
            if (s[i] != FFSTATE::Unset)
                ApplyStageState(i, s[i]);
    }
    currTextures[stage] = tex;
}

// Loads the texture matrix of whichever unit is active, so callers activate the unit first;
// GL_MODELVIEW is left current. The cache skips a reload when the scale is unchanged.
void GraphicsGL::ScaleTextureCoordinates(i32 unit, f32 sx, f32 sy) {
    if (texScale[unit][0] == sx && texScale[unit][1] == sy)
        return;
    const f32 m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    gGL.MatrixMode(GL_TEXTURE);
    gGL.LoadMatrixf(m);
    gGL.MatrixMode(GL_MODELVIEW);
    texScale[unit][0] = sx;
    texScale[unit][1] = sy;
}

// For a texture 100 wide stored 128 wide, the s scale is 100 / 128 = 0.78125.
void GraphicsGL::FitTextureCoordinates(i32 unit, const TextureGL* texture) {
    const i32 sw = texture->GetStoredWidth(), sh = texture->GetStoredHeight();
    ScaleTextureCoordinates(unit,
                            sw > 0 ? static_cast<f32>(texture->GetWidth()) / static_cast<f32>(sw) : 1.0f,
                            sh > 0 ? static_cast<f32>(texture->GetHeight()) / static_cast<f32>(sh) : 1.0f);
}

void GraphicsGL::SetVertexBuffer(VertexBuffer* vb) {
    VertexBufferGL* v = dynamic_cast<VertexBufferGL*>(vb);
    if (!v)
        return;
    // Binds on every call, even for the current buffer; a buffer that is not a VertexBufferGL is
    // ignored.
    v->Bind();
    pCurrVB = v;
}

void GraphicsGL::SetIndexBuffer(IndexBuffer* ib) {
    IndexBufferGL* b = dynamic_cast<IndexBufferGL*>(ib);
    if (!b)
        return;
    b->Bind();
    pCurrIB = b;
}

// The modelview matrix is view times world, and projection is loaded alone. GL_PROJECTION is left
// as the current matrix mode.
void GraphicsGL::LoadMatrices() {
    memcpy(mView, &transforms[TRANSFORM_VIEW], sizeof mView);
    memcpy(mProj, &transforms[TRANSFORM_PROJECTION], sizeof mProj);
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(mView);
    gGL.MultMatrixf(transforms[TRANSFORM_WORLD].Data());
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadMatrixf(mProj);
    matricesLoaded = true;
}

// kind 0 to 2 indexes transforms. Once matrices are loaded an identical matrix is skipped; any
// change reloads all of them.
void GraphicsGL::SetTransform(i32 kind, const Transform& matrix) {
    if (kind < 0 || kind > 2)
        return;
    if (matricesLoaded && memcmp(&transforms[kind], &matrix, sizeof(Transform)) == 0)
        return;
    transforms[kind] = matrix;
    LoadMatrices();
}

void GraphicsGL::SetDepthTest(i32 mode) {
    if (mode == currDepthTest)
        return;
    // Turning the test off also turns depth writes back on. DEPTH_TEST_ONLY tests without writing,
    // and every other mode tests and writes with LEQUAL.
    if (mode == DEPTH_OFF) {
        gGL.DepthMask(GL_TRUE);
        gGL.Disable(GL_DEPTH_TEST);
    } else {
        gGL.Enable(GL_DEPTH_TEST);
        gGL.DepthMask(mode == DEPTH_TEST_ONLY ? GL_FALSE : GL_TRUE);
        gGL.DepthFunc(GL_LEQUAL);
    }
    currDepthTest = mode;
}

// One framebuffer, created on first use, is reused for every texture target. Null detaches the
// texture and returns to the default framebuffer. The result is the framebuffer status, or 0 for a
// texture with no GL name.
u32 GraphicsGL::SetRenderTarget(ITexture* texture) {
    if (!texture) {
        if (targetAttached && textureFrameBuffer) {
            gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, textureFrameBuffer);
            gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, 0, 0);
            targetAttached = false;
        }
        // Back to the screen, whatever was bound before.
        GLContext_BindDefaultFramebuffer();
        return gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    }
    TextureGL* tex = dynamic_cast<TextureGL*>(texture);
    if (!tex || !tex->GetGLName())
        return 0;
    if (!textureFrameBuffer)
        gGL.GenFramebuffersOES(1, &textureFrameBuffer);
    gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, textureFrameBuffer);
    gGL.FramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, tex->GetGLName(),
                                0);
    targetAttached = true;
    return gGL.CheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
}

void GraphicsGL::DeleteTextureFrameBuffer() {
    if (textureFrameBuffer && gGL.DeleteFramebuffersOES)
        gGL.DeleteFramebuffersOES(1, &textureFrameBuffer);
    textureFrameBuffer = 0;
    targetAttached = false;
}

// Buffers keep their shadows through Release, so OnDeviceReset can refill them.
void GraphicsGL::OnDeviceLost() {
    for (i32 i = 0; i < vbList.GetCount(); ++i)
        vbList[i]->Release();
    for (i32 i = 0; i < ibList.GetCount(); ++i)
        ibList[i]->Release();
    DeleteTextureFrameBuffer();
}

// Every cache is cleared after restoring, so the next shader, buffer, texture and transform calls
// reach GL in full.
void GraphicsGL::OnDeviceReset() {
    for (i32 i = 0; i < vbList.GetCount(); ++i)
        vbList[i]->Restore();
    for (i32 i = 0; i < ibList.GetCount(); ++i)
        ibList[i]->Restore();
    pCurrShader = nullptr;
    pCurrVB = nullptr;
    pCurrIB = nullptr;
    currDepthTest = DEPTH_OFF;
    DeleteTextureFrameBuffer();
    gGL.Disable(GL_DEPTH_TEST);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (i32 unit = 0; unit < 8; ++unit) {
        gGL.ActiveTexture(GL_TEXTURE0 + unit);
        gGL.BindTexture(GL_TEXTURE_2D, 0);
        currTextures[unit] = nullptr;
        ScaleTextureCoordinates(unit, 1.0f, 1.0f);
    }
    gGL.ActiveTexture(GL_TEXTURE0);
    // Matches the glActiveTexture(GL_TEXTURE0) just above.
    activeUnit = 0;
    matricesLoaded = false;
}

// Draws from whatever arrays are bound; no vertex buffer is checked.
void GraphicsGL::DrawPrimitive(i32 type, i32 vertexCount, i32 firstVertex) {
    if (vertexCount < 1 || firstVertex < 0)
        return;
    gGL.DrawArrays(GLPrimitive(type), firstVertex, vertexCount);
}

// The base vertex, minimum index and vertex count are ignored. Comparing with count - indexCount
// avoids overflow: with 300 indices, start 290 and count 20 fail because 290 > 280.
void GraphicsGL::DrawIndexedPrimitive(i32 type, i32, i32, i32, i32 startIndex, i32 indexCount) {
    if (!pCurrIB || indexCount < 1 || startIndex < 0)
        return;
    if (startIndex > pCurrIB->GetCount() - indexCount)
        return;  // would read past the index buffer
    GLenum kind = 0;
    switch (pCurrIB->GetIndexSize()) {
        case 1:
            kind = GL_UNSIGNED_BYTE;
            break;
        case 2:
            kind = GL_UNSIGNED_SHORT;
            break;
        case 4:
            kind = GL_UNSIGNED_INT;
            break;
        default:
            break;
    }
    // Byte offset into the bound element buffer: start 10 with 2-byte indices gives 20.
    size_t offset = static_cast<size_t>(startIndex) * static_cast<size_t>(pCurrIB->GetIndexSize());
    gGL.DrawElements(GLPrimitive(type), indexCount, kind, reinterpret_cast<const void*>(offset));
}

VertexBuffer* GraphicsGL::CreateVertexBuffer(i32 vertexCount, const VertexFormat* format, i32 usage,
                                             u32 flags) {
    VertexBufferGL* vb = new VertexBufferGL();
    vb->Create(vertexCount, format, usage, flags);
    // Listed so device loss and reset reach the buffer and the destructor deletes it.
    vbList.Add(vb);
    // Creation binds its buffer objects behind the device's back.
    pCurrVB = nullptr;
    return vb;
}

IndexBuffer* GraphicsGL::CreateIndexBuffer(i32 indexCount, i32 indexSize, i32 usage, u32 flags) {
    IndexBufferGL* ib = new IndexBufferGL();
    ib->Create(indexCount, indexSize, usage, flags);
    ibList.Add(ib);
    pCurrIB = nullptr;
    return ib;
}

ITexture* GraphicsGL::CreateTexture(i32 width, i32 height) {
    TextureGL* tex = new TextureGL("");
    try {
        // If Create throws, the texture is deleted before the exception goes on.
        tex->Create(width, height);
    } catch (...) {
        delete tex;
        throw;
    }
    // Create bound it on the active unit, behind the cache's back.
    if (activeUnit >= 0) {
        currTextures[activeUnit] = tex;
        FitTextureCoordinates(activeUnit, tex);
        tex->MarkBoundByDevice();
    } else {
        for (TextureGL*& t : currTextures)
            t = nullptr;
    }
    return tex;
}

void GraphicsGL::DestroyVertexBuffer(VertexBuffer* vb) {
    if (!vb)
        return;
    // A buffer not in the list is still deleted.
    i32 i = vbList.Find(vb);
    if (i >= 0)
        vbList.RemoveAt(i);
    if (pCurrVB == vb)
        pCurrVB = nullptr;
    delete vb;
}

void GraphicsGL::DestroyIndexBuffer(IndexBuffer* ib) {
    if (!ib)
        return;
    i32 i = ibList.Find(ib);
    if (i >= 0)
        ibList.RemoveAt(i);
    if (pCurrIB == ib)
        pCurrIB = nullptr;
    delete ib;
}

// Unbinds the texture from every unit that holds it, then makes the earlier unit active again.
void GraphicsGL::UnbindTexture(ITexture* texture) {
    TextureGL* tex = dynamic_cast<TextureGL*>(texture);
    if (!tex)
        return;
    i32 restore = activeUnit;
    for (i32 unit = 0; unit < 8; ++unit) {
        if (currTextures[unit] != tex)
            continue;
        ActivateUnit(unit);
        gGL.BindTexture(GL_TEXTURE_2D, 0);
        currTextures[unit] = nullptr;
    }
    if (restore >= 0)
        ActivateUnit(restore);
}

// Clears cache entries only, with no GL calls.
void GraphicsGL::ForgetTexture(const TextureGL* texture) {
    for (TextureGL*& t : currTextures)
        if (t == texture)
            t = nullptr;
}

// output receives width * height * 3 bytes of RGB with the top row first. For height 40, bands
// start at rows 0, 16 and 32 from the bottom (16, 16 and 8 rows), and band row r at bottom b goes
// to output row height - 1 - b - r, so bottom 0, r 0 lands in row 39.
void GraphicsGL::ReadPixels(i32 x, i32 y, i32 width, i32 height, u8* output) {
    if (width < 1 || height < 1 || !output)
        return;
    // Read in bands of a few rows: a small buffer, not a whole region's (a share reads sixty).
    constexpr i32 kBandRows = 16;
    const size_t row = static_cast<size_t>(width) * 4;
    const i32 bandRows = std::min(height, kBandRows);
    u8* rgba = static_cast<u8*>(malloc(row * static_cast<size_t>(bandRows)));
    if (!rgba)
        return;
    // An alignment of 1 packs the rows back to back, matching the row stride used to step through
    // rgba.
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL gives the bottom row first; the caller gets the top row first: the bands are read from
    // the bottom up, each into the caller's rows from the end.
    for (i32 bottom = 0; bottom < height; bottom += bandRows) {
        const i32 rows = std::min(bandRows, height - bottom);
        gGL.ReadPixels(x, y + bottom, width, rows, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        for (i32 r = 0; r < rows; ++r) {
            const u8* src = rgba + row * static_cast<size_t>(r);
            u8* out = output + static_cast<size_t>(height - 1 - bottom - r) * static_cast<size_t>(width) * 3;
            for (i32 c = 0; c < width; ++c, src += 4) {
                *out++ = src[0];
                *out++ = src[1];
                *out++ = src[2];
            }
        }
    }
    free(rgba);
}
