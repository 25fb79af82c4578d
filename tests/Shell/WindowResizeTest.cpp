// The skarvo program in a real window on a private X server, its window changed from outside the
// game (xdotool) while it runs: on the main menu, in the middle of a round, on the summary,
// minimised and restored, made tiny and large again. The game holds at a named frame of its
// fixed-step run until the window has changed (SKARVO_HOLD_FOR_RESIZE, its line on stderr is the
// sign to act on), so each change lands at the same moment every time. Its last frame (its own
// --screenshot) must look like the last frame of a run started at the new size: the same layout,
// nothing stretched, no black bars. Windows are small (a quarter of the game's pixels or so) to
// keep each run short: the layout depends on the window's shape, not on its pixels.
#include "../Support/TempFolder.h"
#include "../Support/XServer.h"

#include <gtest/gtest.h>

#include <SOIL/SOIL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(TESSAM_BINARY_DIR) + "/skarvo";
const std::string kScripts = SHELL_TAPS_DIR;

struct Size {
    int width, height;
};

// What the test does to the window when the game holds: a new size, or minimise and restore.
struct Change {
    unsigned frame;
    Size size;  // {0, 0}: minimise, then restore
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A picture as RGB rows, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool ReadPicture(const std::string& path, Picture* out) {
    int channels = 0;
    unsigned char* pixels =
        SOIL_load_image(path.c_str(), &out->width, &out->height, &channels, SOIL_LOAD_RGB);
    if (!pixels)
        return false;
    out->rgb.assign(pixels, pixels + static_cast<size_t>(out->width) * out->height * 3);
    SOIL_free_image_data(pixels);
    return true;
}

// How far two pictures of one size are apart, cell by cell: each 16 x 16 cell's mean colour in
// one against the other (the largest of the three channels' differences, 0 to 255). A layout
// that did not follow the window (stretched, shifted, bars) moves whole cells; a crowd member
// or a coin placed by a different random draw changes a few.
struct Difference {
    double mean = 0;      // over all cells
    double farShare = 0;  // the share of cells more than kFar apart
    static constexpr double kFar = 48;
};

Difference Compare(const Picture& a, const Picture& b) {
    constexpr int kCell = 16;
    Difference d;
    int cells = 0, far = 0;
    for (int cy = 0; cy < a.height; cy += kCell) {
        for (int cx = 0; cx < a.width; cx += kCell) {
            double sum[2][3] = {};
            int n = 0;
            for (int y = cy; y < std::min(a.height, cy + kCell); y++)
                for (int x = cx; x < std::min(a.width, cx + kCell); x++, n++)
                    for (int k = 0; k < 3; k++) {
                        sum[0][k] += a.At(x, y)[k];
                        sum[1][k] += b.At(x, y)[k];
                    }
            double worst = 0;
            for (int k = 0; k < 3; k++)
                worst = std::max(worst, std::fabs(sum[0][k] - sum[1][k]) / n);
            d.mean += worst;
            far += worst > Difference::kFar;
            cells++;
        }
    }
    d.mean /= cells;
    d.farShare = static_cast<double>(far) / cells;
    return d;
}

// Whether the picture has a black band along an edge: a row (column) at the edge whose pixels
// are all near black. The game's frame runs the backdrop to every edge of the window.
bool HasBlackEdge(const Picture& p) {
    auto black = [&p](int x, int y) {
        const unsigned char* c = p.At(x, y);
        return c[0] < 8 && c[1] < 8 && c[2] < 8;
    };
    auto blackRow = [&](int y) {
        for (int x = 0; x < p.width; x++)
            if (!black(x, y))
                return false;
        return true;
    };
    auto blackColumn = [&](int x) {
        for (int y = 0; y < p.height; y++)
            if (!black(x, y))
                return false;
        return true;
    };
    return blackRow(0) || blackRow(p.height - 1) || blackColumn(0) || blackColumn(p.width - 1);
}

// The touch script for a start at another size: the taps land on the same buttons. The game
// area (1024 units tall, at least 2/3 as wide, at most as wide as tall) is centred in the window
// and scaled to its height, or to its width where the window is narrower than 2:3; the buttons
// the scripts tap lie on the area's centre line or are placed from its centre.
std::string ScriptForSize(const std::string& script, Size from, Size to) {
    auto scale = [](Size s) { return std::min(s.height / 1024.0, s.width / (1024.0 * 2.0 / 3.0)); };
    const double sFrom = scale(from), sTo = scale(to);
    std::istringstream in(ReadFile(script));
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        unsigned frame;
        std::string action;
        double x, y;
        if (!(fields >> frame >> action >> x >> y)) {
            out << line << "\n";
            continue;
        }
        x = 0.5 + (x - 0.5) * from.width / sFrom * sTo / to.width;
        y = 0.5 + (y - 0.5) * from.height / sFrom * sTo / to.height;
        out << frame << " " << action << " " << x << " " << y << "\n";
    }
    return out.str();
}

class WindowResize : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = XServer::Missing(); !why.empty())
            GTEST_SKIP() << why;
        // One server each: with no window manager the focus follows the pointer, and a second
        // window over the first would take it away (the game pauses when it loses the focus).
        for (auto* x : {&m_x, &m_freshX}) {
            *x = std::make_unique<XServer>();
            ASSERT_TRUE((*x)->Started()) << (*x)->Error();
        }
        m_root = MakeTempDir("skarvo-resize");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override {
        if (!HasFailure())
            RemoveTree(m_root);
        else if (!m_root.empty())
            printf("kept for a look: %s\n", m_root.c_str());
    }

    // Starts the game in a window of the given size on the test's X server, on the fixed step.
    pid_t Spawn(const XServer& x, const std::string& name, Size size, unsigned frames,
                const std::string& script, const std::vector<Change>& changes) {
        const std::string dir = m_root + "/" + name;
        std::vector<std::string> args = {
            kProgram,       "--fixed-step",
            "--seed",       "11",
            "--data-dir",   dir + "/data",
            "--window",     std::to_string(size.width) + "x" + std::to_string(size.height),
            "--frames",     std::to_string(frames),
            "--screenshot", dir + "/shot.png"};
        if (!script.empty()) {
            args.push_back("--taps");
            args.push_back(script);
        }
        std::string holds;
        for (const Change& c : changes)
            holds += (holds.empty() ? "" : ",") + std::to_string(c.frame);
        std::vector<std::string> own = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                        "SKARVO_NETWORK=offline", "HOME=" + m_root};
        if (!holds.empty())
            own.push_back("SKARVO_HOLD_FOR_RESIZE=" + holds);
        std::system(("mkdir -p '" + dir + "'").c_str());
        std::vector<std::string> env = x.GameEnvironment(own, dir);
        std::vector<char*> argv, envp;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << kProgram;
        return rc == 0 ? pid : -1;
    }

    // Makes each change when the game holds for it, then waits for the game's exit (code 0).
    void Drive(const XServer& x, const std::string& name, pid_t pid, const std::vector<Change>& changes) {
        const std::string err = m_root + "/" + name + "/err.txt";
        size_t held = 0;
        for (const Change& c : changes) {
            const std::string sign = "held for a change of the window at frame " + std::to_string(c.frame);
            // The game's line, or its end (a failure: it never held).
            while (ReadFile(err).find(sign) == std::string::npos && !Ended(pid))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_NE(ReadFile(err).find(sign), std::string::npos) << name << ": " << ReadFile(err);
            const std::string window = x.ShownWindowOf(pid);
            ASSERT_FALSE(window.empty()) << name << ": no window of the game's";
            if (c.size.width == 0) {
                ASSERT_TRUE(x.Minimise(window));
                ASSERT_TRUE(x.Restore(window));
            } else {
                ASSERT_TRUE(x.Resize(window, c.size.width, c.size.height));
            }
            held++;
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << ": " << ReadFile(err);
        EXPECT_EQ(held, changes.size());
    }

    bool Ended(pid_t pid) {
        siginfo_t info;
        info.si_pid = 0;
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    }

    // Plays the script from a start at `start` with the changes, and from a start at the size
    // the changes end in (both at once), then compares their last frames.
    void ExpectLikeAStartAtTheNewSize(const char* what, Size start, unsigned frames, const char* script,
                                      const std::vector<Change>& changes) {
        Size end = start;
        for (const Change& c : changes)
            if (c.size.width > 0)
                end = c.size;
        std::string changedScript, freshScript;
        if (script) {
            changedScript = kScripts + "/" + script;
            freshScript = m_root + "/fresh.taps";
            std::ofstream(freshScript) << ScriptForSize(changedScript, start, end);
        }
        pid_t fresh = Spawn(*m_freshX, "fresh", end, frames, freshScript, {});
        pid_t changed = Spawn(*m_x, "changed", start, frames, changedScript, changes);
        ASSERT_GT(fresh, 0);
        ASSERT_GT(changed, 0);
        Drive(*m_x, "changed", changed, changes);
        Drive(*m_freshX, "fresh", fresh, {});

        Picture a, b;
        ASSERT_TRUE(ReadPicture(m_root + "/changed/shot.png", &a)) << what;
        ASSERT_TRUE(ReadPicture(m_root + "/fresh/shot.png", &b)) << what;
        ASSERT_EQ(a.width, end.width) << what << ": the last frame is not drawn at the window's size";
        ASSERT_EQ(a.height, end.height) << what;
        ASSERT_EQ(b.width, end.width) << what;
        ASSERT_EQ(b.height, end.height) << what;
        EXPECT_FALSE(HasBlackEdge(a)) << what << ": a black band along an edge";
        const Difference d = Compare(a, b);
        printf("%s: cells apart by %.2f on average, %.1f%% of them far apart\n", what, d.mean,
               d.farShare * 100);
        EXPECT_LT(d.mean, 4.0) << what << ": not laid out as a start at " << end.width << "x" << end.height;
        EXPECT_LT(d.farShare, 0.03) << what << ": not laid out as a start at " << end.width << "x"
                                    << end.height;
    }

    std::unique_ptr<XServer> m_x, m_freshX;  // the changed run's server, the fresh run's
    std::string m_root;
};

// The main menu is up by frame 160 (the loading screen's 2.6 s); wide, then a new wide size.
TEST_F(WindowResize, TheMainMenuMadeWideIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("menu", {320, 480}, 200, nullptr, {{180, {640, 360}}});
}

// Minimised and restored, then made tiny (64 x 64) and large again: the menu comes back as a
// start at the last size.
TEST_F(WindowResize, AMenuMinimisedRestoredMadeTinyAndLargeAgainComesBackRight) {
    ExpectLikeAStartAtTheNewSize("menu after minimise and tiny", {320, 480}, 210, nullptr,
                                 {{170, {0, 0}}, {175, {64, 64}}, {185, {480, 270}}});
}

// In the middle of a round (its taps start at frame 260), made wide.
TEST_F(WindowResize, ARoundMadeWideWhileItRunsIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("round", {320, 480}, 450, "round.taps", {{400, {640, 360}}});
}

// The summary (up from frame 760 or so, after the skater's fall), made tall, then back to the
// game's own shape: the replay's square, the buttons and the frame as a start at that size.
TEST_F(WindowResize, TheSummaryMadeTallAndBackIsLaidOutAsAStartAtThatSize) {
    ExpectLikeAStartAtTheNewSize("summary", {320, 480}, 830, "round.taps",
                                 {{780, {320, 694}}, {800, {360, 540}}});
}

}  // namespace
