// Headless figures of the stadium menu backdrop, the heaviest backdrop of the game, in one
// process on the real pack at 640 x 1136:
//   stadium - MenuBackground::Back with the stadium skin selected, frame by frame at 60 per
//             second: its update (crowd, stars, flashes, beams), its draw through the game's
//             Renderer and GraphicsGL (backdrop, 160 spectators, stars, four beams, the ramp's
//             front), the flush and glFinish, then its post-update;
//   floor   - the very triangles of one stadium frame (read from the renderer's batches before
//             they are drawn, so the same pixels are covered: the full-screen backdrop, the
//             ramp's front, the beams, every spectator and star), alpha-blended, textured from
//             one atlas in one batch through the same renderer, new vertices every frame, also
//             ending with glFinish. What is left between the two is the stadium's own work: its
//             update, its state changes and batches, its several pictures.
// The two alternate in rounds and each one's best round counts. Prints ms per frame, batches
// and quads per frame, and the ratio (goal: at most 1.5).
// Run: SDL_VIDEODRIVER=offscreen ./bench_game_stadium [rounds] [frames per round]
#include "BenchGoal.h"
#include "PackLoad.h"
#include "UITestSupport.h"

#include "Game/Effects/SkinTextures.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Game/UI/MenuBackground.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 1136;
constexpr int kMostQuads = 2000;  // the floor's vertex buffer
constexpr double kGoalRatio = 1.5;
constexpr f32 kFrameSeconds = 1.0f / 60.0f;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Gpu {
    GraphicsGL* graphics = nullptr;
    Renderer* renderer = nullptr;
    VertexBuffer* vb = nullptr;  // the floor's stream buffer
};

void BeginFrame(Gpu& g) {
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.renderer->SetTransform(TRANSFORM_WORLD, Transform::Identity());
    g.renderer->SetTransform(TRANSFORM_VIEW, gViewTransform);
    g.renderer->SetTransform(TRANSFORM_PROJECTION, gProjection);
    g.renderer->SetDepthTest(DEPTH_OFF);
}

// One round of stadium frames; returns seconds per frame and the batches of the last frame.
double StadiumRound(Gpu& g, MenuBackground::Back& back, int frames, int& batches) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        back.Update(kFrameSeconds);
        BeginFrame(g);
        back.Draw(g.renderer);
        batches = g.renderer->GetBatchCount();
        g.renderer->Flush();
        gGL.Finish();
        back.PostUpdate();
    }
    return Seconds(start) / frames;
}

// The triangles of the frame drawn so far, as positions, read from the renderer's batches before
// they are flushed: the indices still in the locked index buffers, the vertices in their buffers'
// own memory. False when a batch has transforms of its own (its positions would not be where it
// draws them) or its indices are not readable.
bool CaptureTriangles(const Renderer& r, std::vector<Vector3>& out) {
    out.clear();
    const RenderBatch* first = nullptr;
    for (const RenderBatch& b : r.GetBatches()) {
        if (b.indexCount < 1)
            continue;
        if (!first)
            first = &b;
        else if (std::memcmp(first->transforms, b.transforms, sizeof b.transforms) != 0)
            return false;
        const u8* indices = b.ib ? static_cast<const u8*>(b.ib->GetLockedData()) : nullptr;
        const u8* vertices = b.vb ? b.vb->GetData() : nullptr;
        if (!indices || !vertices || b.primitiveType != PRIM_TRIANGLES)
            return false;
        const i32 size = b.ib->GetIndexSize();
        for (i32 k = b.startIndex; k < b.startIndex + b.indexCount; ++k) {
            const u32 v = size == 2 ? reinterpret_cast<const u16*>(indices)[k]
                                    : reinterpret_cast<const u32*>(indices)[k];
            f32 p[3];
            std::memcpy(p, vertices + static_cast<size_t>(v) * static_cast<size_t>(b.vb->GetStride()),
                        sizeof p);
            out.push_back(Vector3(p[0], p[1], p[2]));
        }
    }
    return true;
}

// One round of the floor: the captured triangles, moved a unit each frame so that every frame
// writes new vertices, drawn from one picture of one atlas in one batch.
double FloorRound(Gpu& g, const std::vector<Vector3>& triangles, const SpriteAnimation& art, int frames) {
    const i32 n = static_cast<i32>(triangles.size());
    std::vector<u32> indices(triangles.size());
    for (i32 k = 0; k < n; ++k)
        indices[static_cast<size_t>(k)] = static_cast<u32>(k);
    // Each triangle's corners take three corners of the picture.
    const f32 corners[3][2] = {{art.u, art.v}, {art.u + art.du, art.v}, {art.u, art.v + art.dv}};
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        BeginFrame(g);
        VertexBufferMap map = g.vb->Allocate(n);
        VertexLock lock = map.Lock(0, n);
        const f32 dx = f % 2 ? 1.0f : -1.0f;
        for (i32 k = 0; k < n; ++k) {
            u8* at = lock.data + static_cast<size_t>(k) * static_cast<size_t>(lock.stride);
            const Vector3& p = triangles[static_cast<size_t>(k)];
            const f32 position[3] = {p.x + dx, p.y, p.z};
            const u32 white = 0xFFFFFFFF;
            std::memcpy(at, position, sizeof position);
            std::memcpy(at + 12, &white, sizeof white);
            std::memcpy(at + 16, corners[k % 3], sizeof corners[0]);
        }
        g.renderer->SetVertexBuffer(g.vb);
        g.renderer->SetTexture(0, art.texture);
        g.renderer->SetShader(1);
        g.renderer->DrawIndexed(map.start, indices.data(), n / 3);
        g.renderer->Flush();
        map.Release();
        g.vb->ResetStream();
        gGL.Finish();
    }
    return Seconds(start) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = std::max(1, argc > 1 ? atoi(argv[1]) : 6);
    int frames = std::max(1, argc > 2 ? atoi(argv[2]) : 60);
    if (!GLContext_CreateHeadless(kWidth, kHeight)) {
        fprintf(stderr, "no headless GL context: %s\n", GLContext_LastError());
        return 1;
    }
    Gpu g;
    g.graphics = new GraphicsGL();
    g.graphics->Initialize();
    Graphics::SetInstance(g.graphics);
    uitest::SetScreen(kWidth, kHeight);
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
    VertexFormat format;
    g.vb = g.graphics->CreateVertexBuffer(kMostQuads * 4 + 4, &format, USAGE_STREAM, 0);
    g.renderer = new Renderer(0x20000);
    gGL.Viewport(0, 0, kWidth, kHeight);
    gGL.ClearColor(0, 0, 0, 1);

    std::string error;
    std::string pack = std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack";
    if (argc > 3)
        pack = argv[3];
    if (!LoadGamePack(pack, error)) {
        fprintf(stderr, "the pack did not load: %s\n", error.c_str());
        return 1;
    }
    gGameRNG.Seed(1);
    gFastRNG.Seed(1);
    SaveState::Instance()->Reset();
    UserData user = *SaveState::Instance()->GetUserData();
    user.skin = GameData::Instance()->GetSkinCount() - 1;  // the stadium
    SaveState::Instance()->SetUserData(user);
    LoadSkinTextures();

    MenuBackground::Back* back = new MenuBackground::Back();
    back->Setup();
    int batches = 0;
    StadiumRound(g, *back, 2, batches);  // the crowd is seated
    Stadium& stadium = back->GetStadium();
    const int quads = 2 + stadium.GetCrowdCount() + Stadium::kBeamCount + Stadium::kStarCount;
    // One more stadium frame, its triangles captured before they are drawn.
    std::vector<Vector3> triangles;
    back->Update(kFrameSeconds);
    BeginFrame(g);
    back->Draw(g.renderer);
    const bool captured = CaptureTriangles(*g.renderer, triangles);
    g.renderer->Flush();
    back->PostUpdate();
    if (!captured || triangles.empty() || static_cast<int>(triangles.size()) > kMostQuads * 4) {
        fprintf(stderr, "the stadium's triangles could not be read back (%zu vertices)\n", triangles.size());
        return 1;
    }
    const SpriteAnimation art = GetSpriteRect("star");
    printf("GL: %s, %s\n", gGL.GetString(GL_RENDERER), gGL.GetString(GL_VERSION));
    printf("%dx%d; best of %d rounds of %d frames\n", kWidth, kHeight, rounds, frames);

    double stadiumBest = 0.0, floorBest = 0.0;
    for (int r = 0; r < rounds; ++r) {
        double s = StadiumRound(g, *back, frames, batches);
        double f = FloorRound(g, triangles, art, frames);
        stadiumBest = r == 0 ? s : std::min(stadiumBest, s);
        floorBest = r == 0 ? f : std::min(floorBest, f);
    }
    printf(
        "stadium: %7.3f ms/frame  %d batch(es)/frame  up to %d quads (%d spectators, %d stars and flashes)\n",
        1000.0 * stadiumBest, batches, quads, stadium.GetCrowdCount(), Stadium::kStarCount);
    printf("floor:   %7.3f ms/frame  %zu triangles of one stadium frame, one atlas in one batch\n",
           1000.0 * floorBest, triangles.size() / 3);
    printf("ratio stadium / floor frame time: %.3f\n", stadiumBest / floorBest);
    BenchGoal("stadium / floor of the same triangles", stadiumBest / floorBest, kGoalRatio);

    delete back;
    UnloadGamePack();
    delete g.renderer;
    g.graphics->DestroyVertexBuffer(g.vb);
    Graphics::SetInstance(nullptr);
    delete g.graphics;
    GLContext_Destroy();
    return 0;
}
