// Graphics: the engine's fixed-function drawing device. Numbered state presets
// ("shaders"), eight texture stages, world/view/projection transforms, depth
// modes, vertex and index buffers it owns, draws, a texture render target and
// pixel read-back. GraphicsGL (OpenGL/) implements it over OpenGL ES 1.1.
// Drawables reach it through the Renderer, which replays its batches here.
// Presets 30 and 31 draw a coverage texture (one byte a pixel, TextureMaker's
// CreateCoverageTexture): the vertex colour over the texture's coverage, alpha
// blended (30) or added (31).
#pragma once

#include "Tessam/Types.h"

struct Transform;
class ITexture;
class VertexBuffer;
class IndexBuffer;
struct VertexFormat;

// Primitive types of the draw calls.
enum {
    PRIM_POINTS = 1,
    PRIM_LINES = 2,
    PRIM_LINE_STRIP = 3,
    PRIM_TRIANGLES = 4,
    PRIM_TRIANGLE_STRIP = 5,
    PRIM_TRIANGLE_FAN = 6,
};

// Depth modes.
enum {
    DEPTH_OFF = 0,
    DEPTH_TEST_WRITE = 1,
    DEPTH_TEST_ONLY = 2,
};

// Transform kinds.
enum {
    TRANSFORM_WORLD = 0,
    TRANSFORM_VIEW = 1,
    TRANSFORM_PROJECTION = 2,
};

// Buffer usage.
enum {
    USAGE_STATIC = 0,
    USAGE_DYNAMIC = 1,
    USAGE_STREAM = 2,
};

// A state preset. 0x7fffffff leaves a state as it is.
struct FFSTATE {
    static constexpr u32 Unset = 0x7fffffff;
    enum { RenderStates = 256, StageStates = 256, Stages = 8 };

    FFSTATE();

    u32 id;
    i32 stageCount;
    u32 renderState[RenderStates];
    u32 stageState[Stages][StageStates];
};

class Graphics {
public:
    virtual ~Graphics();

    virtual void SetShader(i32 id) = 0;
    virtual void SetTexture(i32 stage, ITexture* texture) = 0;
    virtual void SetVertexBuffer(VertexBuffer* vb) = 0;
    virtual void SetIndexBuffer(IndexBuffer* ib) = 0;
    virtual void SetTransform(i32 kind, const Transform& matrix) = 0;
    virtual void SetDepthTest(i32 mode) = 0;
    virtual u32 SetRenderTarget(ITexture* texture) = 0;
    virtual void OnDeviceLost() = 0;
    virtual void OnDeviceReset() = 0;
    virtual void DrawPrimitive(i32 type, i32 vertexCount, i32 firstVertex) = 0;
    virtual void DrawIndexedPrimitive(i32 type, i32 primitiveCount, i32 minVertex, i32 vertexCount,
                                      i32 startIndex, i32 indexCount) = 0;
    virtual VertexBuffer* CreateVertexBuffer(i32 vertexCount, const VertexFormat* format, i32 usage,
                                             u32 flags) = 0;
    virtual IndexBuffer* CreateIndexBuffer(i32 indexCount, i32 indexSize, i32 usage, u32 flags) = 0;
    virtual ITexture* CreateTexture(i32 width, i32 height) = 0;
    virtual void DestroyVertexBuffer(VertexBuffer* vb) = 0;
    virtual void DestroyIndexBuffer(IndexBuffer* ib) = 0;
    virtual void UnbindTexture(ITexture* texture) = 0;
    virtual void ReadPixels(i32 x, i32 y, i32 width, i32 height, u8* output) = 0;

    static Graphics* Instance();
    static void SetInstance(Graphics* graphics);
    static void SetScreenSize(i32 width, i32 height);
    static i32 GetScreenWidth();
    static i32 GetScreenHeight();

private:
    static Graphics* s_instance;
    static i32 s_screenWidth;
    static i32 s_screenHeight;
};
