// Headless figures of the stadium menu backdrop, the heaviest backdrop of the game, in one
// process on the real pack at 640 x 1136:
//   stadium - MenuBackground::Back with the stadium skin selected, frame by frame at 60 per
//             second: its update (crowd, stars, flashes, beams), its draw through the game's
//             Renderer and GraphicsGL (backdrop, 160 spectators, stars, four beams, the ramp's
//             front), the flush and glFinish, then its post-update;
//   floor   - as many alpha-blended quads as the backdrop draws at most, of 32 to 64 units, from
//             one atlas (the stadium's) in one batch through the same renderer, new vertices
//             every frame, also ending with glFinish.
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

double FloorRound(Gpu& g, std::vector<Sprite>& quads, int frames) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        BeginFrame(g);
        for (Sprite& q : quads) {
            q.SetPosition(q.GetPosition() + Vector3(f % 2 ? 1.0f : -1.0f, 0, 0));  // new vertices each frame
            q.Draw(g.renderer);
        }
        g.renderer->Flush();
        g.vb->ResetStream();
        gGL.Finish();
    }
    return Seconds(start) / frames;
}

std::vector<Sprite> MakeFloor(VertexBuffer* vb, int count) {
    std::vector<Sprite> quads(static_cast<size_t>(std::min(count, kMostQuads)));
    SpriteAnimation art = GetSpriteRect("star");
    u32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (Sprite& q : quads) {
        q.SetVertexBuffer(vb);
        q.SetAnimation(art);
        q.SetShader(1);
        q.SetColor(0xFFFFFFFF);
        q.SetAnchor(0.5f, 0.5f);
        f32 size = static_cast<f32>(32 + next() % 33);
        q.SetSize(size, size);
        q.SetPosition(
            Vector3(static_cast<f32>(next() % 560) - 280.0f, static_cast<f32>(next() % 1000) - 500.0f, 0));
    }
    return quads;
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
    std::vector<Sprite> floor = MakeFloor(g.vb, quads);
    printf("GL: %s, %s\n", gGL.GetString(GL_RENDERER), gGL.GetString(GL_VERSION));
    printf("%dx%d; best of %d rounds of %d frames\n", kWidth, kHeight, rounds, frames);

    double stadiumBest = 0.0, floorBest = 0.0;
    for (int r = 0; r < rounds; ++r) {
        double s = StadiumRound(g, *back, frames, batches);
        double f = FloorRound(g, floor, frames);
        stadiumBest = r == 0 ? s : std::min(stadiumBest, s);
        floorBest = r == 0 ? f : std::min(floorBest, f);
    }
    printf(
        "stadium: %7.3f ms/frame  %d batch(es)/frame  up to %d quads (%d spectators, %d stars and flashes)\n",
        1000.0 * stadiumBest, batches, quads, stadium.GetCrowdCount(), Stadium::kStarCount);
    printf("floor:   %7.3f ms/frame  %zu quads of one atlas in one batch\n", 1000.0 * floorBest,
           floor.size());
    printf("ratio stadium / floor frame time: %.3f\n", stadiumBest / floorBest);
    BenchGoal("stadium / floor of as many quads", stadiumBest / floorBest, kGoalRatio);

    delete back;
    UnloadGamePack();
    delete g.renderer;
    g.graphics->DestroyVertexBuffer(g.vb);
    Graphics::SetInstance(nullptr);
    delete g.graphics;
    GLContext_Destroy();
    return 0;
}
