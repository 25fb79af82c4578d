// --stats figures: frame rate, peak memory beside the bare context's, launch to the first frame
// beside the bare context's empty frame, to loading done and to the menu, and the quad floor.
#include "Shell/ShellStats.h"

#include "Game/Scenes/LoadScreen.h"
#include "Game/Scenes/MenuScene.h"
#include "Game/Scenes/SceneDirector.h"
#include "Platform/GL/GLContext.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Window/PlatformWindow.h"
#include "Tessam/Graphics/Graphics.h"
#include "Tessam/Graphics/OpenGL/TextureGL.h"
#include "Tessam/Graphics/Renderer.h"
#include "Tessam/Graphics/VertexBuffer.h"
#include "Tessam/Resources/PackCheck.h"
#include "Tessam/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The floor benchmark draws 2000 quads per frame from a 256-pixel square atlas cut into 64-pixel
// cells, a 4 x 4 grid of 16 cells. The figure kept is the best of 4 rounds of 20 frames each.
constexpr i32 kFloorQuads = 2000;
constexpr i32 kFloorAtlas = 256;
constexpr i32 kFloorCell = 64;
constexpr i32 kFloorRounds = 4;
constexpr i32 kFloorFramesPerRound = 20;
// The first frame is the game's own work on top of making its context and drawing one empty
// frame: at most half as long again as that alone, measured in the same run.
constexpr f64 kFirstFrameGoalRatio = 1.5;
// The bare context's runs before the game: the median of three holds up against other work on
// the cores better than one.
constexpr i32 kBareContextRuns = 3;
// A damaged pack is found within the first seconds, whatever is on screen.
constexpr f64 kPackProvedGoalSeconds = 3.0;
// These goals are in megabytes. The own-memory goal applies to the game's peak minus the bare
// context's peak; the peak goal applies to the whole process.
constexpr f64 kOwnMemoryGoalMb = 50.0;
constexpr f64 kPeakGoalMb = 120.0;
// RunBareContext prints this prefix and RunBareContextOnce looks for it in the child's output, so
// both sides must agree on it.
constexpr const char* kBareLine = "bare context: ";
constexpr f64 kMb = 1024.0 * 1024.0;

const char* Verdict(bool met) {
    return met ? "met" : "missed";
}

// The middle value (of an even count, the upper of the two in the middle).
template <typename T>
T Median(std::vector<T> values) {
    // values is taken by copy, so nth_element reorders only the copy. {0.3, 0.1, 0.2} gives index
    // 1, which is 0.2; {1, 2, 3, 4} gives index 2, which is 3. An empty vector must not be passed,
    // and MeasureBareContext checks for that.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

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
            // The cell is the pixel's position in the 4 x 4 grid: pixel (130, 70) lies in row 1,
            // column 2, which is cell 6.
            i32 cell = (y / kFloorCell) * 4 + x / kFloorCell;
            // d is the distance from the cell's centre at 31.5, over a radius of 32. Centre pixels
            // have d near 0 and full alpha; a corner has d of about 1.39 and alpha 0. In between,
            // alpha falls as 1 - d².
            f32 dx = static_cast<f32>(x % kFloorCell) - 31.5f, dy = static_cast<f32>(y % kFloorCell) - 31.5f;
            f32 d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            u8* p = &px[(static_cast<size_t>(y) * kFloorAtlas + x) * 4];
            // The colours step with the cell index so that each cell differs. Cell 15 gives 240,
            // 100, 240, all inside a byte.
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
    // This is a linear congruential step from a fixed seed, with its low 8 bits dropped. The
    // layout is therefore the same on every run for a given size, so floor figures compare across
    // runs.
    auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (FloorQuad& q : quads) {
        // Sides run from 32 to 64 pixels, and positions stay below width - size so each quad fits.
        // A screen no larger than the quad puts it at 0.
        i32 size = 32 + static_cast<i32>(next() % 33);
        q.size = static_cast<f32>(size);
        q.x = static_cast<f32>(next() % static_cast<u32>(width > size ? width - size : 1));
        q.y = static_cast<f32>(next() % static_cast<u32>(height > size ? height - size : 1));
        i32 cell = static_cast<i32>(next() % 16);
        // u and v are the top-left corner of the picked cell in atlas units: cell 6 gives u 0.5, v
        // 0.25. Each quad spans one cell, 0.25 wide.
        q.u = static_cast<f32>((cell % 4) * kFloorCell) / kFloorAtlas;
        q.v = static_cast<f32>((cell / 4) * kFloorCell) / kFloorAtlas;
    }
    return quads;
}

void DrawFloorFrame(Renderer& renderer, VertexBuffer* stream, TextureGL* atlas,
                    const std::vector<FloorQuad>& quads, i32 frame) {
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The stream restarts every frame. QuadFloorMs sizes it for 2000 quads of 4 vertices plus 4.
    stream->ResetStream();
    renderer.SetVertexBuffer(stream);
    renderer.SetTexture(0, atlas);
    renderer.SetShader(1);
    renderer.SetDepthTest(DEPTH_OFF);
    // A shift of 0 to 7 pixels, taken from the frame number, changes what each frame draws.
    const f32 shift = static_cast<f32>(frame % 8);
    const f32 cellUV = static_cast<f32>(kFloorCell) / kFloorAtlas;
    for (const FloorQuad& q : quads) {
        VertexBufferMap map = stream->Allocate(4);
        VertexLock lock = map.Lock(0);
        // A quad whose vertices cannot be mapped is skipped rather than drawn.
        if (!lock.data)
            continue;
        auto* v = reinterpret_cast<FloorVertex*>(lock.data);
        for (i32 i = 0; i < 4; ++i) {
            // a and b walk the corners in strip order (0,0), (1,0), (0,1), (1,1), which makes the
            // two triangles DrawStrip is asked for.
            const f32 a = static_cast<f32>(i & 1), b = static_cast<f32>(i >> 1);
            v[i] = FloorVertex{q.x + shift + a * q.size, q.y + b * q.size, 0, 0xFFFFFFFFu,
                               q.u + a * cellUV,         q.v + b * cellUV};
        }
        renderer.DrawStrip(map.start, 2);
    }
    renderer.Flush();
    // Finish waits for the GPU, so each frame's time covers its drawing and not just its
    // submission.
    gGL.Finish();
}

}  // namespace

// Launch time starts at construction; MeasureBareContext later moves it to just after the bare
// runs.
ShellStats::ShellStats() : m_launch(std::chrono::steady_clock::now()) {}

f64 ShellStats::Seconds() const {
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - m_launch).count();
}

void ShellStats::FrameDrawn(f64 workSeconds) {
    m_workSeconds += workSeconds;
    f64 now = Seconds();
    if (m_firstFrameSeconds < 0) {
        m_firstFrameSeconds = now;
        m_firstFrameRss = PeakRss();
    } else if (!m_gap) {
        m_intervalSeconds += now - m_lastFrameSeconds;
        m_intervals++;
    }
    m_gap = false;
    m_lastFrameSeconds = now;
    m_frames++;
}

void ShellStats::CheckMenu(GameLayer* game, u32 frame) {
    // Each moment is recorded only once, the first time its condition holds, because the negative
    // value it waits on is then overwritten. It has to be called every frame for the times to be
    // close.
    if (m_loadedSeconds < 0 && LoadScreen::GetLoadState() >= LoadScreen::kSetupDone)
        m_loadedSeconds = Seconds();
    if (m_provedSeconds < 0 && PackCheck::GetSeconds() > 0)
        m_provedSeconds = Seconds();
    if (m_menuSeconds < 0 && ShellStats_IsMenuShowing(game)) {
        m_menuSeconds = Seconds();
        m_menuFrame = frame;
    }
}

bool ShellStats_IsMenuShowing(GameLayer* game) {
    // A null game, a layer that is not a SceneDirector, or a current scene that is not a MenuScene
    // all count as no menu.
    auto* director = dynamic_cast<SceneDirector*>(game);
    auto* menu = director ? dynamic_cast<MenuScene*>(director->GetCurrentScene()) : nullptr;
    return menu && menu->GetState() == MenuScene::kStateMenu;
}

// The result is in bytes, and is 0 only if both sources fail. The 'e' in the fopen mode is glibc's
// close-on-exec flag, so a child started later does not inherit the file.
u64 ShellStats::PeakRss() {
    // The high-water mark of this process's own memory. getrusage's figure is not used: Linux
    // carries it over an exec from the process that spawned this one.
    if (FILE* f = fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned long long kb = 0;
        bool found = false;
        // The scan stops at the first line that parses as VmHWM, and its kilobytes are turned into
        // bytes.
        while (!found && fgets(line, sizeof line, f))
            found = sscanf(line, "VmHWM: %llu kB", &kb) == 1;
        fclose(f);
        if (found)
            return static_cast<u64>(kb) * 1024u;
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<u64>(usage.ru_maxrss) * 1024u;  // kilobytes on Linux
}

// Runs this same executable with --bare-context and reads its one line. From "bare context:
// context made in 0.120 s at 640x960, first frame at 0.150 s, peak RSS 52428800 bytes" it takes
// peakRss 52428800, size "640x960" (after the first " at ", up to the comma) and firstFrameSeconds
// 0.150. Any failure returns the default BareContext.
ShellStats::BareContext ShellStats::RunBareContextOnce(const plat::WindowConfig& config) {
    BareContext bare;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return bare;
    // readlink does not terminate the name, which is why one byte of the buffer was kept free.
    self[n] = 0;
    // The same window as the game's: the context's memory grows with its framebuffer.
    std::vector<std::string> args = {self, "--bare-context", "--window",
                                     std::to_string(config.width) + "x" + std::to_string(config.height)};
    if (config.headless)
        args.push_back("--headless");
    plat::ChildOutput child = plat::Child_RunAndRead(args);
    const std::string& text = child.out;
    const size_t peak = text.find("peak RSS ");
    if (!child.Succeeded() || text.find(kBareLine) == std::string::npos || peak == std::string::npos)
        return bare;
    bare.peakRss = strtoull(text.c_str() + peak + 9, nullptr, 10);
    const size_t made = text.find(" at ");
    if (made != std::string::npos)
        bare.size = text.substr(made + 4, text.find(',', made) - made - 4);
    const size_t frame = text.find("first frame at ");
    if (frame != std::string::npos)
        bare.firstFrameSeconds = strtod(text.c_str() + frame + 15, nullptr);
    return bare;
}

// Failed runs are dropped and the rest are reduced to their median: peaks of {50, 48, 70} MB give
// 50. The size comes from the last good run. With no good run m_bare is left as it was, and Report
// says the bare context did not run.
void ShellStats::MeasureBareContext(const plat::WindowConfig& window) {
    std::vector<u64> peaks;
    std::vector<f64> frames;
    std::string size;
    for (i32 k = 0; k < kBareContextRuns; ++k) {
        const BareContext run = RunBareContextOnce(window);
        if (run.peakRss == 0 || run.firstFrameSeconds <= 0)
            continue;  // a run that failed counts for nothing
        peaks.push_back(run.peakRss);
        frames.push_back(run.firstFrameSeconds);
        size = run.size;
    }
    // The game's launch starts now, after the bare context's runs.
    m_launch = std::chrono::steady_clock::now();
    if (peaks.empty())
        return;  // the figures say it did not run
    m_bare.peakRss = Median(peaks);
    m_bare.firstFrameSeconds = Median(frames);
    m_bare.size = size;
}

// This is the child side of RunBareContextOnce. It returns 1 with a message if the window or
// context cannot be made; otherwise it prints the line the parent parses. Its times count from
// this process's ShellStats construction.
int ShellStats::RunBareContext(const plat::WindowConfig& config) {
    std::string why;
    if (!plat::Window_Open(config, &why)) {
        fprintf(stderr, "skarvo: %s\n", why.c_str());
        return 1;
    }
    i32 width = 0, height = 0;
    plat::Window_DrawableSize(&width, &height);
    // The game's contexts as the game makes them: the main one with its framebuffer, and the
    // loader's.
    if (!GLContext_AdoptCurrent(width, height) || !GLContext_Resize(width, height)) {
        fprintf(stderr, "skarvo: %s\n", GLContext_LastError());
        return 1;
    }
    GLContext_BindDefaultFramebuffer();
    const f64 made = Seconds();
    gGL.ClearColor(0, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    plat::Window_Swap();
    gGL.Finish();
    // made is taken once the context is ready, and drawn only after the swap and Finish, so the
    // first-frame figure covers one frame that was actually presented.
    const f64 drawn = Seconds();
    printf("%scontext made in %.3f s at %dx%d, first frame at %.3f s, peak RSS %llu bytes\n", kBareLine, made,
           width, height, drawn, static_cast<unsigned long long>(PeakRss()));
    fflush(stdout);
    plat::Window_Close();
    return 0;
}

f64 ShellStats::QuadFloorMs(i32 width, i32 height) {
    Graphics* graphics = Graphics::Instance();
    // Returns -1 when there is no Graphics instance or the size is empty. Otherwise it returns the
    // per-frame milliseconds of the best round.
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
    // The projection maps pixels to clip space with y flipped. With width 640, x 320 maps to 320 ·
    // 2/640 - 1 = 0, and y 0 maps to +1, the top edge.
    projection.e11 = 2.0f / static_cast<f32>(width);
    projection.e22 = -2.0f / static_cast<f32>(height);
    projection.e41 = -1.0f;
    projection.e42 = 1.0f;
    Transform identity = Transform::Identity();
    renderer->SetTransform(TRANSFORM_WORLD, identity);
    renderer->SetTransform(TRANSFORM_VIEW, identity);
    renderer->SetTransform(TRANSFORM_PROJECTION, projection);
    std::vector<FloorQuad> quads = FloorQuads(width, height);
    // One untimed frame runs first, so the first use of the atlas and the buffers stays out of the
    // timed rounds.
    DrawFloorFrame(*renderer, stream, atlas, quads, 0);
    f64 best = -1;
    for (i32 round = 0; round < kFloorRounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (i32 f = 0; f < kFloorFramesPerRound; ++f)
            DrawFloorFrame(*renderer, stream, atlas, quads, f);
        f64 ms = std::chrono::duration<f64, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 kFloorFramesPerRound;
        // Only the fastest round is kept: rounds of 4.1, 3.9 and 4.2 ms per frame give 3.9.
        best = (best < 0 || ms < best) ? ms : best;
    }
    // Everything the floor made is freed here, and the atlas is unbound before it is deleted.
    graphics->UnbindTexture(atlas);
    delete atlas;
    delete renderer;
    graphics->DestroyVertexBuffer(stream);
    graphics->OnDeviceReset();
    return best;
}

void ShellStats::Report(i32 width, i32 height, const std::string& pacing, bool askedToEnd) {
    // pacedMs averages the frame-to-frame intervals and workMs averages over all frames. Each is 0
    // when there is nothing to average, and a 0 figure's line is not printed.
    f64 pacedMs = m_intervals > 0 ? 1000.0 * m_intervalSeconds / static_cast<f64>(m_intervals) : 0;
    f64 workMs = m_frames > 0 ? 1000.0 * m_workSeconds / static_cast<f64>(m_frames) : 0;
    // The game's peak is read before the floor runs: the floor's own atlas, vertices and
    // renderer are not the game's and must not raise the figure.
    const u64 gamePeak = PeakRss();
    // When the game was asked to end, the floor is not run at all and is reported as not measured.
    const f64 floorMs = askedToEnd ? -1 : QuadFloorMs(width, height);
    printf("stats: %llu frames drawn at %dx%d, %s\n", static_cast<unsigned long long>(m_frames), width,
           height, pacing.c_str());
    if (pacedMs > 0)
        printf("stats: run        %8.1f fps  %7.3f ms/frame  (frame to frame, pauses left out)\n",
               1000.0 / pacedMs, pacedMs);
    if (workMs > 0)
        printf("stats: game frame %8.1f fps  %7.3f ms/frame  (update, drawing and present only)\n",
               1000.0 / workMs, workMs);
    if (floorMs > 0)
        printf("stats: floor      %8.1f fps  %7.3f ms/frame  (engine: %d textured quads, same run)\n",
               1000.0 / floorMs, floorMs, kFloorQuads);
    else if (askedToEnd)
        printf("stats: floor: not measured (the game was asked to end, and ends at once)\n");
    if (workMs > 0 && floorMs > 0)
        printf("stats: game frame / floor frame: %.2f\n", workMs / floorMs);
    const f64 peakMb = static_cast<f64>(gamePeak) / kMb;
    printf("stats: peak RSS   %8.1f MB  (goal <= %.0f MB: %s)\n", peakMb, kPeakGoalMb,
           Verdict(peakMb <= kPeakGoalMb));
    const BareContext& bare = m_bare;
    if (bare.peakRss > 0) {
        const f64 bareMb = static_cast<f64>(bare.peakRss) / kMb;
        printf("stats: bare context peak RSS %8.1f MB  (a program that only makes the same context, at %s)\n",
               bareMb, bare.size.c_str());
        // Own memory is the difference: a 110 MB peak beside a 70 MB bare context leaves 40 MB,
        // within the 50 MB goal.
        printf("stats: game's own memory     %8.1f MB  (peak RSS - bare context; goal <= %.0f MB: %s)\n",
               peakMb - bareMb, kOwnMemoryGoalMb, Verdict(peakMb - bareMb <= kOwnMemoryGoalMb));
    } else {
        printf("stats: game's own memory: the bare context did not run\n");
    }
    if (m_firstFrameSeconds >= 0 && bare.firstFrameSeconds > 0) {
        // A first frame at 0.30 s beside a bare 0.15 s gives 2.00x, which is over the 1.5x goal
        // and reported as missed.
        const f64 ratio = m_firstFrameSeconds / bare.firstFrameSeconds;
        printf(
            "stats: launch to first frame %.3f s  (the bare context's empty frame %.3f s: %.2fx; goal <= "
            "%.1fx: %s)\n",
            m_firstFrameSeconds, bare.firstFrameSeconds, ratio, kFirstFrameGoalRatio,
            Verdict(ratio <= kFirstFrameGoalRatio));
    } else if (m_firstFrameSeconds >= 0) {
        printf("stats: launch to first frame %.3f s  (the bare context did not run: no ratio)\n",
               m_firstFrameSeconds);
    }
    if (m_firstFrameSeconds >= 0)
        printf("stats: peak RSS at the first frame %.1f MB\n", static_cast<f64>(m_firstFrameRss) / kMb);
    if (m_loadedSeconds >= 0)
        printf("stats: launch to loading done %.3f s\n", m_loadedSeconds);
    if (m_provedSeconds >= 0)
        printf(
            "stats: launch to pack proved %.3f s  (the proof itself %.3f s beside the loading; goal <= %.1f "
            "s: %s)\n",
            m_provedSeconds, PackCheck::GetSeconds(), kPackProvedGoalSeconds,
            Verdict(m_provedSeconds <= kPackProvedGoalSeconds));
    if (m_menuSeconds >= 0)
        printf(
            "stats: launch to first menu frame %.3f s  (frame %u; the loading picture stays %.1f s, then "
            "fades %.1f s)\n",
            m_menuSeconds, m_menuFrame, static_cast<f64>(LoadScreen::kMinShowSeconds),
            static_cast<f64>(LoadScreen::kFadeSeconds));
    else
        printf("stats: launch to first menu frame: the menu was not reached\n");
    fflush(stdout);
}
