// Headless figures of the round's simulation, in one process:
//   ticks  - whole rounds on the fixed 0.0125 s step without a window: the skater played by an
//            autoplayer (Perfect taps for a running trail, a tap just before each landing for the
//            grinding pose and its sparks, coins paid), both crowd halves full. Prints simulated
//            ticks per second (best round) and what was live per tick on average.
//   frame  - the same round drawn at 640 x 1136 through the game's Renderer and GraphicsGL, frame
//            by frame at 60 per second: crowd 1, the skater (streaks, burst, coins, skater, board,
//            sparks), crowd 0; beside it the engine's floor, as many alpha-blended sprite-sized
//            quads as the round's busiest frame draws, from one atlas in one batch through the
//            same renderer, measured in the same run. Every frame ends with glFinish. All
//            sprites draw from one synthetic atlas (the art's size does not matter to the cost,
//            the number of quads and batches does). Goal: within 1.5x of the floor.
// Run: SDL_VIDEODRIVER=offscreen ./bench_game_sim [rounds]
#include "BenchGoal.h"
#include "Game/Sim/CashPile.h"
#include "Game/Sim/Crowd.h"
#include "Game/Sim/Ramp.h"
#include "Game/Sim/Skater3.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Tessam/Graphics/OpenGL/GraphicsGL.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/XML.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

constexpr i32 kWidth = 640, kHeight = 1136;
constexpr f32 kStep = 0.0125f;
constexpr f64 kFrameSeconds = 1.0 / 60.0;
constexpr i32 kLandings = 24;
constexpr i32 kAtlas = 1024;
constexpr f64 kGoalRatio = 1.5;
constexpr i32 kVertexCount = 8192;  // the in-round screen's shared buffer
constexpr i32 kRendererIndices = 0x20000;

const wchar_t kSettings[] =
    L"<Settings><Skins><Skin name=\"Rider\" res=\"skin0\" cash=\"0\" icon=\"0\" sex=\"male\"/>"
    L"<Skin name=\"Stadium\" res=\"skin12\" cash=\"0\" icon=\"1\"/></Skins></Settings>";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The game's camera: 640 units before the screen plane, the visible screen 1024 units tall.
void SetUpWorld() {
    XmlDocument settings;
    settings.Parse(kSettings, static_cast<i32>(wcslen(kSettings)));
    GameData::Instance()->LoadFrom(settings);
    Graphics::SetScreenSize(kWidth, kHeight);
    gCamera.transform = Transform::Identity();
    gCamera.transform.e43 = -kCameraDepth;
    gCamera.depth = kCameraDepth;
    gViewTransform = gCamera.transform;
    Transform::InvertOrthogonal(gViewTransform);
    f32 s = static_cast<f32>(kHeight) / kScreenWorldHeight;
    for (f32* e : {&gViewTransform.e11, &gViewTransform.e12, &gViewTransform.e13, &gViewTransform.e21,
                   &gViewTransform.e22, &gViewTransform.e23})
        *e *= s;
    BuildPerspective(kCameraDepth, kNearDivisor, kFarDistance, gProjection);
    BuildRamp();
    StatData stat = StatData::Defaults();
    stat.bestRampCount = 5;  // no tutorial
    SaveState::Instance()->SetStatData(stat);
}

// Sprite regions of the synthetic atlas, by what uses them.
struct Art {
    SpriteAnimation skater, people, particle, coin;
};

Art MakeArt(ITexture* texture) {
    Art art;
    art.skater.Set(texture, 0, 0, 122, 108, 15, 5, 3);
    art.people.Set(texture, 0, 384, 24, 32, 90, 15, 6);
    art.particle.Set(texture, 640, 0, 32, 32, 1, 1, 1);
    art.coin.Set(texture, 704, 0, 32, 32, 1, 1, 1);
    return art;
}

std::vector<u8> MakeAtlasPixels() {
    std::vector<u8> px(static_cast<size_t>(kAtlas) * kAtlas * 4);
    for (i32 y = 0; y < kAtlas; ++y)
        for (i32 x = 0; x < kAtlas; ++x) {
            f32 dx = static_cast<f32>(x % 32) - 15.5f, dy = static_cast<f32>(y % 32) - 15.5f;
            f32 d = std::sqrt(dx * dx + dy * dy) / 16.0f;
            u8* p = &px[(static_cast<size_t>(y) * kAtlas + x) * 4];
            p[0] = static_cast<u8>(x / 4);
            p[1] = static_cast<u8>(y / 4);
            p[2] = 200;
            p[3] = static_cast<u8>(d >= 1.0f ? 40 : 255.0f * (1.0f - d * d));
        }
    return px;
}

// One round's actors and the autoplayer that drives them.
struct Round {
    Skater3 skater;
    Crowd crowd[2];
    const Art* art = nullptr;
    bool lateTapDone = false;

    void Start(VertexBuffer* vb, u32 seed, const Art* regions) {
        gGameRNG.Seed(seed);
        gFastRNG.Seed(seed);
        SaveState::Instance()->SetRoundData(RoundData::Defaults());
        art = regions;
        skater.Init(vb);
        for (i32 k = 0; k < 2; ++k) {
            crowd[k].Init(vb, k);
            if (art)
                crowd[k].animation = art->people;
            crowd[k].AddPeople(crowd[k].GetSeatCount());
        }
        if (art) {
            for (Particle& p : skater.streaks.GetElements())
                p.SetAnimation(art->particle);
            for (Particle& p : skater.sparks.GetElements())
                p.SetAnimation(art->particle);
            for (Coin& c : skater.cashPile.coinList)
                c.sprite.SetAnimation(art->coin);
        }
    }

    bool Over() const { return skater.move >= kMoveFallen && skater.moveTime > 2.0f; }

    // Perfect taps at the last whole turn, and a second tap just before touching down.
    void Tick() {
        Skater3& s = skater;
        if (s.ramps < kLandings && s.state == kStateAirborne) {
            SpinFrame q = s.GetSpinFrame();
            if (q.quarter == 0 && q.turns == s.targetTurns && 1.0f - q.fraction < 0.35f) {
                s.NextMove();
                lateTapDone = false;
            }
        } else if (s.state == kStateCommitted && !lateTapDone && s.vel.y > 0.0f &&
                   s.pos.y > gRamp.leftLip.y - 0.08f * s.vel.y) {
            s.NextMove();
            lateTapDone = true;
        }
        s.Update(kStep);
        s.PostUpdate();
        crowd[0].Update(kStep);
        crowd[1].Update(kStep);
        if (art) {
            s.skaterSprite.SetAnimation(art->skater);
            s.boardSprite.SetAnimation(art->skater);
        }
    }

    void Draw(Renderer* r) {
        crowd[1].Draw(r);
        skater.Draw(r);
        crowd[0].Draw(r);
    }
};

i32 ActiveCount(EffectList<Particle>& list) {
    i32 n = 0;
    for (Particle& p : list.GetElements())
        n += p.IsActive() ? 1 : 0;
    return n;
}

void TickFigures(i32 rounds) {
    f64 best = 0.0;
    i64 ticks = 0, streaks = 0, sparks = 0, coins = 0, people = 0;
    i32 score = 0;
    for (i32 r = 0; r < rounds; ++r) {
        Round* round = new Round();
        round->Start(nullptr, 1000 + static_cast<u32>(r), nullptr);
        i64 n = 0;
        auto start = std::chrono::steady_clock::now();
        while (!round->Over()) {
            round->Tick();
            ++n;
            if (r == 0) {
                streaks += ActiveCount(round->skater.streaks);
                sparks += ActiveCount(round->skater.sparks);
                coins += round->skater.cashPile.CountInState(kCoinInPlay);
            }
        }
        f64 rate = static_cast<f64>(n) / Seconds(start);
        best = std::max(best, rate);
        if (r == 0) {
            ticks = n;
            people = round->crowd[0].GetPeopleCount() + round->crowd[1].GetPeopleCount();
            score = SaveState::Instance()->GetRoundData()->score;
        }
        delete round;
    }
    f64 t = static_cast<f64>(ticks);
    printf("ticks: %.0f simulated ticks/s (best of %d rounds; %.0f x real time)\n", best, rounds,
           best * kStep);
    printf("       round of %lld ticks (%.1f s), %d landings, score %d, %lld people in the stands\n",
           static_cast<long long>(ticks), t * kStep, kLandings, score, static_cast<long long>(people));
    printf("       live per tick on average: %.1f streak particles, %.1f sparks, %.1f coins\n", streaks / t,
           sparks / t, coins / t);
}

struct Gpu {
    GraphicsGL* graphics = nullptr;
    VertexBuffer* vb = nullptr;
    Renderer* renderer = nullptr;
    TextureGL* atlas = nullptr;
};

void BeginFrame(Gpu& g) {
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.renderer->SetTransform(TRANSFORM_VIEW, gViewTransform);
    g.renderer->SetTransform(TRANSFORM_PROJECTION, gProjection);
    g.renderer->SetDepthTest(DEPTH_OFF);
}

void EndFrame(Gpu& g) {
    g.renderer->Flush();
    g.vb->ResetStream();
    gGL.Finish();
}

// The floor: that many quads of 32 to 64 units from one atlas in one batch, through the same
// renderer.
f64 FloorFrameSeconds(Gpu& g, const Art& art, i32 count, i32 frames) {
    std::vector<Sprite> quads(static_cast<size_t>(std::min(count, kVertexCount / 4 - 1)));
    u32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (Sprite& q : quads) {
        q.SetVertexBuffer(g.vb);
        q.SetAnimation(art.particle);
        q.SetShader(1);
        q.SetAnchor(0.5f, 0.5f);
        f32 size = static_cast<f32>(32 + next() % 33) / 32.0f;
        q.SetScale(size, size);
        q.SetPosition(
            Vector3(static_cast<f32>(next() % 560) - 280.0f, static_cast<f32>(next() % 1000) - 500.0f, 0));
    }
    f64 best = 0.0;
    for (i32 round = 0; round < 4; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (i32 f = 0; f < frames; ++f) {
            BeginFrame(g);
            for (Sprite& q : quads) {
                q.SetPosition(q.GetPosition() +
                              Vector3(f % 2 ? 1.0f : -1.0f, 0, 0));  // new vertices each frame
                q.Draw(g.renderer);
            }
            EndFrame(g);
        }
        f64 t = Seconds(start) / frames;
        best = round == 0 ? t : std::min(best, t);
    }
    return best;
}

void FrameFigures(Gpu& g, const Art& art) {
    Round* round = new Round();
    round->Start(g.vb, 1000, &art);
    std::vector<f64> drawTimes;
    i64 batches = 0;
    i32 mostQuads = 0;
    f64 simClock = 0.0, frameClock = 0.0;
    while (!round->Over()) {
        frameClock += kFrameSeconds;
        while (simClock + kStep <= frameClock && !round->Over()) {
            round->Tick();
            simClock += kStep;
        }
        auto start = std::chrono::steady_clock::now();
        BeginFrame(g);
        round->Draw(g.renderer);
        batches += g.renderer->GetBatchCount();
        i32 triangles = 0;
        for (const RenderBatch& b : g.renderer->GetBatches())
            triangles += b.primitiveCount;
        mostQuads = std::max(mostQuads, triangles / 2);
        EndFrame(g);
        drawTimes.push_back(Seconds(start));
    }
    delete round;

    f64 floor = FloorFrameSeconds(g, art, mostQuads, 60);
    std::vector<f64> sorted = drawTimes;
    std::sort(sorted.begin(), sorted.end());
    f64 mean = 0.0;
    for (f64 t : drawTimes)
        mean += t;
    mean /= static_cast<f64>(drawTimes.size());
    f64 p95 = sorted[sorted.size() * 95 / 100];
    printf(
        "frame: in-round layers %.3f ms mean, %.3f ms at the 95th percentile, %.1f batches/frame (%zu "
        "frames)\n",
        1000.0 * mean, 1000.0 * p95, static_cast<f64>(batches) / static_cast<f64>(drawTimes.size()),
        drawTimes.size());
    printf(
        "floor: %d quads of one atlas in one batch (the busiest frame's) %.3f ms/frame (best of 4 rounds "
        "of 60)\n",
        mostQuads, 1000.0 * floor);
    printf("ratio in-round / floor: %.3f mean, %.3f at the 95th percentile\n", mean / floor, p95 / floor);
    BenchGoal("in-round frame at the 95th percentile / floor of as many quads", p95 / floor, kGoalRatio);
}

}  // namespace

int main(int argc, char** argv) {
    i32 rounds = argc > 1 ? atoi(argv[1]) : 5;
    if (rounds < 1)
        rounds = 1;
    SetUpWorld();
    TickFigures(rounds);

    if (!GLContext_CreateHeadless(kWidth, kHeight)) {
        fprintf(stderr, "no headless GL context: %s\n", GLContext_LastError());
        return 1;
    }
    printf("GL: %s, %s\n", gGL.GetString(GL_RENDERER), gGL.GetString(GL_VERSION));
    Gpu g;
    g.graphics = new GraphicsGL();
    g.graphics->Initialize();
    Graphics::SetScreenSize(kWidth, kHeight);
    VertexFormat format;
    g.vb = g.graphics->CreateVertexBuffer(kVertexCount, &format, USAGE_STREAM, 0);
    g.renderer = new Renderer(kRendererIndices);
    g.atlas = new TextureGL("atlas");
    std::vector<u8> pixels = MakeAtlasPixels();
    g.atlas->CreateFromTexture(pixels.data(), kAtlas, kAtlas, 4);
    Art art = MakeArt(g.atlas);
    Transform identity = Transform::Identity();
    g.renderer->SetTransform(TRANSFORM_WORLD, identity);
    gGL.ClearColor(0, 0, 0, 1);
    FrameFigures(g, art);

    g.graphics->DestroyVertexBuffer(g.vb);
    delete g.atlas;
    delete g.renderer;
    delete g.graphics;
    GLContext_Destroy();
    return 0;
}
