// GraphicsGL: the graphics device over OpenGL ES 1.1 fixed function. A preset
// is applied as a difference against the one in force; a texture already bound
// on its unit is not bound again; the depth mode changes only when it differs.
// Every GL call goes through the platform's entry-point table (gGL).
#pragma once

#include "Tessam/Array.h"
#include "Tessam/ArrayFixed.h"
#include "Tessam/Geometry.h"
#include "Tessam/Graphics/Graphics.h"

class TextureGL;
class VertexBufferGL;
class IndexBufferGL;

class GraphicsGL : public Graphics {
public:
    GraphicsGL();
    ~GraphicsGL() override;

    // Builds the presets; once, with a context current.
    void Initialize();
    void BuildStatePresets();
    void StoreStatePreset(i32 id, const FFSTATE& preset);

    void SetShader(i32 id) override;
    void SetTexture(i32 stage, ITexture* texture) override;
    void SetVertexBuffer(VertexBuffer* vb) override;
    void SetIndexBuffer(IndexBuffer* ib) override;
    void SetTransform(i32 kind, const Transform& matrix) override;
    void SetDepthTest(i32 mode) override;
    u32 SetRenderTarget(ITexture* texture) override;
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    void DrawPrimitive(i32 type, i32 vertexCount, i32 firstVertex) override;
    void DrawIndexedPrimitive(i32 type, i32 primitiveCount, i32 minVertex, i32 vertexCount, i32 startIndex,
                              i32 indexCount) override;
    VertexBuffer* CreateVertexBuffer(i32 vertexCount, const VertexFormat* format, i32 usage,
                                     u32 flags) override;
    IndexBuffer* CreateIndexBuffer(i32 indexCount, i32 indexSize, i32 usage, u32 flags) override;
    ITexture* CreateTexture(i32 width, i32 height) override;
    void DestroyVertexBuffer(VertexBuffer* vb) override;
    void DestroyIndexBuffer(IndexBuffer* ib) override;
    void UnbindTexture(ITexture* texture) override;
    void ReadPixels(i32 x, i32 y, i32 width, i32 height, u8* output) override;

    // A texture is being deleted: forget it wherever it is current, so that a new
    // texture at the same address is never taken for it. No GL call.
    void ForgetTexture(const TextureGL* texture);

    const FFSTATE* GetPreset(i32 id) const;
    const FFSTATE* GetCurrentShader() const { return pCurrShader; }
    ITexture* GetCurrentTexture(i32 unit) const;
    i32 GetDepthTest() const { return currDepthTest; }
    i32 GetVertexBufferCount() const { return vbList.GetCount(); }
    i32 GetIndexBufferCount() const { return ibList.GetCount(); }
    u32 GetTextureFrameBuffer() const { return textureFrameBuffer; }

    // The GL primitive of a primitive type (0 and unknown types: points).
    static u32 GLPrimitive(i32 type);

private:
    GraphicsGL(const GraphicsGL&) = delete;
    GraphicsGL& operator=(const GraphicsGL&) = delete;

    void ApplyRenderState(i32 index, u32 value, const FFSTATE& preset, bool& blendFunc);
    void ApplyStageState(i32 index, u32 value);
    void ActivateUnit(i32 unit);
    void LoadMatrices();
    void DeleteTextureFrameBuffer();
    // The active unit's texture matrix scales coordinates by (sx, sy): a texture padded in its
    // storage is drawn with the coordinates of its picture.
    void ScaleTextureCoordinates(i32 unit, f32 sx, f32 sy);
    void FitTextureCoordinates(i32 unit, const TextureGL* texture);

    Array<VertexBuffer*> vbList;
    Array<IndexBuffer*> ibList;
    ArrayFixed<FFSTATE> FFState;
    Transform transforms[3];
    FFSTATE* pCurrShader;
    VertexBufferGL* pCurrVB;
    IndexBufferGL* pCurrIB;
    TextureGL* currTextures[8];
    f32 texScale[8][2];  // each unit's texture matrix: a scale, (1, 1) for none
    i32 currDepthTest;
    u32 textureFrameBuffer;
    f32 mView[16];
    f32 mProj[16];
    i32 activeUnit;       // -1: not known
    bool matricesLoaded;  // GL holds exactly `transforms`
    bool targetAttached;  // a texture is attached to textureFrameBuffer
};
