// --stats figures: frame rate, peak memory, launch to menu, and the quad floor.
#include "Shell/ShellStats.h"

#include "Game/Scenes/MenuScene.h"
#include "Game/Scenes/SceneDirector.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/Transform.h"

#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr i32 kFloorQuads = 2000;
constexpr i32 kFloorAtlas = 256;
constexpr i32 kFloorCell = 64;
constexpr i32 kFloorRounds = 4;
constexpr i32 kFloorFramesPerRound = 20;

struct FloorVertex {
    f32 x, y, z;
    u32 color;
    f32 u, v;
};

struct FloorQuad {
    f32 x, y, size, u, v;
};

// 16 cells of 64 x 64, each its own colour with a soft round alpha.
std::vector<u8> FloorAtlas() {
    std::vector<u8> px(static_cast<size_t>(kFloorAtlas) * kFloorAtlas * 4);
    for (i32 y = 0; y < kFloorAtlas; ++y)
        for (i32 x = 0; x < kFloorAtlas; ++x) {
            i32 cell = (y / kFloorCell) * 4 + x / kFloorCell;
            f32 dx = static_cast<f32>(x % kFloorCell) - 31.5f, dy = static_cast<f32>(y % kFloorCell) - 31.5f;
            f32 d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            u8* p = &px[(static_cast<size_t>(y) * kFloorAtlas + x) * 4];
            p[0] = static_cast<u8>(60 + cell * 12);
            p[1] = static_cast<u8>(250 - cell * 10);
            p[2] = static_cast<u8>(cell * 16);
            p[3] = static_cast<u8>(d >= 1.0f ? 0 : 255 * (1.0f - d * d));
        }
    return px;
}

std::vector<FloorQuad> FloorQuads(i32 width, i32 height) {
    std::vector<FloorQuad> quads(kFloorQuads);
    u32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (FloorQuad& q : quads) {
        i32 size = 32 + static_cast<i32>(next() % 33);
        q.size = static_cast<f32>(size);
        q.x = static_cast<f32>(next() % static_cast<u32>(width > size ? width - size : 1));
        q.y = static_cast<f32>(next() % static_cast<u32>(height > size ? height - size : 1));
        i32 cell = static_cast<i32>(next() % 16);
        q.u = static_cast<f32>((cell % 4) * kFloorCell) / kFloorAtlas;
        q.v = static_cast<f32>((cell / 4) * kFloorCell) / kFloorAtlas;
    }
    return quads;
}

void DrawFloorFrame(Renderer& renderer, VertexBuffer* stream, TextureGL* atlas,
                    const std::vector<FloorQuad>& quads, i32 frame) {
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stream->ResetStream();
    renderer.SetVertexBuffer(stream);
    renderer.SetTexture(0, atlas);
    renderer.SetShader(1);
    renderer.SetDepthTest(DEPTH_OFF);
    const f32 shift = static_cast<f32>(frame % 8);
    const f32 cellUV = static_cast<f32>(kFloorCell) / kFloorAtlas;
    for (const FloorQuad& q : quads) {
        VertexBufferMap map = stream->Allocate(4);
        VertexLock lock = map.Lock(0);
        if (!lock.data)
            continue;
        auto* v = reinterpret_cast<FloorVertex*>(lock.data);
        for (i32 i = 0; i < 4; ++i) {
            const f32 a = static_cast<f32>(i & 1), b = static_cast<f32>(i >> 1);
            v[i] = FloorVertex{q.x + shift + a * q.size, q.y + b * q.size, 0, 0xFFFFFFFFu,
                               q.u + a * cellUV,         q.v + b * cellUV};
        }
        renderer.DrawStrip(map.start, 2);
    }
    renderer.Flush();
    gGL.Finish();
}

}  // namespace

ShellStats::ShellStats() : m_launch(std::chrono::steady_clock::now()) {}

f64 ShellStats::Seconds() const {
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - m_launch).count();
}

void ShellStats::FrameDrawn(f64 workSeconds) {
    m_workSeconds += workSeconds;
    f64 now = Seconds();
    if (m_firstFrameSeconds < 0)
        m_firstFrameSeconds = now;
    m_lastFrameSeconds = now;
    m_frames++;
}

void ShellStats::CheckMenu(GameLayer* game, u32 frame) {
    if (m_menuSeconds < 0 && ShellStats_IsMenuShowing(game)) {
        m_menuSeconds = Seconds();
        m_menuFrame = frame;
    }
}

bool ShellStats_IsMenuShowing(GameLayer* game) {
    auto* director = dynamic_cast<SceneDirector*>(game);
    auto* menu = director ? dynamic_cast<MenuScene*>(director->GetCurrentScene()) : nullptr;
    return menu && menu->GetState() == MenuScene::kStateMenu;
}

u64 ShellStats::PeakRss() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<u64>(usage.ru_maxrss) * 1024u;  // kilobytes on Linux
}

f64 ShellStats::QuadFloorMs(i32 width, i32 height) {
    Graphics* graphics = Graphics::Instance();
    if (!graphics || width < 1 || height < 1)
        return -1;
    graphics->OnDeviceReset();
    VertexFormat format;
    VertexBuffer* stream = graphics->CreateVertexBuffer(kFloorQuads * 4 + 4, &format, USAGE_STREAM, 0);
    auto* renderer = new Renderer(131072);
    auto* atlas = new TextureGL("stats-floor-atlas");
    std::vector<u8> pixels = FloorAtlas();
    atlas->CreateFromTexture(pixels.data(), kFloorAtlas, kFloorAtlas, 4);
    Transform projection = Transform::Identity();
    projection.e11 = 2.0f / static_cast<f32>(width);
    projection.e22 = -2.0f / static_cast<f32>(height);
    projection.e41 = -1.0f;
    projection.e42 = 1.0f;
    Transform identity = Transform::Identity();
    renderer->SetTransform(TRANSFORM_WORLD, identity);
    renderer->SetTransform(TRANSFORM_VIEW, identity);
    renderer->SetTransform(TRANSFORM_PROJECTION, projection);
    std::vector<FloorQuad> quads = FloorQuads(width, height);
    DrawFloorFrame(*renderer, stream, atlas, quads, 0);
    f64 best = -1;
    for (i32 round = 0; round < kFloorRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (i32 f = 0; f < kFloorFramesPerRound; ++f)
            DrawFloorFrame(*renderer, stream, atlas, quads, f);
        f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 kFloorFramesPerRound;
        best = (best < 0 || ms < best) ? ms : best;
    }
    graphics->UnbindTexture(atlas);
    delete atlas;
    delete renderer;
    graphics->DestroyVertexBuffer(stream);
    graphics->OnDeviceReset();
    return best;
}

void ShellStats::Report(i32 width, i32 height, bool fixedStep) {
    f64 span = m_lastFrameSeconds - m_firstFrameSeconds;
    f64 pacedMs = m_frames > 1 ? 1000.0 * span / static_cast<f64>(m_frames - 1) : 0;
    f64 workMs = m_frames > 0 ? 1000.0 * m_workSeconds / static_cast<f64>(m_frames) : 0;
    f64 floorMs = QuadFloorMs(width, height);
    printf("stats: %llu frames drawn at %dx%d, %s\n", static_cast<unsigned long long>(m_frames), width,
           height, fixedStep ? "fixed step (as fast as they come)" : "paced to the display");
    if (pacedMs > 0)
        printf("stats: run        %8.1f fps  %7.3f ms/frame  (frame to frame)\n", 1000.0 / pacedMs, pacedMs);
    if (workMs > 0)
        printf("stats: game frame %8.1f fps  %7.3f ms/frame  (update, drawing and present only)\n",
               1000.0 / workMs, workMs);
    if (floorMs > 0)
        printf("stats: floor      %8.1f fps  %7.3f ms/frame  (engine: %d textured quads, same run)\n",
               1000.0 / floorMs, floorMs, kFloorQuads);
    if (workMs > 0 && floorMs > 0)
        printf("stats: game frame / floor frame: %.2f\n", workMs / floorMs);
    printf("stats: peak RSS   %8.1f MB  (goal: under 120 MB)\n",
           static_cast<f64>(PeakRss()) / (1024.0 * 1024.0));
    if (m_menuSeconds >= 0)
        printf("stats: launch to first menu frame %.3f s  (goal: under 0.3 s; frame %u)\n", m_menuSeconds,
               m_menuFrame);
    else
        printf("stats: launch to first menu frame: the menu was not reached\n");
    if (m_firstFrameSeconds >= 0)
        printf("stats: launch to first frame %.3f s\n", m_firstFrameSeconds);
    fflush(stdout);
}
