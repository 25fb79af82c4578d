// The skarvo program end to end, each case a real process on the offscreen
// driver: the command line and its mistakes, launch to the main menu with a
// screenshot, a scripted round to its summary (save file, statistics, shared
// GIF), pause and resume, kills at random moments then a restart, a clean quit,
// stop requests (a second one, one during the loading), one game per data folder, repeatable runs, a save
// that cannot be written, and an engine error shown with the save left whole. A test waits for a sign from
// the game (its exit, a file it writes, its signal mask), never for time.
#include "../Support/PackDamage.h"
#include "../Support/SpawnToFiles.h"
#include "../Support/XServer.h"

#include "Game/State/ByteSpanStream.h"
#include "Game/State/SaveState.h"
#include "Tessam/PackKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

const std::string kProgram = std::string(TESSAM_BINARY_DIR) + "/skarvo";
const std::string kScripts = SHELL_TAPS_DIR;
// The bound of a test hold that the test itself ends: far past the time its signal takes to get in
// on a loaded machine (and if it never comes, the hold ends by itself all the same).
const char* const kLongHold = "300s";

struct Outcome {
    int exitCode = -1;  // -1 when it did not exit by itself
    int signal = 0;
    std::string out, err;
};

std::string ReadText(const std::string& path) {
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

std::vector<u8> ReadBytes(const std::string& path) {
    std::string t = ReadText(path);
    return std::vector<u8>(t.begin(), t.end());
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> List(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Every file under folder (names relative to it) with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder, const std::string& prefix = "") {
    std::map<std::string, std::string> files;
    for (const std::string& name : List(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            for (auto& inner : Contents(path, prefix + name + "/"))
                files.insert(inner);
        } else {
            files[prefix + name] = ReadText(path);
        }
    }
    return files;
}

// The file's inode: the save is replaced by a rename, so a new inode is a new save.
ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Polls for a sign from the game; false when it did not come within the time.
bool WaitFor(const std::function<bool()>& sign, int timeoutSeconds = 300) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!sign()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Whether the process has ended; it stays a zombie for Wait to collect. (waitpid refuses
// WNOWAIT: only waitid can look without reaping.)
bool HasEnded(pid_t pid) {
    siginfo_t info;
    info.si_pid = 0;
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Whether the signal is in one of the process's signal masks ("SigBlk", "ShdPnd", ...).
bool InSignalMask(pid_t pid, const char* field, int signal) {
    const std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    const std::string name = std::string(field) + ":\t";
    size_t at = status.find(name);
    return at != std::string::npos &&
           (strtoull(status.c_str() + at + name.size(), nullptr, 16) >> (signal - 1)) & 1;
}

// Whether the process has taken SIGTERM over (blocked for its own taker, or caught).
bool TakesStopSignals(pid_t pid) {
    return InSignalMask(pid, "SigBlk", SIGTERM) || InSignalMask(pid, "SigCgt", SIGTERM);
}

// Whether the file is a save file the game set aside (it did not open).
bool IsSetAside(const std::string& name) {
    return name.rfind("skarvo.save.damaged-", 0) == 0 || name.rfind("skarvo.save.other-key-", 0) == 0;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        n++;
    return n;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/skarvo-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_data = m_root + "/data";
    }
    void TearDown() override {
        if (!HasFailure())
            std::system(("rm -rf '" + m_root + "'").c_str());
        else
            printf("kept for a look: %s\n", m_root.c_str());
    }

    // Starts the program with the test's data folder, headless, offline.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& program = kProgram) {
        std::vector<std::string> all = m_runUnder;
        all.insert(all.end(), {program, "--data-dir", m_data});
        if (m_headless)
            all.push_back("--headless");
        all.insert(all.end(), m_window.begin(), m_window.end());
        all.insert(all.end(), args.begin(), args.end());
        // The test's own settings first: the first of two same names is the one a program reads.
        std::vector<std::string> env = m_extraEnv;
        for (const char* e : {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "SKARVO_NETWORK=offline"})
            env.push_back(e);
        env.push_back("HOME=" + m_root);
        for (char** e = environ; *e; e++)
            if (strncmp(*e, "SDL_", 4) != 0 && strncmp(*e, "SKARVO_", 7) != 0 && strncmp(*e, "HOME=", 5) != 0)
                env.push_back(*e);
        int rc = 0;
        const pid_t pid = SpawnToFiles(all, env, m_root + "/out.txt", m_root + "/err.txt", &rc);
        EXPECT_EQ(rc, 0) << program;
        return rc == 0 ? pid : -1;
    }

    Outcome Wait(pid_t pid, int timeoutSeconds = 600) {
        Outcome o;
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        for (;;) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid)
                break;
            if (r < 0 || std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the program did not end in time";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (WIFEXITED(status))
            o.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            o.signal = WTERMSIG(status);
        o.out = ReadText(m_root + "/out.txt");
        o.err = ReadText(m_root + "/err.txt");
        return o;
    }

    Outcome Run(const std::vector<std::string>& args, const std::string& program = kProgram) {
        pid_t pid = Spawn(args, program);
        if (pid < 0)
            return Outcome();
        return Wait(pid);
    }

    std::string Script(const char* name) const { return kScripts + "/" + name; }
    std::string SavePath() const { return m_data + "/skarvo.save"; }

    // The save file read back by the game's own reader; false when it is not clean.
    bool LoadSave(UserData* user, StatData* stat) {
        std::vector<u8> bytes = ReadBytes(SavePath());
        if (bytes.size() != SaveState::kFileSize)
            return false;
        ByteSpanStream stream(bytes.data(), static_cast<i32>(bytes.size()));
        SaveLoadReport report;
        SaveState::Instance()->Load(&stream, &report);
        *user = *SaveState::Instance()->GetUserData();
        *stat = *SaveState::Instance()->GetStatData();
        return report.IsClean();
    }

    std::string m_root, m_data;
    std::vector<std::string> m_extraEnv;  // NAME=value for the next runs
    // Runs are drawn at a quarter of the default window's pixels, the same shape: touches are
    // fractions of the screen, so they land on the same buttons and a run plays the same (the
    // share's GIF is drawn at its own 256 x 256 either way). A test of the default window clears it.
    std::vector<std::string> m_window = {"--window", "320x480"};
    bool m_headless = true;               // false: a window on the display m_extraEnv names
    std::vector<std::string> m_runUnder;  // a command the next runs are started through
};

// A PNG as our writer makes it (8-bit RGB, filter 0 rows): width, height, pixels.
struct Picture {
    u32 width = 0, height = 0;
    std::vector<u8> rgb;
    u32 Distinct() const {
        std::vector<u32> seen;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3 * 97)
            seen.push_back((u32(rgb[i]) << 16) | (u32(rgb[i + 1]) << 8) | rgb[i + 2]);
        std::sort(seen.begin(), seen.end());
        return static_cast<u32>(std::unique(seen.begin(), seen.end()) - seen.begin());
    }
};

bool ReadPicture(const std::string& path, Picture* out) {
    std::vector<u8> f = ReadBytes(path);
    if (f.size() < 8 || memcmp(f.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    std::vector<u8> idat;
    for (size_t at = 8; at + 12 <= f.size();) {
        u32 n = (u32(f[at]) << 24) | (u32(f[at + 1]) << 16) | (u32(f[at + 2]) << 8) | f[at + 3];
        std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
        if (at + 12 + n > f.size())
            return false;
        if (type == "IHDR") {
            out->width =
                (u32(f[at + 8]) << 24) | (u32(f[at + 9]) << 16) | (u32(f[at + 10]) << 8) | f[at + 11];
            out->height =
                (u32(f[at + 12]) << 24) | (u32(f[at + 13]) << 16) | (u32(f[at + 14]) << 8) | f[at + 15];
        }
        if (type == "IDAT")
            idat.insert(idat.end(), f.begin() + at + 8, f.begin() + at + 8 + n);
        at += 12 + n;
    }
    std::vector<u8> raw(size_t(out->height) * (1 + out->width * 3));
    uLongf size = raw.size();
    if (raw.empty() || uncompress(raw.data(), &size, idat.data(), idat.size()) != Z_OK || size != raw.size())
        return false;
    out->rgb.clear();
    for (u32 y = 0; y < out->height; y++) {
        const u8* row = &raw[size_t(y) * (1 + out->width * 3)];
        if (row[0] != 0)
            return false;
        out->rgb.insert(out->rgb.end(), row + 1, row + 1 + out->width * 3);
    }
    return true;
}

// The number of images in a GIF file, walking its blocks; -1 when it is not whole.
int GifImageCount(const std::vector<u8>& g) {
    if (g.size() < 14 || memcmp(g.data(), "GIF89a", 6) != 0)
        return -1;
    size_t at = 13;
    if (g[10] & 0x80)
        at += 3u << ((g[10] & 7) + 1);
    auto skipSubBlocks = [&g](size_t& p) {
        while (p < g.size() && g[p] != 0)
            p += 1 + g[p];
        p++;
    };
    int images = 0;
    while (at < g.size()) {
        u8 b = g[at];
        if (b == 0x3B)
            return at + 1 == g.size() ? images : -1;
        if (b == 0x21) {
            at += 2;
            skipSubBlocks(at);
        } else if (b == 0x2C) {
            if (at + 10 > g.size())
                return -1;
            u8 flags = g[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            at++;  // LZW minimum code size
            skipSubBlocks(at);
            images++;
        } else {
            return -1;
        }
    }
    return -1;
}

// The figure after "<label>" in the --stats output, or -1.
double StatAfter(const std::string& out, const std::string& label) {
    size_t at = out.find(label);
    return at == std::string::npos ? -1 : atof(out.c_str() + at + label.size());
}

TEST_F(Program, CommandLineMistakesAreRefusedWithExitCode2) {
    const std::string file = m_root + "/a-file";  // where a folder is asked for
    std::ofstream(file) << "not a folder\n";
    // A folder where nobody may make one, root included; the system's reason, as the game gets it.
    const std::string unmakeable = "/proc/skarvo-data";
    ASSERT_NE(mkdir(unmakeable.c_str(), 0700), 0);
    const std::string cannotMake = strerror(errno);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"--frames"}, "--frames needs a number of frames"},
        {{"--frames", "ten"}, "not 'ten'"},
        {{"--frames=0"}, "--frames needs a number of frames"},
        {{"--seed", "-4"}, "--seed needs a number from 0 to 4294967295, not '-4'"},
        {{"--seed", "4294967296"}, "not '4294967296'"},
        {{"--taps"}, "--taps needs a file name"},
        {{"--screenshot="}, "--screenshot needs a file name"},
        {{"--window", "640"}, "--window needs a size WxH of 64 to 4096 pixels each, not '640'"},
        {{"--window=10x960"}, "not '10x960'"},
        {{"--window", "640x5000"}, "not '640x5000'"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--taps", "/nonexistent/x.taps"}, "touch script: /nonexistent/x.taps: No such file"},
        {{"--data-dir", file}, "skarvo: the data folder " + file + " is a file, not a folder"},
        {{"--data-dir=" + file + "/data"},
         "the data folder " + file + "/data cannot be made: " + file + " is a file"},
        {{"--data-dir", unmakeable},
         "skarvo: the data folder " + unmakeable + " cannot be made: cannot create " + unmakeable + ": " +
             cannotMake},
        {{"--screenshot", "/nonexistent/x.png"},
         "--screenshot: no folder /nonexistent to write the picture into"},
        {{"--screenshot", file + "/x.png"}, "--screenshot: no folder " + file + " to write the picture into"},
        // A folder for the picture's name: found before the run, not when the picture is written.
        {{"--screenshot", m_root}, "--screenshot: " + m_root + " is a folder; name the picture's file"},
        {{"--screenshot=" + m_root + "/shots/"}, "--screenshot: " + m_root + "/shots/ is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome o = Run(c.args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(Count(o.err, "\n"), 1u) << o.err;  // one line, and nothing else said
    }
    EXPECT_FALSE(Exists(SavePath()));  // nothing was started
    EXPECT_EQ(ReadText(file), "not a folder\n");

    Outcome help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* flag : {"--frames N", "--taps FILE", "--screenshot FILE", "--data-dir DIR", "--seed N",
                             "--fixed-step", "--headless", "--window WxH", "--stats", "--help"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
}

TEST_F(Program, ABadTouchScriptNamesItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"broken.taps", "broken.taps:3: this finger is not down"},
        {"backwards.taps", "backwards.taps:4: the frames go backwards"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Outcome o = Run({"--fixed-step", "--frames", "30", "--taps", Script(c.first)});
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find(c.second), std::string::npos) << o.err;
        EXPECT_FALSE(Exists(m_data));  // nothing was started
    }
}

TEST_F(Program, LaunchesToTheMainMenuAndShowsItInAScreenshot) {
    m_window.clear();  // the default window
    const std::string shot = m_root + "/menu.png";
    Outcome o = Run(
        {"--fixed-step", "--frames", "200", "--taps", Script("menu.taps"), "--screenshot", shot, "--stats"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_GE(StatAfter(o.out, "launch to first menu frame "), 0.0) << o.out;
    EXPECT_NE(o.out.find("stats: 200 frames drawn at 640x960"), std::string::npos) << o.out;
    EXPECT_GT(StatAfter(o.out, "stats: floor "), 0.0) << o.out;
    EXPECT_GT(StatAfter(o.out, "stats: peak RSS "), 0.0) << o.out;
    // The first frame beside the bare context's empty frame, both of this run: the ratio of the
    // two times printed, its goal and its verdict.
    std::smatch launch;
    ASSERT_TRUE(
        std::regex_search(o.out, launch,
                          std::regex("stats: launch to first frame ([0-9.]+) s  \\(the bare context's empty "
                                     "frame ([0-9.]+) s: ([0-9.]+)x; goal <= 1\\.5x: (met|missed)\\)")))
        << o.out;
    const double first = std::stod(launch[1]), bare = std::stod(launch[2]), ratio = std::stod(launch[3]);
    ASSERT_GT(first, 0.0);
    ASSERT_GT(bare, 0.0);
    // Within the rounding of the printed ratio (0.005) and of the two times (0.0005 s each).
    EXPECT_NEAR(ratio, first / bare, 0.005 + 0.0005 * (1 + first / bare) / bare) << launch[0];
    if (std::abs(first / bare - 1.5) > 0.02) {
        EXPECT_EQ(launch[4], first / bare <= 1.5 ? "met" : "missed") << launch[0];
    }
    Picture menu;
    ASSERT_TRUE(ReadPicture(shot, &menu));
    EXPECT_EQ(menu.width, 640u);
    EXPECT_EQ(menu.height, 960u);
    EXPECT_GT(menu.Distinct(), 50u);  // the stadium, the title and the play button, not a cleared frame
    UserData user;
    StatData stat;
    ASSERT_TRUE(LoadSave(&user, &stat));
    EXPECT_EQ(user.menuShown, 1);
    EXPECT_EQ(stat.roundsPlayed, 0);
}

// A driver that takes only power-of-two textures (the extension hidden from Mesa) gets every
// picture padded: the game starts and its menu looks as on a driver that takes any size, also
// where a sprite's filter reaches across its atlas's edge into the repeat. Each run's driver is
// first seen to take the sides it is meant to (a Mesa that ignored the setting would pad nothing).
TEST_F(Program, TheMenuLooksTheSameOnADriverThatTakesOnlyPowerOfTwoTextures) {
    Picture menus[2];
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run ? "power-of-two textures only" : "any size");
        if (run)
            m_extraEnv = {"MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two -GL_OES_texture_npot"};
        const Outcome sides = Run({}, TEXTURE_SIDES);
        ASSERT_EQ(sides.exitCode, 0) << sides.err;
        EXPECT_EQ(sides.out, run ? "powers of two\n" : "any\n");
        const std::string shot = m_root + "/menu" + std::to_string(run) + ".png";
        Outcome o =
            Run({"--fixed-step", "--frames", "200", "--taps", Script("menu.taps"), "--screenshot", shot});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        ASSERT_TRUE(ReadPicture(shot, &menus[run]));
    }
    ASSERT_EQ(menus[1].width, menus[0].width);
    ASSERT_EQ(menus[1].height, menus[0].height);
    EXPECT_GT(menus[0].Distinct(), 50u);  // the menu, not a cleared frame
    size_t differ = 0, first = menus[0].rgb.size();
    for (size_t i = 0; i < menus[0].rgb.size(); i++)
        if (std::abs(int(menus[0].rgb[i]) - int(menus[1].rgb[i])) > 3) {
            differ++;
            first = std::min(first, i);
        }
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 % menus[0].width << ", "
                          << first / 3 / menus[0].width;
}

TEST_F(Program, AScriptedRoundReachesItsSummaryAndSharesItsReplay) {
    const std::string shot = m_root + "/summary.png";
    Outcome o = Run({"--fixed-step", "--seed", "11", "--frames", "1000", "--taps", Script("round.taps"),
                     "--screenshot", shot});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    UserData user;
    StatData stat;
    ASSERT_TRUE(LoadSave(&user, &stat));
    EXPECT_EQ(stat.roundsPlayed, 1);
    EXPECT_EQ(user.roundCount, 1);
    EXPECT_GT(stat.lastScore, 0);
    EXPECT_EQ(stat.bestScore, stat.lastScore);
    EXPECT_EQ(user.shareCount, 1);
    // 2026-01-01 on the fixed-step wall clock.
    EXPECT_GE(user.installTime, 1767225600u);
    EXPECT_LT(user.installTime, 1767225600u + 20u);

    std::vector<std::string> shared = List(m_data + "/shared");
    std::string gif;
    for (const std::string& name : shared)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0)
            gif = m_data + "/shared/" + name;
    ASSERT_FALSE(gif.empty()) << "no GIF among " << shared.size() << " shared files";
    EXPECT_EQ(GifImageCount(ReadBytes(gif)), 60);
    std::string text = ReadText(gif.substr(0, gif.size() - 4) + ".txt");
    EXPECT_NE(text.find(std::to_string(stat.lastScore)), std::string::npos) << text;
    Picture summary;
    ASSERT_TRUE(ReadPicture(shot, &summary));
    EXPECT_EQ(summary.width, 320u);  // the window asked for
    EXPECT_EQ(summary.height, 480u);
    EXPECT_GT(summary.Distinct(), 50u);
}

// Killed in the middle of its share, every time: the file-size limit ends the game by its signal
// as the GIF passes 64 KiB, after the text is written whole. Whatever is under a share's final name
// is whole (a GIF of every frame, with its text), after the kill and after the next launch, which
// also removes the temporary files the kill left.
TEST_F(Program, AKillAsTheReplayIsWrittenLeavesNoBrokenGif) {
    constexpr size_t kLimit = 64 << 10;  // past every file the game writes before, short of the GIF
    m_runUnder = {"/usr/bin/prlimit", "--fsize=" + std::to_string(kLimit), "--core=0", "--"};
    Outcome killed =
        Run({"--fixed-step", "--seed", "11", "--frames", "1000", "--taps", Script("round.taps")});
    m_runUnder.clear();
    EXPECT_EQ(killed.signal, SIGXFSZ) << killed.err;
    EXPECT_NE(killed.err.find("SHARE: writing " + m_data + "/shared/skarvo-"), std::string::npos)
        << killed.err;
    size_t cut = 0;  // the GIF's bytes when the kill landed
    for (const std::string& name : List(m_data + "/shared"))
        if (name.find(".gif") != std::string::npos)
            cut = ReadBytes(m_data + "/shared/" + name).size();
    EXPECT_EQ(cut, kLimit) << "the kill did not land in the GIF";
    auto expectWhole = [&](const char* when) {
        for (const std::string& name : List(m_data + "/shared")) {
            const std::string path = m_data + "/shared/" + name;
            const bool gif = name.size() > 4 && name.compare(name.size() - 4, 4, ".gif") == 0;
            if (gif) {
                EXPECT_EQ(GifImageCount(ReadBytes(path)), 60) << when << ": " << name;
                EXPECT_TRUE(Exists(path.substr(0, path.size() - 4) + ".txt")) << when << ": " << name;
            } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
                const std::string text = ReadText(path);
                EXPECT_TRUE(text.find("#Skarvo") != std::string::npos && text.back() == '\n')
                    << when << ": " << text;
            }
        }
    };
    expectWhole("after the kill");
    Outcome again = Run({"--fixed-step", "--frames", "30"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    expectWhole("after the next launch");
    for (const std::string& name : List(m_data + "/shared"))
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name << " was left";
}

TEST_F(Program, PauseStopsTheFramesAndResumeGoesOn) {
    Outcome o = Run({"--fixed-step", "--frames", "700", "--taps", Script("pause.taps"), "--stats"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // Frames 300 to 359 are paused: nothing is drawn.
    EXPECT_NE(o.out.find("stats: 640 frames drawn"), std::string::npos) << o.out;
    std::string analytics = ReadText(m_data + "/analytics.jsonl");
    EXPECT_NE(analytics.find("Suspend"), std::string::npos) << analytics;
    UserData user;
    StatData stat;
    ASSERT_TRUE(LoadSave(&user, &stat));
    EXPECT_EQ(stat.roundsPlayed, 1);  // the round went on after the resume and ended
}

TEST_F(Program, AKillAtAnyMomentLeavesTheLastGoodSave) {
    // Rounds end (and save) about every 690 frames: each kill lands right after a
    // save the game was seen to make (the first, the second, ...), or at the start.
    std::mt19937 random(static_cast<u32>(time(nullptr)));
    std::uniform_int_distribution<int> afterSaves(0, 2);
    for (int kill = 0; kill < 3; kill++) {
        pid_t pid = Spawn({"--fixed-step", "--frames", "6000", "--taps", Script("rounds.taps")});
        ASSERT_GT(pid, 0);
        const int saves = afterSaves(random);
        SCOPED_TRACE("killed after " + std::to_string(saves) + " saves seen");
        ino_t last = Inode(SavePath());
        int seen = 0;
        bool ended = false;
        EXPECT_TRUE(WaitFor([&]() {
            ino_t now = Inode(SavePath());
            if (now != last && now != 0) {
                last = now;
                seen++;
            }
            ended = HasEnded(pid);
            return seen >= saves || ended;
        }));
        ::kill(pid, SIGKILL);
        Outcome o = Wait(pid);
        // Killed, or it had played all its frames and ended by itself before the kill.
        if (ended || o.signal != SIGKILL) {
            EXPECT_EQ(o.exitCode, 0) << o.err;
        }
        UserData user;
        StatData stat;
        EXPECT_TRUE(!Exists(SavePath()) || LoadSave(&user, &stat));
    }
    UserData before, after;
    StatData beforeStat, afterStat;
    const bool hadSave = Exists(SavePath());
    if (hadSave) {
        ASSERT_TRUE(LoadSave(&before, &beforeStat));
    }
    Outcome again = Run({"--fixed-step", "--frames", "60"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    for (const std::string& name : List(m_data))
        EXPECT_FALSE(IsSetAside(name)) << name;
    ASSERT_TRUE(LoadSave(&after, &afterStat));
    if (hadSave) {
        // The restart carried on from what was on disk.
        EXPECT_EQ(afterStat.roundsPlayed, beforeStat.roundsPlayed);
        EXPECT_EQ(afterStat.bestScore, beforeStat.bestScore);
        EXPECT_EQ(after.installTime, before.installTime);
    }
}

TEST_F(Program, ClosingTheWindowSavesAndEndsCleanly) {
    Outcome o = Run({"--fixed-step", "--frames", "5000", "--taps", Script("quit.taps"), "--stats"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.out.find("stats: 200 frames drawn"), std::string::npos) << o.out;  // not 5000
    UserData first, user;
    StatData firstStat, stat;
    ASSERT_TRUE(LoadSave(&first, &firstStat));
    // The next start reads that save as it is.
    Outcome again = Run({"--fixed-step", "--frames", "30"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    ASSERT_TRUE(LoadSave(&user, &stat));
    EXPECT_EQ(user.installTime, first.installTime);
    EXPECT_EQ(user.sessionCount, first.sessionCount + 1);
    for (const std::string& name : List(m_data))
        EXPECT_FALSE(IsSetAside(name)) << name;

    // A terminal's Ctrl-C or a stop request closes the game the same way, once it
    // has read the save (the sign: it wrote the save again).
    const ino_t before = Inode(SavePath());
    pid_t pid = Spawn({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitFor([&]() { return Inode(SavePath()) != before || HasEnded(pid); }));
    // While it runs, a second game on its data folder is refused.
    const std::string root = m_root;
    m_root += "/second";
    ASSERT_EQ(mkdir(m_root.c_str(), 0700), 0);
    Outcome second = Run({"--fixed-step", "--frames", "30"});
    m_root = root;
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("skarvo: already running with the data folder " + m_data), std::string::npos)
        << second.err;
    ::kill(pid, SIGTERM);
    Outcome stopped = Wait(pid);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
    EXPECT_EQ(stopped.signal, 0);
    UserData last;
    ASSERT_TRUE(LoadSave(&last, &stat));
    EXPECT_EQ(last.sessionCount, user.sessionCount + 1);
}

// A stop request before the save was read ends the game at once, without touching
// the save. The game holds at the last moment before it reads the save until the
// request has come (and says so: the sign to send it).
TEST_F(Program, AStopBeforeTheSaveIsReadLeavesItUntouched) {
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    const std::vector<u8> saved = ReadBytes(SavePath());
    const ino_t inode = Inode(SavePath());
    ASSERT_EQ(saved.size(), SaveState::kFileSize);
    m_extraEnv = {std::string("SKARVO_HOLD_FOR_STOP=") + kLongHold};
    pid_t pid = Spawn({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitFor([&]() {
        return ReadText(m_root + "/err.txt").find("skarvo: holding before the save is read\n") !=
                   std::string::npos ||
               HasEnded(pid);
    }));
    EXPECT_TRUE(TakesStopSignals(pid));
    ::kill(pid, SIGTERM);
    Outcome o = Wait(pid);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("skarvo: stopped before the game started"), std::string::npos) << o.err;
    EXPECT_EQ(Inode(SavePath()), inode);
    EXPECT_TRUE(ReadBytes(SavePath()) == saved);
    for (const std::string& name : List(m_data))
        EXPECT_FALSE(IsSetAside(name)) << name;
}

// A game started once with another save key sets the player's progress aside under a name that
// says so, and starts a save of its own; the next game, with the player's key again, sets that one
// aside too and says where the player's progress is. Nothing is lost, and the player's file,
// renamed back, opens as it was.
TEST_F(Program, AGameUnderAnotherKeySaysWhereTheProgressOfThisKeyIs) {
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    const std::vector<u8> players = ReadBytes(SavePath());
    ASSERT_EQ(players.size(), SaveState::kFileSize);

    m_extraEnv = {"SKARVO_SAVE_KEY=a key of another game"};
    Outcome other = Run({"--fixed-step", "--frames", "30"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    std::vector<std::string> aside;
    for (const std::string& name : List(m_data))
        if (IsSetAside(name))
            aside.push_back(name);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rfind("skarvo.save.other-key-", 0), 0u) << aside[0];
    const std::string kept = m_data + "/" + aside[0];
    EXPECT_TRUE(ReadBytes(kept) == players);
    EXPECT_NE(
        other.err.find("ALERT: Saved progress not opened: The save file does not open with the save key in "
                       "use (SKARVO_SAVE_KEY). It was kept as " +
                       kept),
        std::string::npos)
        << other.err;
    EXPECT_EQ(other.err.find("saved earlier"), std::string::npos) << other.err;
    const std::vector<u8> others = ReadBytes(SavePath());

    m_extraEnv.clear();
    Outcome again = Run({"--fixed-step", "--frames", "30"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("Progress saved earlier with this key is in " + kept +
                             ": to play on with it, quit and rename it to skarvo.save."),
              std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("SAVE: progress saved earlier with this save key is in " + kept),
              std::string::npos)
        << again.err;
    // Both are kept: the player's as it was, the other game's under a name of its own.
    std::vector<std::string> now;
    for (const std::string& name : List(m_data))
        if (IsSetAside(name))
            now.push_back(name);
    ASSERT_EQ(now.size(), 2u);
    for (const std::string& name : now)
        EXPECT_TRUE(ReadBytes(m_data + "/" + name) == (m_data + "/" + name == kept ? players : others))
            << name;

    ASSERT_EQ(rename(kept.c_str(), SavePath().c_str()), 0);
    Outcome renamed = Run({"--fixed-step", "--frames", "30"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    EXPECT_EQ(renamed.err.find("Saved progress not opened"), std::string::npos) << renamed.err;
    UserData user;
    StatData stat;
    EXPECT_TRUE(LoadSave(&user, &stat));
}

// The test holds act only on their exact form, "<seconds>s" (with "@<frames>" for the window's),
// and each ends by itself after its bound: any other value (0 and 1 included) is a game that runs
// and ends as without it, and no value makes the game wait for ever. Here every hold would be
// reached: the save cannot be written, so an alert is shown as the game ends. Each run is waited
// for to its end, never ended by the test.
TEST_F(Program, TheTestHoldsActOnlyOnTheirExactFormAndEndByThemselves) {
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((SavePath() + ".tmp").c_str(), 0700), 0);
    const char* const names[] = {"SKARVO_HOLD_FOR_STOP", "SKARVO_HOLD_LOADING", "SKARVO_HOLD_ALERTS",
                                 "SKARVO_HOLD_FOR_RESIZE"};
    const char* const signs[] = {"skarvo: holding before the save is read", "skarvo: loading held",
                                 "skarvo: alert held", "skarvo: held for a change of the window"};
    struct Case {
        const char* values[4];  // one for each hold, in the order of names; null: not set
        size_t holds;           // the holds the run makes, each of two seconds
    };
    const Case cases[] = {
        {{"0", "0", "0", "0"}, 0},
        {{"1", "1", "1", "1"}, 0},
        {{"", "", "", ""}, 0},
        {{"yes", "yes", "yes", "yes"}, 0},
        {{"2", "2", "2", "5"}, 0},                // no unit; the window's old form, a bare list of frames
        {{"0s", "0s", "0s", "0s@5"}, 0},          // no hold of no time
        {{"601s", "601s", "601s", "601s@5"}, 0},  // past the longest bound
        {{"2s ", "2 s", "+2s", "2s@"}, 0},        // near the form; the window's without a frame
        {{"2s", nullptr, nullptr, "2s"}, 1},      // the window's needs its frames
        {{nullptr, "2s", nullptr, nullptr}, 1},
        {{nullptr, nullptr, "2s", nullptr}, 1},
        {{nullptr, nullptr, nullptr, "2s@3,7"}, 2},
    };
    for (const Case& c : cases) {
        std::string settings;
        m_extraEnv.clear();
        for (size_t i = 0; i < 4; i++)
            if (c.values[i]) {
                m_extraEnv.push_back(std::string(names[i]) + "=" + c.values[i]);
                settings += " '" + m_extraEnv.back() + "'";
            }
        SCOPED_TRACE(settings);
        const auto start = std::chrono::steady_clock::now();
        Outcome o = Run({"--fixed-step", "--frames", "30"});
        const auto taken = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_NE(o.err.find("ALERT: Progress not saved"), std::string::npos) << o.err;
        size_t held = 0;
        for (const char* sign : signs)
            held += Count(o.err, sign);
        EXPECT_EQ(held, c.holds) << o.err;
        EXPECT_EQ(Count(o.err, "skarvo: test hold ended by itself after 2 s: "), c.holds) << o.err;
        EXPECT_GE(taken, std::chrono::seconds(2 * c.holds));
    }
}

// Whether the process holds the file at path open.
bool HoldsOpen(pid_t pid, const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = opendir(fds.c_str());
    bool held = false;
    while (struct dirent* e = d ? readdir(d) : nullptr) {
        char target[4096];
        const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        held |= n > 0 && std::string(target, size_t(n)) == path;
    }
    if (d)
        closedir(d);
    return held;
}

// The first stop waits behind a save that hangs (a disk that does not answer: the save's temporary
// file is a full pipe nobody reads); the second ends the game at once, by the signal, as a shell
// expects (exit status 130 or 143). The sign the first was taken: it is no longer pending for the
// process.
TEST_F(Program, ASecondStopWhileTheFirstIsHeldEndsTheGameAtOnce) {
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    const std::vector<u8> saved = ReadBytes(SavePath());
    ASSERT_EQ(saved.size(), SaveState::kFileSize);
    const std::string temp = SavePath() + ".tmp";
    ASSERT_EQ(mkfifo(temp.c_str(), 0600), 0);
    const int pipe = open(temp.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // the reader that never reads
    ASSERT_GE(pipe, 0);
    const std::vector<char> fill(4096, 'x');
    while (write(pipe, fill.data(), fill.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        pid_t pid = Spawn({});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(WaitFor([&]() { return HoldsOpen(pid, temp) || HasEnded(pid); }));
        ::kill(pid, signal);
        EXPECT_TRUE(WaitFor([&]() { return !InSignalMask(pid, "ShdPnd", signal); }));
        ::kill(pid, signal);
        Outcome o = Wait(pid);
        EXPECT_EQ(o.signal, signal) << o.err;
        EXPECT_EQ(o.exitCode, -1);
        EXPECT_NE(o.err.find("skarvo: stopped again: ended at once"), std::string::npos) << o.err;
        EXPECT_TRUE(ReadBytes(SavePath()) == saved);
    }
    close(pipe);
}

// A stop while the resources load (held until the loading is cancelled, as a slow load would be),
// or while an alert waits for a press nobody gives (a message box on a desktop, which the stop
// closes), ends the game without waiting for the rest; the game saves as at any stop, and an alert
// it shows then waits for nobody: its text goes to stderr.
TEST_F(Program, AStopDuringTheLoadingOrAnAlertEndsTheGameAndSaves) {
    struct Case {
        const char* name;
        bool fixedStep;  // the frame loop itself waits for the loading to end
        bool writable;
        const char* sign;  // what the stop comes after
    };
    const Case cases[] = {
        {"real time", false, true, "skarvo: loading held"},
        {"fixed step", true, true, "skarvo: loading held"},
        {"save cannot be written", true, false, "skarvo: loading held"},
        {"an alert held", true, false, "skarvo: alert held: Progress not saved"},
    };
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.writable) {
            ASSERT_TRUE(mkdir((SavePath() + ".tmp").c_str(), 0700) == 0 || errno == EEXIST);
        }
        const bool alert = strstr(c.sign, "alert") != nullptr;
        UserData before, user;
        StatData stat;
        ASSERT_TRUE(LoadSave(&before, &stat));
        const std::vector<u8> saved = ReadBytes(SavePath());
        m_extraEnv = {std::string("SKARVO_HOLD_ALERTS=") + kLongHold};
        if (!alert)
            m_extraEnv.push_back(std::string("SKARVO_HOLD_LOADING=") + kLongHold);
        pid_t pid =
            Spawn(c.fixedStep ? std::vector<std::string>{"--fixed-step"} : std::vector<std::string>{});
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(
            WaitFor([&]() { return ReadText(m_root + "/err.txt").find(c.sign) != std::string::npos; }));
        ::kill(pid, SIGTERM);
        Outcome o = Wait(pid);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(Count(o.err, "alert held"), alert ? 1u : 0u) << o.err;
        EXPECT_EQ(o.err.find("test hold ended by itself"), std::string::npos) << o.err;
        ASSERT_TRUE(LoadSave(&user, &stat));
        EXPECT_EQ(user.installTime, before.installTime);
        if (c.writable) {
            EXPECT_EQ(user.sessionCount, before.sessionCount + 1);  // this run's session was saved
            EXPECT_EQ(o.err.find("ALERT:"), std::string::npos) << o.err;
        } else {
            EXPECT_TRUE(ReadBytes(SavePath()) == saved);
            EXPECT_EQ(
                Count(o.err, "ALERT: Progress not saved: Your progress could not be saved in " + m_data), 1u)
                << o.err;
        }
    }
}

// One game per data folder: while another holds it, the game exits 1 and writes nothing.
TEST_F(Program, ASecondGameOnTheDataFolderWritesNothing) {
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    int held = open((m_data + "/skarvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    Outcome o = Run({"--fixed-step", "--frames", "30"});
    close(held);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("skarvo: already running with the data folder " + m_data + "\n"), std::string::npos)
        << o.err;
    EXPECT_EQ(List(m_data), std::vector<std::string>{"skarvo.lock"});
    EXPECT_EQ(ReadText(m_data + "/skarvo.lock"), "");
}

// The memory baseline of --stats is a bare context started while the game holds its data folder:
// it runs all the same and leaves the folder alone.
TEST_F(Program, ABareContextRunsBesideAGameOnTheDataFolder) {
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    int held = open((m_data + "/skarvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    Outcome o = Run({"--bare-context"});
    close(held);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("bare context: context made in "), std::string::npos) << o.out << o.err;
    EXPECT_EQ(List(m_data), std::vector<std::string>{"skarvo.lock"});
}

// The software driver moves the thread that makes its first screen onto every CPU of the machine
// in turn (to read the cache layout) and starts workers on all CPUs: a game started on one CPU
// beside busy ones would wait for a turn on each. It also puts its shader cache's thread at the
// lowest priority and joins it at exit: with the CPUs busy the game's end waited minutes for it.
// Every move its threads make stays on that CPU, and no thread's priority is lowered.
TEST_F(Program, EveryThreadStaysOnTheCpusAndAtThePriorityTheGameWasStartedWith) {
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    if (CPU_COUNT(&mine) < 2)
        GTEST_SKIP() << "the test runs on one CPU: no other CPU to stray to";
    int cpu = 0;
    while (!CPU_ISSET(cpu, &mine))
        cpu++;
    const std::string moves = m_root + "/affinity.txt", priorities = m_root + "/priority.txt";
    const char* asan = getenv("ASAN_OPTIONS");
    // The sanitizer runtime wants to be the first library; the recorder comes before it.
    m_extraEnv = {std::string("LD_PRELOAD=") + THREAD_RECORDER, "AFFINITY_RECORDER_LOG=" + moves,
                  "PRIORITY_RECORDER_LOG=" + priorities,
                  std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // the game inherits it
    const pid_t pid = Spawn({"--bare-context"});
    ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
    Outcome o = Wait(pid);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadText(priorities), "") << "a thread's priority was lowered";
    const std::string made = ReadText(moves);
    if (made.empty())
        GTEST_SKIP() << "no thread of the game was moved at all (another driver or CPU)";
    for (size_t at = 0, end; at < made.size(); at = end + 1) {
        end = made.find('\n', at);
        EXPECT_EQ(made.substr(at, end - at), std::to_string(cpu)) << "every move:\n" << made;
    }
}

// A save that cannot be written is told once (through the alert stand-in, which a
// headless run logs), stderr keeps every failure, and the game plays on to a clean end.
TEST_F(Program, ASaveThatCannotBeWrittenIsToldOnceAndTheGameGoesOn) {
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((SavePath() + ".tmp").c_str(), 0700), 0);  // the save cannot be made
    Outcome o = Run({"--fixed-step", "--frames", "200", "--taps", Script("menu.taps"), "--stats"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("stats: 200 frames drawn at 320x480"), std::string::npos) << o.out;
    // The memory baseline is a bare context in the same window as the game's.
    EXPECT_NE(o.out.find("only makes the same context, at 320x480)"), std::string::npos) << o.out;
    EXPECT_GE(Count(o.err, "SAVE: cannot create " + SavePath() + ".tmp (Is a directory)"), 2u) << o.err;
    EXPECT_EQ(Count(o.err, "ALERT: Progress not saved: Your progress could not be saved in " + m_data +
                               ": Is a directory."),
              1u)
        << o.err;
    EXPECT_FALSE(Exists(SavePath()));
}

// Everything the two runs leave is the same, file by file: the save, the analytics
// log with its times, the databases with the cloud record of a logged-in player, the shared
// GIF and text under their dated names. A third run, in a real window that is resized from
// outside at several frames (on the menu, in the round and after it, wider and narrower, back to
// the first size before the touches that aim at buttons), leaves the same files too: nothing a
// window's size causes may take the round's random numbers.
TEST_F(Program, TheSameSeedAndTapsGiveTheSameRun) {
    m_extraEnv = {"SKARVO_NETWORK=online"};  // the cloud store is a local file all the same
    const std::vector<std::string> args = {"--fixed-step",      "--seed", "1234", "--frames", "900", "--taps",
                                           Script("round.taps")};
    auto freshDataFolder = [&]() {
        std::system(("rm -rf '" + m_data + "'").c_str());
        ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
        std::ofstream(m_data + "/social.json")
            << R"({"login": "success", "user": {"id": "4242", "first_name": "Ana"}, "friends": []})";
    };
    auto expectSameFiles = [](std::map<std::string, std::string>& a, std::map<std::string, std::string>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            EXPECT_EQ(x->first, y->first);
            EXPECT_TRUE(x->second == y->second) << x->first << " differs";
        }
    };
    std::vector<std::map<std::string, std::string>> folders;
    std::vector<std::vector<u8>> shots;
    for (int run = 0; run < 2; run++) {
        freshDataFolder();
        const std::string shot = m_root + "/run" + std::to_string(run) + ".png";
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--screenshot", shot});
        Outcome o = Run(all);
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(Count(o.err, "CLOUD: Initial cloud save: objectid: "), 1u) << o.err;
        folders.push_back(Contents(m_data));
        shots.push_back(ReadBytes(shot));
    }
    ASSERT_EQ(folders[0]["skarvo.save"].size(), SaveState::kFileSize);
    expectSameFiles(folders[0], folders[1]);
    size_t gifs = 0;
    for (const auto& file : folders[0])
        gifs += file.first.rfind("shared/skarvo-", 0) == 0 && file.first.size() > 4 &&
                file.first.compare(file.first.size() - 4, 4, ".gif") == 0;
    EXPECT_EQ(gifs, 1u) << "the run shared its replay";
    EXPECT_NE(folders[0]["analytics.jsonl"].find("\"t\":17672256"), std::string::npos);
    EXPECT_FALSE(shots[0].empty());
    EXPECT_TRUE(shots[0] == shots[1]);
    UserData user;
    StatData stat;
    ASSERT_TRUE(LoadSave(&user, &stat));
    EXPECT_EQ(stat.roundsPlayed, 1);  // the runs played a round, not only the menu

    if (std::string why = XServer::Missing(); !why.empty())
        GTEST_SKIP() << "the run with a resized window: " << why;
    XServer x;
    ASSERT_TRUE(x.Started()) << x.Error();
    struct Change {
        unsigned frame;
        int width, height;
    };
    const Change changes[] = {
        {40, 640, 360},   // the menu, wide
        {120, 320, 480},  // back, before the play button is touched
        {240, 720, 480},  // the round, wider
        {420, 480, 480},  // narrower
        {640, 320, 480},  // back, before the summary's share button is touched
    };
    std::string holds;
    for (const Change& c : changes)
        holds += (holds.empty() ? "" : ",") + std::to_string(c.frame);
    freshDataFolder();
    m_headless = false;
    m_extraEnv = x.GameEnvironment(
        {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "SKARVO_NETWORK=online", "HOME=" + m_root,
         std::string("SKARVO_HOLD_FOR_RESIZE=") + kLongHold + "@" + holds},
        m_root);
    pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    for (const Change& c : changes) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const std::string sign = "held for a change of the window at frame " + std::to_string(c.frame) + " ";
        EXPECT_TRUE(WaitFor([&]() {
            return ReadText(m_root + "/err.txt").find(sign) != std::string::npos || HasEnded(pid);
        }));
        const std::string window = x.ShownWindowOf(pid);
        ASSERT_FALSE(window.empty()) << ReadText(m_root + "/err.txt");
        EXPECT_TRUE(x.Resize(window, c.width, c.height));
    }
    Outcome resized = Wait(pid);
    ASSERT_EQ(resized.exitCode, 0) << resized.err;
    EXPECT_EQ(Count(resized.err, "held for a change of the window"), std::size(changes)) << resized.err;
    EXPECT_EQ(resized.err.find("test hold ended by itself"), std::string::npos) << resized.err;
    std::map<std::string, std::string> after = Contents(m_data);
    expectSameFiles(folders[0], after);
}

// A pack that is damaged, cut short or missing: the installation error, exit 1, the save left
// whole and the error in the analytics log. Each case is a test of its own: every one launches the
// game twice, which takes a while on a crowded machine.
enum class PackFault {
    DamagedAt200000,
    FontDescriptions,
    Sound,
    JapaneseFont,
    CutShort,
    Missing,
    Signature,
    Appended
};

class DamagedPack : public Program, public ::testing::WithParamInterface<PackFault> {};

TEST_P(DamagedPack, IsReportedAndTheSaveStaysWhole) {
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    const std::vector<u8> saved = ReadBytes(SavePath());
    ASSERT_EQ(saved.size(), SaveState::kFileSize);

    // A bundle of its own: the program beside the pack of the case.
    const std::string bundle = m_root + "/bundle";
    ASSERT_EQ(mkdir(bundle.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((bundle + "/media").c_str(), 0700), 0);
    ASSERT_EQ(std::system(("cp '" + kProgram + "' '" + bundle + "/skarvo'").c_str()), 0);
    const std::string built = std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack";
    const std::vector<u8> pack = ReadBytes(built);
    ASSERT_GT(pack.size(), 200008u);
    // 8 bytes overwritten in the middle of an entry, where the entry lies in the pack.
    auto damagedIn = [&](const char* name) {
        u8 key[PackKey::kMaxKeyLength];
        std::vector<u8> bytes =
            PackDamagedIn(built, pack, key, PackKey::Build(key, PackKey::kMaxKeyLength), name);
        EXPECT_FALSE(bytes == pack) << name;
        return bytes;
    };
    // The loading screen's fonts; the font descriptions read at the start; a sound the first
    // frames do not play; the Japanese font, which nothing reads in this locale, in a run of two
    // frames that ends before the game is set up.
    std::vector<u8> bytes;
    const char* frames = "120";
    // What the message names (the entry, or the pack) and says is wrong with it.
    std::string names = "media\\", wrong = ": data does not inflate to its size (";
    switch (GetParam()) {
        case PackFault::DamagedAt200000:
            bytes = pack;
            std::fill(bytes.begin() + 200000, bytes.begin() + 200008, u8{0x5A});
            break;
        case PackFault::FontDescriptions:
            bytes = damagedIn("media\\fontpack.xml");
            names = "media\\fontpack.xml";
            break;
        case PackFault::Sound:
            bytes = damagedIn("media\\sound\\1013.wem");
            names = "media\\sound\\1013.wem";
            break;
        case PackFault::JapaneseFont:
            bytes = damagedIn("media\\locale\\japanese\\fonts\\fonts.png");
            frames = "2";
            names = "media\\locale\\japanese\\fonts\\fonts.png";
            break;
        case PackFault::CutShort:
            bytes.assign(pack.begin(), pack.begin() + 4096);
            wrong = ": data lies outside the file.";  // the first entry beyond the cut
            break;
        case PackFault::Missing:
            names = bundle + "/media/media_ios.pack";
            wrong = ": cannot open (No such file or directory).";
            break;
        case PackFault::Appended: {
            bytes = pack;
            std::mt19937 random(49);
            for (int n = 0; n < 4096; n++)
                bytes.push_back(u8(random()));
            names = bundle + "/media/media_ios.pack";
            wrong = ": 4096 bytes past the last entry's data (damaged pack).";
            break;
        }
        case PackFault::Signature:
            bytes = pack;
            bytes[5] ^= 0x01;
            names = bundle + "/media/media_ios.pack";
            wrong = ": the header's signature is not a pack's (damaged pack).";
            break;
    }
    if (!bytes.empty()) {
        FILE* f = fopen((bundle + "/media/media_ios.pack").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    Outcome o = Run({"--fixed-step", "--frames", frames}, bundle + "/skarvo");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.signal, 0);  // no abort, no core
    EXPECT_NE(o.err.find("There appears to be a problem with your installation"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("resources: " + bundle + "/media/media_ios.pack"), std::string::npos) << o.err;
    // The message, which is also the box's text, names the entry and says what is wrong with it.
    const std::string message =
        "skarvo: There appears to be a problem with your installation. Please try reinstalling the game. "
        "What "
        "is wrong: " +
        names;
    const size_t at = o.err.find(message);
    ASSERT_NE(at, std::string::npos) << o.err;
    EXPECT_NE(o.err.find(wrong, at + message.size()), std::string::npos) << o.err;
    EXPECT_LT(o.err.find(wrong, at + message.size()), o.err.find('\n', at)) << o.err;
    EXPECT_TRUE(ReadBytes(SavePath()) == saved);
    // Entries nothing was made of are counted in one line, not named one a line.
    EXPECT_EQ(Count(o.err, "LOADING: nothing was made for"), 0u) << o.err;
    EXPECT_LE(Count(o.err, " failed: nothing was made of "), 1u) << o.err;
    // It reached the analytics log as an error report.
    EXPECT_EQ(Count(ReadText(m_data + "/analytics.jsonl"), "Exception: There appears to be a problem"), 1u);
}

std::string PackFaultName(const ::testing::TestParamInfo<PackFault>& info) {
    static const char* const kNames[] = {"DamagedAt200000", "FontDescriptions", "Sound",     "JapaneseFont",
                                         "CutShort",        "Missing",          "Signature", "Appended"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Program, DamagedPack,
                         ::testing::Values(PackFault::DamagedAt200000, PackFault::FontDescriptions,
                                           PackFault::Sound, PackFault::JapaneseFont, PackFault::CutShort,
                                           PackFault::Missing, PackFault::Signature, PackFault::Appended),
                         PackFaultName);

TEST_F(Program, NoOpenGLIsReportedAndTheSaveStaysWhole) {
    ASSERT_EQ(Run({"--fixed-step", "--frames", "30"}).exitCode, 0);
    const std::vector<u8> saved = ReadBytes(SavePath());
    // EGL finds no driver at all.
    m_extraEnv = {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json"};
    Outcome o = Run({"--frames", "30"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.err.find("skarvo: The game's window cannot be opened: no OpenGL ES 1.1 context"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(ReadBytes(SavePath()) == saved);
}

}  // namespace
