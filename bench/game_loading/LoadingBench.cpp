// Headless figures of the game's loading on the real pack at 640 x 1136, in one process:
//   game  - wall time from the scene director's start (the inline start-up group) through the
//           loading screen's threaded load, the one-time set-up (skin textures, ramp) and the
//           fade, to the end of the first main-menu frame (glFinish). Frames are paced at 60 a
//           second as the shell paces them; the game clock advances 0.25 s a frame so that the
//           loading picture's minimum time on screen (2.6 s of game time) does not hide the work.
//   floor - the unavoidable parts of the same loads, measured afterwards in the same process:
//           every pack entry the game read (start-up group, fonts, atlases, the UI, Menu and Game
//           groups, the selected skin's group) read and inflated once, every picture among them
//           decoded to RGBA, and every texture uploaded once (glTexImage2D, then glFinish).
// Prints both, the parts of each, and the ratio game / floor (goals: game under 0.3 s, ratio at
// most 1.5). The floor is measured in several rounds and its best round counts. Also printed: the
// loading thread's task in the game run and the same task again alone (no frames drawn beside it).
// Run: build-*/bench/game_loading/bench_game_loading [floor rounds]
#include "GameEnvironment.h"

#include "Game/Scenes/LoadScreen.h"
#include "Game/Scenes/MenuScene.h"
#include "Game/Scenes/SceneDirector.h"
#include "Game/State/GameData.h"
#include "Game/State/Globals.h"
#include "Game/State/SaveState.h"
#include "Platform/GL/GLTable.h"
#include "Platform/Services/DataFolder.h"
#include "Tessam/FilePack.h"
#include "Tessam/PackKey.h"
#include "Tessam/Resources/ResourceLoader.h"
#include "Tessam/Resources/ResourceParams.h"
#include "Tessam/Resources/ResourceScript.h"

#include <SOIL/SOIL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr i32 kWidth = 640, kHeight = 1136;
constexpr f64 kGameSecondsPerFrame = 0.25;
constexpr f64 kWallSecondsPerFrame = 1.0 / 60.0;

std::atomic<u64> gGameNs{1000000000ull};
u64 GameNs() {
    return gGameNs.load();
}

double Since(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

struct GameFigures {
    double start = 0, loaded = 0, setup = 0, firstMenuFrame = 0;
    int frames = 0;
    int loadErrors = 0;
};

// One frame as the shell runs it, its GL work finished.
void RunFrame(SceneDirector* director) {
    CTimer<CLK_MACH> timer;
    gGameNs.fetch_add(static_cast<u64>(kGameSecondsPerFrame * 1e9));
    timer.Sample();
    director->Update(timer);
    director->Render();
    gGL.Finish();
}

bool RunGame(GameFigures& g) {
    Clock_SetNanosecondSource(&GameNs);
    auto t0 = SteadyClock::now();
    SceneDirector* director = static_cast<SceneDirector*>(CreateGameLayer(nullptr));
    director->Start();
    g.start = Since(t0);
    auto nextFrame = SteadyClock::now();
    bool menu = false;
    for (g.frames = 0; g.frames < 100000 && !menu; ++g.frames) {
        RunFrame(director);
        MenuScene* scene = dynamic_cast<MenuScene*>(director->GetCurrentScene());
        i32 loadState = LoadScreen::GetLoadState();
        if (g.loaded == 0 && loadState >= LoadScreen::kEverythingLoaded)
            g.loaded = Since(t0);
        if (g.setup == 0 && loadState >= LoadScreen::kSetupDone)
            g.setup = Since(t0);
        if (scene && scene->GetState() == MenuScene::kStateMenu) {
            g.firstMenuFrame = Since(t0);
            g.loadErrors = scene->GetLoadScreen().GetErrorCount() + scene->GetLoadScreen().GetFailedCount();
            menu = true;
            break;
        }
        nextFrame += std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(kWallSecondsPerFrame));
        std::this_thread::sleep_until(nextFrame);
    }
    ++g.frames;
    director->Terminate();
    DestroyGameLayer(director);
    Clock_SetNanosecondSource(nullptr);
    return menu;
}

struct FloorEntry {
    std::string packPath;
    bool picture;
};

// The files behind the game's loading script, resolved as the loader resolves them (the locale
// folder first, lower-cased, under media/), each once.
// The script the loading screen hands to the loader's thread: fonts, atlases, UI, Menu, Game.
void AddLoadingScreenScript(ResourceScript& script) {
    XmlDocument* resources = LoadXmlResources();
    ResourceLoader* loader = ResourceLoader::Instance();
    auto addAtlas = [&](const char* name, bool font) {
        XmlDocument atlas;
        {
            ScopedLock lock(loader->GetLock());
            LoadRawXml(loader->FindResource(name), &atlas);
        }
        if (font)
            BuildFontScript(&atlas, &script);
        else
            BuildAtlasScript(&atlas, &script);
    };
    addAtlas("xml_fontpack", true);
    for (const char* name : {"xml_uipack", "xml_skinpack", "xml_stadiumpack"})
        addAtlas(name, false);
    for (const wchar_t* group : {L"Resources/UI", L"Resources/Menu", L"Resources/Game"})
        script.Parse(resources->FindNode(group));
}

std::vector<FloorEntry> GameEntries(FilePackStream& pack) {
    ResourceScript script;
    XmlDocument* resources = LoadXmlResources();
    script.Parse(resources->FindNode(L"Resources/Startup"));
    script.Parse(resources->FindNode(L"Resources/LoadXML"));
    AddLoadingScreenScript(script);
    CString<wchar_t> skinGroup;
    skinGroup.Format(L"Resources/Skins/%ls", GameData::Instance()->GetSkin(0)->res.GetBuffer());
    script.Parse(resources->FindNode(skinGroup.GetBuffer()));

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
        // Pictures: textures, images and animations with a file of their own.
        auto endsWith = [&found](const char* ext) {
            size_t n = std::strlen(ext);
            return found.size() > n && found.compare(found.size() - n, n, ext) == 0;
        };
        entries.push_back({found, endsWith(".png") || endsWith(".jpg") || endsWith(".tga")});
    }
    return entries;
}

struct FloorFigures {
    double inflate = 1e9, decode = 1e9, upload = 1e9;
    size_t entries = 0, pictures = 0, bytes = 0;
    double Sum() const { return inflate + decode + upload; }
};

void MeasureFloor(FilePackStream& pack, const std::vector<FloorEntry>& entries, FloorFigures& best) {
    double inflate = 0, decode = 0, upload = 0;
    size_t bytes = 0, pictures = 0;
    std::vector<u8> data;
    for (const FloorEntry& e : entries) {
        auto t = SteadyClock::now();
        IIOStream* s = pack.CreateStream(FilePath(e.packPath.c_str()), StreamModeRead);
        if (s == nullptr)
            continue;
        data.resize(static_cast<size_t>(s->GetSize()));
        u32 got = data.empty() ? 0 : s->Read(data.data(), static_cast<u32>(data.size()));
        pack.CloseStream(s);
        inflate += Since(t);
        bytes += got;
        if (!e.picture)
            continue;
        t = SteadyClock::now();
        int w = 0, h = 0, channels = 0;
        u8* pixels = SOIL_load_image_from_memory(data.data(), static_cast<int>(got), &w, &h, &channels,
                                                 SOIL_LOAD_RGBA);
        decode += Since(t);
        if (pixels == nullptr)
            continue;
        t = SteadyClock::now();
        GLuint name = 0;
        gGL.GenTextures(1, &name);
        gGL.BindTexture(GL_TEXTURE_2D, name);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        gGL.Finish();
        upload += Since(t);
        gGL.BindTexture(GL_TEXTURE_2D, 0);
        gGL.DeleteTextures(1, &name);
        SOIL_free_image_data(pixels);
        ++pictures;
    }
    if (inflate + decode + upload < best.Sum()) {
        best.inflate = inflate;
        best.decode = decode;
        best.upload = upload;
    }
    best.entries = entries.size();
    best.pictures = pictures;
    best.bytes = bytes;
}

std::string MakeDataFolder() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && base[0] ? base : "/tmp") + "/skarvo-bench-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    int floorRounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::string dir = MakeDataFolder();
    if (dir.empty()) {
        std::fprintf(stderr, "bench_game_loading: no temporary folder\n");
        return 1;
    }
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

    // The file cache warm for both: read the whole pack once first.
    std::vector<u8> warm(1 << 20);
    if (FILE* f = std::fopen(packPath.c_str(), "rb")) {
        while (std::fread(warm.data(), 1, warm.size(), f) > 0) {
        }
        std::fclose(f);
    }

    GameFigures game;
    if (!RunGame(game)) {
        std::fprintf(stderr, "bench_game_loading: the main menu never came\n");
        return 1;
    }
    // The loading screen's task again, alone: no frames drawn beside it.
    double taskAlone = 0;
    {
        ResourceScript script;
        AddLoadingScreenScript(script);
        ResourceLoader* loader = ResourceLoader::Instance();
        loader->UnloadResources(script);
        DefaultCallback report;
        auto t = SteadyClock::now();
        loader->LoadResources(script, LOAD_THREADED, &report);
        loader->FinalizeLoading();
        taskAlone = Since(t);
    }
    std::vector<FloorEntry> entries = GameEntries(pack);
    FloorFigures floor;
    for (int r = 0; r < floorRounds; ++r)
        MeasureFloor(pack, entries, floor);

    std::printf("game loading, real pack, %dx%d, headless\n", kWidth, kHeight);
    std::printf(
        "  start to first menu frame   %8.3f s  (start-up group inline %.3f s, all loaded %.3f s, "
        "set-up done %.3f s, %d frames, %d load errors)\n",
        game.firstMenuFrame, game.start, game.loaded, game.setup, game.frames, game.loadErrors);
    std::printf(
        "  the loading thread's task     %6.3f s  in the game run; %.3f s alone, with no frames drawn\n",
        game.loaded - game.start, taskAlone);
    std::printf(
        "  unavoidable parts (best of %d) %6.3f s  (inflate %.3f s for %zu entries / %.1f MB, "
        "decode %.3f s and upload %.3f s for %zu pictures)\n",
        floorRounds, floor.Sum(), floor.inflate, floor.entries, static_cast<double>(floor.bytes) / 1e6,
        floor.decode, floor.upload, floor.pictures);
    std::printf("  ratio game / parts          %8.2f  (goals: game under 0.3 s, ratio at most 1.5)\n",
                game.firstMenuFrame / floor.Sum());

    pack.Close();
    env.Close();
    plat::DataFolder_SetOverride("");
    nftw(
        dir.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
    return 0;
}
