// Headless figures of the game's launch, loading and memory on the real pack, in one run:
//   bare    - `skarvo --bare-context`: a program that only makes the game's context and draws
//             one cleared frame: how long that takes and its peak RSS (the memory baseline);
//   launch  - `skarvo --headless --stats` in real time (frames paced at 60 a second): launch to
//             the first frame drawn (the loading screen), beside the bare context that run starts
//             itself (its ratio), to loading done (every resource made and the one-time set-up
//             run) and to the first menu frame, which waits for the loading picture's minimum
//             time on screen and its fade;
//   memory  - peak RSS of 600 fixed-step frames of menu, of a round and a share
//             (tests/Shell/round.taps), and of one and of three rounds (tests/Shell/rounds.taps);
//             the game's own memory is the peak less the bare context's; growth is the peak
//             of three rounds less that of one;
//   loader  - the loading screen's task (fonts, atlases, the UI, Menu and Game groups) on the
//             loader's thread as the game runs it, alone in this process, best of rounds;
//   proof   - the launch's proof of every entry of the pack: alone, and how much the loader's
//             task slows with the proof running beside it (each round runs both, in turn);
//             from the launches, launch to the pack proved;
//   floor   - the unavoidable part of the same loads, in this process: every entry read and
//             inflated, every picture still kept as PNG decoded, every picture uploaded once
//             (glTexImage2D, then glFinish); the ratio loader / floor.
// Every launch figure is the median of five runs. Goals: first frame <= 1.5x the bare context's
// empty frame of the same run, loader <= 0.3 s and <= 1.5x its floor, the loader's task and the
// first frame delayed <= 5% by the pack's proof, the pack proved <= 3 s after launch, the game's
// own memory <= 50 MB, peak RSS <= 120 MB, growth <= 1 MB from one round to three.
// Run: SDL_VIDEODRIVER=offscreen build-*/bench/game_loading/bench_game_loading [rounds]
#include "BenchGoal.h"
#include "GameEnvironment.h"

#include "Game/Scenes/LoadScreen.h"
#include "Game/State/Globals.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Services/DataFolder.h"
#include "Tessam/FilePack.h"
#include "Tessam/Graphics/TextureMaker.h"
#include "Tessam/Graphics/OpenGL/PVRTexture.h"
#include "Tessam/PackKey.h"
#include "Tessam/Platform.h"
#include "Tessam/Resources/PackCheck.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Resources/ResourceScript.h"

#include <SOIL/SOIL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr i32 kWidth = 640, kHeight = 1136;
constexpr int kLaunchRuns = 5;
constexpr double kMb = 1024.0 * 1024.0;

double Since(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

double Median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string MakeFolder() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/skarvo-bench-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void RemoveFolder(const std::string& dir) {
    nftw(
        dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// The program's standard output, run with a fresh data folder; empty when it failed.
std::string RunGame(std::vector<std::string> args) {
    std::string data = MakeFolder();
    std::string program = std::string(TESSAM_BINARY_DIR) + "/skarvo";
    args.insert(args.begin(), program);
    args.push_back("--data-dir");
    args.push_back(data);
    plat::ChildOutput child = plat::Child_RunAndRead(args);
    const int status = child.status;
    const bool ok = child.Succeeded();
    RemoveFolder(data);
    if (!ok) {
        std::string line;
        for (size_t k = 1; k + 2 < args.size(); ++k)
            line += " " + args[k];
        if (!child.started)
            std::fprintf(stderr, "bench_game_loading: skarvo%s could not be started\n", line.c_str());
        else
            std::fprintf(stderr, "bench_game_loading: skarvo%s failed (%s %d)\n", line.c_str(),
                         WIFSIGNALED(status) ? "signal" : "exit code",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    }
    return ok ? child.out : std::string();
}

// The number after label in the program's output, or -1.
double After(const std::string& out, const char* label) {
    size_t at = out.find(label);
    return at == std::string::npos ? -1 : atof(out.c_str() + at + std::strlen(label));
}

struct FloorEntry {
    std::string packPath;
    bool picture;
};

// The script the loading screen hands to the loader's thread: fonts, atlases, UI, Menu, Game (not
// the stadium's backdrop, which comes with the stadium skin).
void AddLoadingScreenScript(ResourceScript& script) {
    XmlDocument* resources = LoadXmlResources();
    auto addAtlas = [&](const char* name, bool font) {
        XmlDocument atlas;
        ReadLoadedXml(name, &atlas);
        if (font)
            BuildFontScript(&atlas, &script);
        else
            BuildAtlasScript(&atlas, &script);
    };
    addAtlas("xml_fontpack", true);
    for (const char* name : {"xml_uipack", "xml_skinpack"})
        addAtlas(name, false);
    for (const wchar_t* group : {L"Resources/UI", L"Resources/Menu", L"Resources/Game"})
        script.Parse(resources->FindNode(group));
}

// The files behind the loading screen's script, resolved as the loader resolves them (the
// locale folder first, lower-cased, under media/), each once.
std::vector<FloorEntry> TaskEntries(FilePackStream& pack) {
    ResourceScript script;
    AddLoadingScreenScript(script);
    std::vector<FloorEntry> entries;
    std::set<std::string> seen;
    for (i32 i = script.GetFirst(); i != -1; i = script.GetNext(i)) {
        const ResourceParams& p = script.Get(i);
        CString<char> path = p.GetNarrowValue(L"path");
        if (path.IsEmpty())
            continue;
        path.ToLower();
        std::string found;
        for (std::string candidate : {std::string("media/locale/english/") + path.GetBuffer(),
                                      std::string("media/") + path.GetBuffer()})
            if (found.empty() && pack.Exists(FilePath(candidate.c_str())))
                found = candidate;
        if (found.empty() || !seen.insert(found).second)
            continue;
        auto endsWith = [&found](const char* ext) {
            size_t n = std::strlen(ext);
            return found.size() > n && found.compare(found.size() - n, n, ext) == 0;
        };
        entries.push_back({found, endsWith(".png")});
    }
    return entries;
}

struct FloorFigures {
    double inflate = 0, decode = 0, upload = 0;
    size_t entries = 0, pictures = 0, raw = 0, bytes = 0, pixels = 0;
    double Sum() const { return inflate + decode + upload; }
};

void Upload(const u8* pixels, u32 w, u32 h) {
    GLuint name = 0;
    gGL.GenTextures(1, &name);
    gGL.BindTexture(GL_TEXTURE_2D, name);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gGL.Finish();
    gGL.BindTexture(GL_TEXTURE_2D, 0);
    gGL.DeleteTextures(1, &name);
}

FloorFigures MeasureFloor(FilePackStream& pack, const std::vector<FloorEntry>& entries) {
    FloorFigures f;
    for (const FloorEntry& e : entries) {
        auto t = SteadyClock::now();
        IIOStream* s = pack.CreateStream(FilePath(e.packPath.c_str()), StreamModeRead);
        if (s == nullptr)
            continue;
        {
            // The entry's inflated bytes where they lie, as the loader takes them (no copy).
            StreamBytes bytes(s);
            f.inflate += Since(t);
            const u8* data = bytes.GetData();
            const i32 got = bytes.GetSize();
            f.bytes += static_cast<size_t>(got);
            ++f.entries;
            PVRHeaderInfo info{};
            if (e.picture && PVRTextureParse(data, got, &info, nullptr) == PVR_LOADED && !info.etc1) {
                // The engine's own upload of the container, in its stored format.
                t = SteadyClock::now();
                u32 name = 0, w = 0, h = 0;
                if (PVRTextureLoadFromPointer(data, got, &name, &w, &h, nullptr) == PVR_LOADED) {
                    gGL.Finish();
                    gGL.DeleteTextures(1, &name);
                }
                f.upload += Since(t);
                f.pixels += static_cast<size_t>(got) - info.dataOffset;  // as stored: 16 or 32 bits a pixel
                ++f.raw;
                ++f.pictures;
            } else if (e.picture && data != nullptr) {
                t = SteadyClock::now();
                int w = 0, h = 0, channels = 0;
                u8* pixels = SOIL_load_image_from_memory(data, got, &w, &h, &channels, SOIL_LOAD_RGBA);
                f.decode += Since(t);
                if (pixels != nullptr) {
                    t = SteadyClock::now();
                    Upload(pixels, static_cast<u32>(w), static_cast<u32>(h));
                    f.upload += Since(t);
                    SOIL_free_image_data(pixels);
                    f.pixels += static_cast<size_t>(w) * h * 4;
                    ++f.pictures;
                }
            }
        }
        pack.CloseStream(s);
    }
    return f;
}

// The launch's proof of the pack, when a path is given, started with the task as the game
// starts it (from the main thread, just before the loading).
struct Proof {
    const char* packPath = nullptr;
    const u8* key = nullptr;
    i32 keyLength = 0;
    double startSeconds = 0;  // what starting it cost the calling thread
};

// The loading screen's task, on the loader's thread, from nothing loaded to done; with the
// pack's proof running beside it when proof is given.
double LoaderTask(i32* errors, Proof* proof = nullptr) {
    ResourceScript script;
    AddLoadingScreenScript(script);
    ResourceLoader* loader = ResourceLoader::Instance();
    loader->UnloadResources(script);
    struct Count : DefaultCallback {
        i32 failed = 0;
        void Error(const char*) override { ++failed; }
        void Failed(const char*) override { ++failed; }
    } report;
    auto t = SteadyClock::now();
    if (proof) {
        PackCheck::Start(proof->packPath, proof->key, proof->keyLength);
        proof->startSeconds = Since(t);
    }
    loader->LoadResources(script, LOAD_THREADED, &report);
    loader->FinalizeLoading();
    double seconds = Since(t);
    if (proof)
        PackCheck::Wait();
    *errors = report.failed;
    loader->UnloadResources(script);
    return seconds;
}

struct Launch {
    std::vector<double> firstFrame, firstFrameRatio, loaded, menu, proved, peak, bare, bareMade, bareFrame;
};

}  // namespace

int main(int argc, char** argv) {
    // The loader runs here under the game's own allocator settings, as it does in the game.
    Memory_SetGamePolicy();
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::printf("game loading, real pack, headless; load average %s", "");
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            std::printf("%s", line);
        std::fclose(f);
    }

    // The programs first, each with a fresh process.
    Launch l;
    for (int r = 0; r < kLaunchRuns; ++r) {
        std::string bare = RunGame({"--bare-context", "--headless"});
        std::string run = RunGame({"--headless", "--stats", "--frames", "200"});
        if (bare.empty() || run.empty())
            return 1;
        l.bare.push_back(After(bare, "peak RSS ") / kMb);
        l.bareMade.push_back(After(bare, "context made in "));
        l.bareFrame.push_back(After(bare, "first frame at "));
        l.firstFrame.push_back(After(run, "launch to first frame "));
        // The run's own bare context, started by --stats: the same moment's machine.
        l.firstFrameRatio.push_back(l.firstFrame.back() / After(run, "the bare context's empty frame "));
        l.loaded.push_back(After(run, "launch to loading done "));
        l.menu.push_back(After(run, "launch to first menu frame "));
        l.proved.push_back(After(run, "launch to pack proved "));
    }
    const double bareMb = Median(l.bare);
    struct MemoryRun {
        const char* what;
        std::vector<std::string> args;
        double peak;
    } memory[] = {
        {"600 frames of menu", {"--headless", "--fixed-step", "--stats", "--frames", "600"}, 0},
        {"a round and a share",
         {"--headless", "--fixed-step", "--stats", "--seed", "11", "--frames", "1000", "--taps",
          TESSAM_SOURCE_DIR "/tests/Shell/round.taps"},
         0},
        {"one round",
         {"--headless", "--fixed-step", "--stats", "--seed", "11", "--frames", "900", "--taps",
          TESSAM_SOURCE_DIR "/tests/Shell/rounds.taps"},
         0},
        {"three rounds",
         {"--headless", "--fixed-step", "--stats", "--seed", "11", "--frames", "2240", "--taps",
          TESSAM_SOURCE_DIR "/tests/Shell/rounds.taps"},
         0},
    };
    for (MemoryRun& m : memory) {
        std::string out = RunGame(m.args);
        if (out.empty())
            return 1;
        m.peak = After(out, "stats: peak RSS ");
    }

    // Then the loader and its floor, in this process.
    std::string dir = MakeFolder();
    plat::DataFolder_SetOverride(dir);
    SetDocumentsPath(dir.c_str());
    std::string packPath = GameEnvironment::BuiltPackPath(TESSAM_BINARY_DIR);
    GameEnvironment env;
    std::string why;
    if (!env.Open(kWidth, kHeight, packPath, &why)) {
        std::fprintf(stderr, "bench_game_loading: %s\n", why.c_str());
        return 1;
    }
    FilePackStream pack;
    u8 key[PackKey::kMaxKeyLength];
    i32 keyLength = PackKey::Build(key, PackKey::kMaxKeyLength);
    if (!pack.Open(FilePath(packPath.c_str()), key, keyLength)) {
        std::fprintf(stderr, "bench_game_loading: cannot open %s\n", packPath.c_str());
        return 1;
    }
    {
        ResourceScript startup;
        XmlDocument* resources = LoadXmlResources();
        startup.Parse(resources->FindNode(L"Resources/Startup"));
        startup.Parse(resources->FindNode(L"Resources/LoadXML"));
        ResourceLoader::Instance()->LoadResources(startup, LOAD_INLINE, nullptr);
    }
    std::vector<FloorEntry> entries = TaskEntries(pack);
    std::vector<double> task, taskProved, provedRatio, proofAlone, proofStart;
    std::vector<double> floor;
    FloorFigures best;
    i32 errors = 0, errorsProved = 0;
    Proof proof{packPath.c_str(), key, keyLength, 0};
    for (int r = 0; r < rounds + 1; ++r) {
        double t = LoaderTask(&errors);
        // The same task with the pack's proof beside it, in turn with the task alone so that
        // both meet the same machine.
        double tp = LoaderTask(&errorsProved, &proof);
        auto p = SteadyClock::now();
        CString<char> problem;
        const bool whole = PackCheck::Prove(packPath.c_str(), key, keyLength, &problem);
        double pa = Since(p);
        if (!whole) {
            std::fprintf(stderr, "bench_game_loading: the pack fails its proof: %s\n", problem.c_str());
            return 1;
        }
        FloorFigures f = MeasureFloor(pack, entries);
        if (r == 0)
            continue;  // warm-up: the file cache and the driver
        task.push_back(t);
        taskProved.push_back(tp);
        provedRatio.push_back(tp / t);
        proofAlone.push_back(pa);
        proofStart.push_back(proof.startSeconds);
        floor.push_back(f.Sum());
        if (r == 1 || f.Sum() < best.Sum())
            best = f;
    }
    const double taskBest = *std::min_element(task.begin(), task.end());
    const double taskProvedBest = *std::min_element(taskProved.begin(), taskProved.end());

    std::printf("  bare context (median of %d)  made in %.3f s, first frame at %.3f s, peak RSS %.1f MB\n",
                kLaunchRuns, Median(l.bareMade), Median(l.bareFrame), bareMb);
    std::printf("  launch to first frame         %7.3f s  (median of %d; runs", Median(l.firstFrame),
                kLaunchRuns);
    for (double t : l.firstFrame)
        std::printf(" %.3f", t);
    std::printf(")\n  first frame / the same run's bare context's empty frame %.2f  (median; runs",
                Median(l.firstFrameRatio));
    for (double r : l.firstFrameRatio)
        std::printf(" %.2f", r);
    std::printf(")\n");
    std::printf("  launch to loading done        %7.3f s\n", Median(l.loaded));
    std::printf(
        "  launch to first menu frame    %7.3f s  (the loading picture stays %.1f s, then fades %.1f s)\n",
        Median(l.menu), static_cast<double>(LoadScreen::kMinShowSeconds),
        static_cast<double>(LoadScreen::kFadeSeconds));
    for (const MemoryRun& m : memory)
        std::printf("  peak RSS, %-20s %7.1f MB  (the game's own %.1f MB)\n", m.what, m.peak,
                    m.peak - bareMb);
    std::printf("  loader's task alone           %7.3f s  best of %d (median %.3f s), %d load errors\n",
                taskBest, rounds, Median(task), errors);
    std::printf(
        "  floor                         %7.3f s  best of %d: inflate %.3f s for %zu entries / %.1f MB, "
        "decode %.3f s for %zu PNG pictures, upload %.3f s for %zu pictures / %.1f MB of pixels\n",
        best.Sum(), rounds, best.inflate, best.entries, static_cast<double>(best.bytes) / 1e6, best.decode,
        best.pictures - best.raw, best.upload, best.pictures, static_cast<double>(best.pixels) / 1e6);
    std::printf("  ratio loader / floor          %7.2f\n", taskBest / best.Sum());
    std::printf(
        "  the pack's proof alone        %7.3f s  best of %d (median %.3f s), every entry read and "
        "inflated\n",
        *std::min_element(proofAlone.begin(), proofAlone.end()), rounds, Median(proofAlone));
    std::printf(
        "  loader's task, proof beside   %7.3f s  best of %d (median %.3f s), %d load errors; "
        "starting the proof took %.6f s of the caller's; ratio to the task alone, best %.3f, median of "
        "rounds %.3f\n",
        taskProvedBest, rounds, Median(taskProved), errorsProved, Median(proofStart),
        taskProvedBest / taskBest, Median(provedRatio));
    std::printf("  launch to pack proved         %7.3f s  (median of %d)\n", Median(l.proved), kLaunchRuns);
    const double ownWorst =
        std::max_element(std::begin(memory), std::end(memory),
                         [](const MemoryRun& a, const MemoryRun& b) { return a.peak < b.peak; })
            ->peak -
        bareMb;
    BenchGoal("launch to first frame / bare context's empty frame (same run)", Median(l.firstFrameRatio),
              1.5);
    BenchGoal("loader's work for the first menu frame", taskBest, 0.3, " s");
    BenchGoal("loader / floor", taskBest / best.Sum(), 1.5);
    // The proof must not hold back the loading screen (its frames wait only for the caller's
    // start of it) nor the first menu frame (which waits for the loader's task).
    BenchGoal("loading screen's first frame delayed by the proof's start",
              Median(proofStart) / Median(l.firstFrame), 0.05);
    // Each round's pair of runs meets the same machine: the median of their ratios holds up
    // best against other work on the cores.
    BenchGoal("loader's task with the proof beside / alone (median of rounds)", Median(provedRatio), 1.05);
    BenchGoal("launch to pack proved", Median(l.proved), 3.0, " s");
    BenchGoal("the game's own peak memory (round and share)", memory[1].peak - bareMb, 50, " MB");
    BenchGoal("the game's own peak memory (worst run)", ownWorst, 50, " MB");
    BenchGoal("peak RSS, a round and a share", memory[1].peak, 120, " MB");
    BenchGoal("growth from one round to three", memory[3].peak - memory[2].peak, 1, " MB");

    pack.Close();
    env.Close();
    plat::DataFolder_SetOverride("");
    RemoveFolder(dir);
    return 0;
}
