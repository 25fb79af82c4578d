// The skarvo program in a real window on a private X server (Xvfb), with an alert on screen, ended
// from outside: one stop (a SIGTERM, a Ctrl-C) closes the box and the game saves and exits 0, the
// box of a damaged pack's error as any other; a second stop while that is under way ends it by the
// signal; killed outright, it is gone at once.
// Within 2 s of its end no process it started is left and no window of its is on the server. The
// test is the reaper of the game's orphans (PR_SET_CHILD_SUBREAPER): whatever the game leaves
// running becomes a child of the test. Under a window manager (openbox), the box belongs to the
// game's window and stays above it whatever is done to the game's window, which stays drawn at its
// new size. A window destroyed from outside and a display that goes away are stops too.
#include "../Support/SpawnToFiles.h"
#include "../Support/TempFolder.h"
#include "../Support/XGrab.h"
#include "../Support/XServer.h"

#include "Game/State/ByteSpanStream.h"
#include "Game/State/SaveState.h"
#include "Platform/Process/ReadAll.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(TESSAM_BINARY_DIR) + "/skarvo";
const char kAlertTitle[] = "Progress not saved";
const char kSaveAsideTitle[] = "Saved progress not opened";
const char kErrorTitle[] = "Skarvo";  // the box of an error that stops the game

// A file's bytes, or what could be read of them: a process's files under /proc fail to read
// (ESRCH) once it has ended between the open and the read, which is no fault here.
std::string ReadFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    plat::ReadAll(fd, 0, &text);
    close(fd);
    return text;
}

struct Process {
    pid_t pid = 0, parent = 0;
    char state = 0;
};

std::vector<Process> Processes() {
    std::vector<Process> all;
    DIR* proc = opendir("/proc");
    if (!proc)
        return all;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t end = stat.rfind(')');  // the name may hold anything
        Process p;
        p.pid = pid;
        if (end != std::string::npos && sscanf(stat.c_str() + end + 1, " %c %d", &p.state, &p.parent) == 2)
            all.push_back(p);
    }
    closedir(proc);
    return all;
}

// Every process below the root, at any depth.
std::vector<pid_t> DescendantsOf(pid_t root) {
    const std::vector<Process> all = Processes();
    std::vector<pid_t> found = {root};
    for (size_t at = 0; at < found.size(); at++)
        for (const Process& p : all)
            if (p.parent == found[at])
                found.push_back(p.pid);
    found.erase(found.begin());
    return found;
}

// The children of this test that still run but those named; children that have ended are
// reaped (orphans of the game come to the test, their reaper).
std::vector<pid_t> RunningChildren(const std::vector<pid_t>& but) {
    std::vector<pid_t> running;
    for (const Process& p : Processes()) {
        if (p.parent != getpid() || std::count(but.begin(), but.end(), p.pid))
            continue;
        if (p.state == 'Z')
            waitpid(p.pid, nullptr, WNOHANG);
        else
            running.push_back(p.pid);
    }
    return running;
}

bool Running(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

std::string Describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t pid : pids) {
        std::string line = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        text += "\n  " + std::to_string(pid) + ": " + line;
    }
    return text;
}

bool InSignalMask(pid_t pid, const char* field, int signal) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const std::string name = std::string(field) + ":\t";
    const size_t at = status.find(name);
    return at != std::string::npos &&
           (strtoull(status.c_str() + at + name.size(), nullptr, 16) >> (signal - 1)) & 1;
}

// Polls until the condition holds or the time is up; a test's own wait for a sign is bounded
// only by the test's time limit.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::minutes(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The save file read back by the game's own reader: whole (its size) and clean.
bool SaveIsWhole(const std::string& path) {
    const std::string bytes = ReadFile(path);
    if (bytes.size() != SaveState::kFileSize)
        return false;
    ByteSpanStream stream(reinterpret_cast<const u8*>(bytes.data()), static_cast<i32>(bytes.size()));
    SaveLoadReport report;
    SaveState::Instance()->Load(&stream, &report);
    return report.IsClean();
}

// What the screen shows where the window is: the shares of its pixels that are pure black and
// pure white (a window nobody draws is one or the other, or shows what was over it before), and
// the pixels themselves (0xRRGGBB, row by row).
struct Shares {
    double black = 1, white = 1;
    std::vector<unsigned long> pixels;
};

// The share of pixels of two pictures of one size that differ by more than `by` in a channel (1
// when the sizes differ).
double ShareDiffering(const Shares& a, const Shares& b, int by) {
    if (a.pixels.empty() || a.pixels.size() != b.pixels.size())
        return 1;
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        for (int shift : {0, 8, 16}) {
            const int d = int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF);
            if (d > by || d < -by) {
                differing++;
                break;
            }
        }
    return double(differing) / double(a.pixels.size());
}

Shares SharesOnScreen(const XServer& x, unsigned long window) {
    Shares shares;
    Grabbed shot;
    if (!GrabWindow(x.Display(), window, GrabFrom::Screen, &shot))
        return shares;
    const size_t all = shot.pixels.size();
    shares.black = double(std::count(shot.pixels.begin(), shot.pixels.end(), 0ul)) / double(all);
    shares.white = double(std::count(shot.pixels.begin(), shot.pixels.end(), 0xFFFFFFul)) / double(all);
    shares.pixels = std::move(shot.pixels);
    return shares;
}

// Puts a plain white window over the window (one of the test's, which no window manager moves
// and which lies above every other), waits until the screen shows it there, and takes it away: the
// window under it is uncovered, and shows white until its program draws it again.
bool CoverAndUncover(const XServer& x, unsigned long window) {
    Display* display = XOpenDisplay(x.Display().c_str());
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    Window child;
    int left = 0, top = 0;
    bool covered = false;
    if (XGetWindowAttributes(display, window, &a) &&
        XTranslateCoordinates(display, window, root, 0, 0, &left, &top, &child)) {
        XSetWindowAttributes set{};
        set.override_redirect = True;
        set.background_pixel = WhitePixel(display, DefaultScreen(display));
        const Window cover =
            XCreateWindow(display, root, left, top, unsigned(a.width), unsigned(a.height), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
        XMapRaised(display, cover);
        XSync(display, False);
        covered =
            WaitUntil([&]() { return SharesOnScreen(x, window).white > 0.5; }, std::chrono::seconds(60));
        XDestroyWindow(display, cover);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return covered;
}

class AlertWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = XServer::Missing(); !why.empty())
            GTEST_SKIP() << why;
        m_root = MakeTempDir("skarvo-alert");
        ASSERT_FALSE(m_root.empty());
        m_data = m_root + "/data";
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    void TearDown() override {
        if (!HasFailure())
            RemoveTree(m_root);
        else if (!m_root.empty())
            printf("kept for a look: %s\n", m_root.c_str());
    }

    // The game in a window on the server, offline, with its own programs found beside it (none
    // of the test's SKARVO_ settings), its output in files.
    pid_t StartGame(const XServer& x, const std::string& program = kProgram,
                    const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {program, "--data-dir", m_data, "--window", "320x480"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<std::string> own = {"SDL_AUDIODRIVER=dummy", "SKARVO_NETWORK=offline", "HOME=" + m_root};
        own.insert(own.end(), m_extraEnv.begin(), m_extraEnv.end());
        const std::vector<std::string> env = x.GameEnvironment(own, m_root);
        int rc = 0;
        const pid_t pid = SpawnToFiles(args, env, m_root + "/out.txt", m_root + "/err.txt", &rc);
        EXPECT_EQ(rc, 0) << strerror(rc);
        return rc == 0 ? pid : -1;
    }
    std::string Err() const { return ReadFile(m_root + "/err.txt"); }
    std::string SavePath() const { return m_data + "/skarvo.save"; }
    // A save file that does not open: the game keeps it aside and says so in an alert as it
    // starts, which waits for the player to close it.
    void DamageTheSave() {
        mkdir(m_data.c_str(), 0700);
        std::ofstream(SavePath(), std::ios::binary) << std::string(SaveState::kFileSize, 'x');
    }
    // A copy of the game beside a damaged pack (8 bytes overwritten in an entry's data): the
    // game stops within its first seconds with the installation error, in a box. Returns the
    // copy's path.
    std::string BundleWithDamagedPack() {
        const std::string bundle = m_root + "/bundle";
        mkdir(bundle.c_str(), 0700);
        mkdir((bundle + "/media").c_str(), 0700);
        std::string pack = ReadFile(std::string(TESSAM_BINARY_DIR) + "/media/media_ios.pack");
        EXPECT_GT(pack.size(), 200008u);
        if (pack.size() > 200008u)
            std::fill(pack.begin() + 200000, pack.begin() + 200008, '\x5A');
        std::ofstream(bundle + "/media/media_ios.pack", std::ios::binary) << pack;
        std::ofstream(bundle + "/skarvo", std::ios::binary) << ReadFile(kProgram);
        EXPECT_EQ(chmod((bundle + "/skarvo").c_str(), 0700), 0);
        EXPECT_EQ(symlink((std::string(TESSAM_BINARY_DIR) + "/skarvo-alert").c_str(),
                          (bundle + "/skarvo-alert").c_str()),
                  0);
        return bundle + "/skarvo";
    }
    // The first save, once the game's resources are loaded and proved: the sign that it runs.
    void AwaitFirstSave(pid_t game) {
        int status = 0;
        ASSERT_TRUE(WaitUntil([&]() {
            return SaveIsWhole(SavePath()) || waitpid(game, &status, WNOHANG) == game;
        })) << Err();
        ASSERT_TRUE(SaveIsWhole(SavePath())) << status << "\n" << Err();
    }
    // Waits for the alert's window (or for the game's end, or its word that it has no box).
    std::string AwaitAlert(const XServer& x, pid_t game, const char* title) {
        int status = 0;
        auto noBox = [&]() { return Err().find("no message box") != std::string::npos; };
        auto box = [&]() { return x.WindowNamed(title); };
        bool ended = false;
        WaitUntil(
            [&]() { return !box().empty() || noBox() || (ended = waitpid(game, &status, WNOHANG) == game); });
        EXPECT_FALSE(box().empty()) << (noBox() ? "the game could not show its alert"
                                        : ended ? "the game ended with " + std::to_string(status) +
                                                      " before its alert"
                                                : "no alert")
                                    << ":\n"
                                    << Err();
        return box();
    }

    std::string m_root, m_data;
    std::vector<std::string> m_extraEnv;  // more of the game's environment
};

TEST_F(AlertWindow, AGameEndedWithItsAlertUpLeavesNoProcessAndNoWindow) {
    XServer x;
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::vector<std::string> serverWindows = x.TopLevelWindows();
    const std::vector<pid_t> ours = RunningChildren({});  // the X server
    struct Case {
        const char* how;
        int signal, times;
        bool pack = false;  // the box of a damaged pack's error, not of a damaged save
    };
    const Case cases[] = {
        {"a SIGTERM", SIGTERM, 1},
        {"a Ctrl-C", SIGINT, 1},
        {"two SIGTERMs", SIGTERM, 2},
        {"Ctrl-C twice", SIGINT, 2},
        {"killed", SIGKILL, 1},
        {"a SIGTERM, damaged pack", SIGTERM, 1, true},
        {"Ctrl-C twice, damaged pack", SIGINT, 2, true},
    };
    // The player's save, made by a run of the game, for the damaged pack's rows: they leave it
    // as it was.
    const pid_t first = StartGame(x, kProgram, {"--fixed-step", "--frames", "30"});
    ASSERT_GT(first, 0);
    int made = 0;
    ASSERT_EQ(waitpid(first, &made, 0), first);
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0) << made << "\n" << Err();
    ASSERT_TRUE(SaveIsWhole(SavePath())) << Err();
    const std::string saved = ReadFile(SavePath());
    const std::string damagedPack = BundleWithDamagedPack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RemoveTree(m_data);
        if (c.pack) {
            ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
            std::ofstream(SavePath(), std::ios::binary) << saved;
        } else {
            DamageTheSave();
        }
        const pid_t game = StartGame(x, c.pack ? damagedPack : kProgram);
        ASSERT_GT(game, 0);
        ASSERT_FALSE(AwaitAlert(x, game, c.pack ? kErrorTitle : kSaveAsideTitle).empty());
        const std::vector<pid_t> started = DescendantsOf(game);
        EXPECT_FALSE(started.empty()) << "the alert is shown by a process of the game's";
        for (int n = 1; n <= c.times; n++) {
            ASSERT_EQ(kill(game, c.signal), 0);
            if (n < c.times) {  // the first stop is taken before the second is sent
                ASSERT_TRUE(WaitUntil([&]() { return !InSignalMask(game, "ShdPnd", c.signal); }));
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        const std::string err = Err();
        // A box closed by a stop is no box that failed.
        EXPECT_EQ(err.find("no message box"), std::string::npos) << err;
        if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else if (err.find("stopped again: ended at once") != std::string::npos) {
            // The second stop came while the first was under way.
            EXPECT_EQ(c.times, 2) << err;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << err;
            EXPECT_TRUE(c.pack ? ReadFile(SavePath()) == saved
                               : access(SavePath().c_str(), F_OK) != 0 || SaveIsWhole(SavePath()));
        } else {
            // The stop closed the box (its text is on stderr), and the game saved and ended; a
            // damaged pack's error leaves the save as it was.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err;
            EXPECT_NE(
                err.find(c.pack ? std::string("skarvo: There appears to be a problem with your installation")
                                : std::string("ALERT: ") + kSaveAsideTitle + ": "),
                std::string::npos)
                << err;
            EXPECT_TRUE(c.pack ? ReadFile(SavePath()) == saved : SaveIsWhole(SavePath())) << err;
        }

        std::vector<pid_t> left;
        std::vector<std::string> windows;
        const bool clean = WaitUntil(
            [&]() {
                left = RunningChildren(ours);
                for (pid_t pid : started)
                    if (Running(pid) && !std::count(left.begin(), left.end(), pid))
                        left.push_back(pid);
                windows.clear();
                for (const std::string& w : x.TopLevelWindows())
                    if (!std::count(serverWindows.begin(), serverWindows.end(), w))
                        windows.push_back(w);
                return left.empty() && windows.empty();
            },
            std::chrono::seconds(2));
        EXPECT_TRUE(clean) << "left running:" << Describe(left) << "\nwindows left: " << windows.size()
                           << "\n"
                           << x.Run({"xwininfo", "-root", "-children"}).out;
        for (pid_t pid : left)  // for the next case
            kill(pid, SIGKILL);
        WaitUntil([&]() { return RunningChildren(ours).empty(); });
    }
}

// Under a window manager, with the box up: whatever is done to the game's window (moved, made
// large or small, minimised and restored, clicked, covered by another window and uncovered), the
// box stays above it (it belongs to it) and centred on it, and the game's window shows the game at
// its size, neither left black nor white. Where a box centred on the game's window would reach off
// the screen (the game's window in a corner, or mostly off the screen), the box stays whole on the
// screen, at its edge. The box still takes the answer: once it is closed, the game plays on.
TEST_F(AlertWindow, WithItsBoxUpTheGameStaysDrawnAndBelowTheBox) {
    XServer x("1280x800x24");
    ASSERT_TRUE(x.Started()) << x.Error();
    if (std::string why = x.StartWindowManager(); !why.empty())
        FAIL() << "this test needs a window manager: " << why;
    // The save cannot be made (a folder where its temporary file goes): the game says so in an
    // alert once its resources are loaded, and waits for the player to close it.
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_data + "/skarvo.save.tmp").c_str(), 0700), 0);
    const pid_t game = StartGame(x);
    ASSERT_GT(game, 0);
    const std::string box = AwaitAlert(x, game, kAlertTitle);
    ASSERT_FALSE(box.empty());
    const std::string window = x.ShownWindowOf(game);
    ASSERT_FALSE(window.empty());
    const unsigned long gameId = strtoul(window.c_str(), nullptr, 10);
    const unsigned long boxId = strtoul(box.c_str(), nullptr, 16);
    EXPECT_EQ(x.TransientFor(box), gameId) << "the box does not belong to the game's window";
    // How far the box's centre may be from the game's window's: halves rounded off.
    constexpr int kCentred = 2;
    auto centred = [&]() { return unsigned(x.CentresApart(box, window)) <= kCentred; };
    EXPECT_TRUE(
        WaitUntil([&]() { return x.KeptCentredOn(box) == gameId && centred(); }, std::chrono::seconds(60)))
        << "the box opened " << x.CentresApart(box, window)
        << " pixels from the game's window's centre, kept on " << x.KeptCentredOn(box);
    // Whole on the screen, and centred or pushed against an edge of the screen.
    auto atTheEdge = [&]() {
        const XServer::Geometry g = x.GeometryOf(box);
        const std::vector<int> frame = x.FrameOf(box);  // left, right, top, bottom
        const int left = g.x - frame[0], top = g.y - frame[2];
        const int right = g.x + g.width + frame[1], bottom = g.y + g.height + frame[3];
        return g.width > 0 && left >= 0 && top >= 0 && right <= 1280 && bottom <= 800 &&
               (centred() || left == 0 || top == 0 || right == 1280 || bottom == 800);
    };

    struct Change {
        const char* what;
        std::vector<std::vector<std::string>> commands;  // xdotool's, on the game's window
        int width = 0, height = 0;                       // its size after them (0: as it was)
        bool covered = false;                            // then another window put over it and taken away
        bool nearTheEdge = false;  // the box may be kept whole on the screen rather than centred
    };
    const Change changes[] = {
        {"made large", {{"windowsize", window, "1200", "720"}}, 1200, 720},
        {"minimised and restored",
         {{"windowminimize", "--sync", window}, {"windowactivate", "--sync", window}}},
        {"clicked", {{"mousemove", "--window", window, "10", "10"}, {"click", "1"}}},
        {"covered and uncovered", {}, 0, 0, true},
        {"made small (near a corner)", {{"windowsize", window, "300", "200"}}, 300, 200, false, true},
        {"moved", {{"windowmove", window, "500", "300"}}},
        {"moved mostly off the screen", {{"windowmove", window, "1200", "760"}}, 0, 0, false, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        for (const std::vector<std::string>& command : c.commands)
            ASSERT_TRUE(x.Xdotool(command).Ok());
        if (c.covered) {
            ASSERT_TRUE(CoverAndUncover(x, gameId)) << "the covering window was not shown";
        }
        auto above = [&]() {
            const std::vector<unsigned long> order = x.Stacking();
            const auto g = std::find(order.begin(), order.end(), gameId);
            const auto b = std::find(order.begin(), order.end(), boxId);
            return g != order.end() && b != order.end() && b > g;
        };
        Shares shares;
        auto drawn = [&]() {
            shares = SharesOnScreen(x, gameId);
            return shares.black < 0.05 && shares.white < 0.05;
        };
        auto sized = [&]() {
            return c.width == 0 || x.SizeOf(window) == std::pair<int, int>(c.width, c.height);
        };
        auto placed = [&]() { return c.nearTheEdge ? atTheEdge() : centred(); };
        const bool done =
            WaitUntil([&]() { return sized() && above() && drawn() && placed(); }, std::chrono::seconds(60));
        const XServer::Geometry g = x.GeometryOf(window), b = x.GeometryOf(box);
        printf("%s: %.1f%% black, %.1f%% white; game %dx%d%+d%+d, centre %d,%d; box centre %d,%d\n", c.what,
               shares.black * 100, shares.white * 100, g.width, g.height, g.x, g.y, g.x + g.width / 2,
               g.y + g.height / 2, b.x + b.width / 2, b.y + b.height / 2);
        EXPECT_TRUE(done) << "box above the game: " << above() << ", sized: " << sized() << ", "
                          << (c.nearTheEdge ? "whole on the screen: " : "centred on it: ") << placed() << ", "
                          << shares.black * 100 << "% black, " << shares.white * 100 << "% white\n"
                          << x.Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out << Err();
        EXPECT_EQ(x.TransientFor(box), gameId) << "the box no longer belongs to the game's window";
    }
    // The answer, then a stop: the game went on and ends as usual.
    ASSERT_TRUE(x.Xdotool({"key", "--window", box, "Return"}).Ok());
    ASSERT_TRUE(WaitUntil([&]() { return x.WindowNamed(kAlertTitle).empty(); }));
    ASSERT_EQ(kill(game, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Err();
}

// The game's window destroyed by another program, or the X server gone: the game saves (the save
// file it wrote as it started is removed first, so the one found after was written at the end) and
// exits with a line on stderr: 0 for the window, 1 for the display.
TEST_F(AlertWindow, TheWindowDestroyedOrTheDisplayGoneIsAStop) {
    struct Case {
        const char* what;
        bool display;  // the server ends, rather than the window
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"window destroyed", false, "skarvo: the window was destroyed from outside", 0},
        {"display gone", true, "skarvo: the display went away", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(m_data);
        XServer x;
        ASSERT_TRUE(x.Started()) << x.Error();
        const pid_t game = StartGame(x);
        ASSERT_GT(game, 0);
        ASSERT_NO_FATAL_FAILURE(AwaitFirstSave(game));
        int status = 0;
        ASSERT_EQ(unlink(SavePath().c_str()), 0);
        if (c.display) {
            x.End();
        } else {
            const std::string window = x.ShownWindowOf(game);
            ASSERT_FALSE(window.empty());
            ASSERT_TRUE(x.Xdotool({"windowclose", window}).Ok());
        }
        ASSERT_EQ(waitpid(game, &status, 0), game);
        const std::string err = Err();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << status << "\n" << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_TRUE(SaveIsWhole(SavePath())) << err;
    }
}

// A window of the test's own that the window manager places and focuses as any program's: the
// game's window loses the focus to it. It goes with the object.
class OtherWindow {
public:
    explicit OtherWindow(const XServer& x) : m_display(XOpenDisplay(x.Display().c_str())) {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 400, 300, 120, 90, 0, 0,
                                       BlackPixel(m_display, DefaultScreen(m_display)));
        XStoreName(m_display, m_window, "another program");
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~OtherWindow() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    std::string Id() const { return std::to_string(m_window); }

private:
    Display* m_display;
    Window m_window = 0;
};

// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool AskToClose(const XServer& x, unsigned long window) {
    Display* display = XOpenDisplay(x.Display().c_str());
    if (!display)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &e) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

// The game in a tiny window (a loop that held nothing back would draw thousands of frames a second
// there and run ahead of the display by nearly all the time it ran) for 480 frames, then paused by
// the window manager: minimised, or left for another window. However long it ran, a
// paused game answers within a frame: its window restored, uncovered or resized is drawn within a
// second (the paused picture, at the new size), and a stop or a close ends it within a second.
// Its frames keep to the display's rate: Xvfb's swap returns at once, so the loop holds them to
// the 60 Hz the display has.
TEST_F(AlertWindow, APausedGameAnswersWithinASecondHoweverLongItRan) {
    // A window event is answered by a frame drawn; a stop or a close by the whole exit (the save,
    // the service threads), which a busy machine stretches, and an instrumented game the more: its
    // leak check scans all its memory as it ends (6.4 s seen on two busy cores). A game kept
    // waiting for a processor a tenth of its time or more is given longer for a frame too (a
    // resize drawn in 1.2 s seen on two cores shared with eight tests, the game waiting 29 % of
    // the time); still far less than the seconds a lead slept off takes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double kDrawnWithin = 2, kDrawnWithinBusy = 6, kEndedWithin = 10;
#else
    constexpr double kDrawnWithin = 1, kDrawnWithinBusy = 3, kEndedWithin = 3;
#endif
    constexpr double kBusy = 0.1;
    enum class Pause { Minimise, Unfocus };
    enum class Then { Restore, Uncover, Resize, Stop, Close };
    struct Case {
        const char* what;
        Pause pause;
        Then then;
    };
    const Case cases[] = {
        {"minimised, restored", Pause::Minimise, Then::Restore},
        {"minimised, stopped", Pause::Minimise, Then::Stop},
        {"unfocused, covered and uncovered", Pause::Unfocus, Then::Uncover},
        {"unfocused, resized", Pause::Unfocus, Then::Resize},
        {"unfocused, closed", Pause::Unfocus, Then::Close},
    };
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from) {
        return std::chrono::duration<double>(Clock::now() - from).count();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(m_data);
        XServer x("640x480x24");
        ASSERT_TRUE(x.Started()) << x.Error();
        if (std::string why = x.StartWindowManager(); !why.empty())
            FAIL() << "this test needs a window manager: " << why;
        const bool ends = c.then == Then::Stop || c.then == Then::Close;
        // --stats for the frame rate. A stop or a close leaves out the figure that takes seconds to
        // work out at the end (the engine's floor), so a run whose end is timed has it too.
        // The game's sign that it ran kFrames frames (8 s at 60 Hz): a pause and a resume in one
        // frame of its touch script, which leave it running and log the pause.
        constexpr int kFrames = 480;
        const std::string script = m_root + "/sign.taps";
        std::ofstream(script) << kFrames << " pause\n" << kFrames << " resume\n";
        std::vector<std::string> more = {"--window", "64x64", "--taps", script, "--stats"};
        const Clock::time_point launched = Clock::now();
        const pid_t game = StartGame(x, kProgram, more);
        ASSERT_GT(game, 0);
        const std::string analytics = m_data + "/analytics.jsonl";
        auto pauses = [&]() {
            const std::string log = ReadFile(analytics);
            size_t n = 0;
            for (size_t at = log.find("\"Suspend\""); at != std::string::npos;
                 at = log.find("\"Suspend\"", at + 1))
                n++;
            return n;
        };
        int status = 0;
        ASSERT_TRUE(WaitUntil([&]() { return pauses() > 0 || waitpid(game, &status, WNOHANG) == game; }))
            << Err();
        ASSERT_EQ(pauses(), 1u) << status << "\n" << Err();
        const std::string window = x.ShownWindowOf(game);
        ASSERT_FALSE(window.empty());
        const unsigned long gameId = strtoul(window.c_str(), nullptr, 10);
        // The menu as the running game draws it (logo and play button in it), to be drawn again
        // when uncovered.
        const Shares active = SharesOnScreen(x, gameId);

        // The pause; the game's sign: the pause's analytics event.
        const size_t before = pauses();
        std::unique_ptr<OtherWindow> other;
        if (c.pause == Pause::Minimise) {
            ASSERT_TRUE(x.Xdotool({"windowminimize", "--sync", window}).Ok());
        } else {
            other = std::make_unique<OtherWindow>(x);
            ASSERT_TRUE(x.Xdotool({"windowactivate", "--sync", other->Id()}).Ok());
        }
        ASSERT_TRUE(WaitUntil([&]() { return pauses() > before; })) << Err();

        Shares shares;
        auto drawn = [&]() {
            shares = SharesOnScreen(x, gameId);
            return shares.black < 0.05 && shares.white < 0.05;
        };
        Clock::time_point start = Clock::now();
        bool answered = false;
        switch (c.then) {
            case Then::Restore:
                ASSERT_TRUE(x.Xdotool({"windowactivate", "--sync", window}).Ok());
                start = Clock::now();
                answered = WaitUntil(drawn, std::chrono::seconds(60));
                break;
            case Then::Uncover:
                ASSERT_TRUE(CoverAndUncover(x, gameId)) << "the covering window was not shown";
                start = Clock::now();
                answered = WaitUntil(drawn, std::chrono::seconds(60));
                break;
            case Then::Resize:
                ASSERT_TRUE(x.Resize(window, 128, 96));
                start = Clock::now();
                answered =
                    WaitUntil([&]() { return x.SizeOf(window) == std::pair<int, int>(128, 96) && drawn(); },
                              std::chrono::seconds(60));
                break;
            case Then::Stop:
                ASSERT_EQ(kill(game, SIGTERM), 0);
                answered = waitpid(game, &status, 0) == game;
                break;
            case Then::Close:
                ASSERT_TRUE(AskToClose(x, gameId));
                answered = waitpid(game, &status, 0) == game;
                break;
        }
        const double took = seconds(start);
        printf("%s: answered in %.3f s (%.1f%% black, %.1f%% white)\n", c.what, took, shares.black * 100,
               shares.white * 100);
        EXPECT_TRUE(answered) << shares.black * 100 << "% black, " << shares.white * 100 << "% white\n"
                              << Err();
        // How long the game's main thread has waited for a processor (run queue), against the time
        // it ran: on a machine too busy to give it its frames in time, no rate can be held, and a
        // frame drawn takes longer.
        double waited = 0;
        if (!ends) {
            const std::string sched = ReadFile("/proc/" + std::to_string(game) + "/schedstat");
            waited = strtod(sched.substr(sched.find(' ') + 1).c_str(), nullptr) / 1e9 / seconds(launched);
        }
        // A loop that slept off its lead took several seconds after these 480 frames.
        const double drawnWithin = waited < kBusy ? kDrawnWithin : kDrawnWithinBusy;
        EXPECT_LT(took, ends ? kEndedWithin : drawnWithin)
            << "the game waited for a processor " << waited * 100 << "% of the time\n"
            << Err();
        if (c.then == Then::Uncover) {
            // The paused picture is the one drawn last: the same as the running game's but for the
            // logo's beat between the two.
            const double differing = ShareDiffering(active, shares, 32);
            printf("%s: %.1f%% of the pixels differ from the running game's\n", c.what, differing * 100);
            EXPECT_LT(differing, 0.05);
        }
        if (!ends) {
            ASSERT_EQ(kill(game, SIGTERM), 0);
            ASSERT_EQ(waitpid(game, &status, 0), game);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Err();
        const std::string out = ReadFile(m_root + "/out.txt");
        // Every run here ends by a stop or a close.
        EXPECT_NE(out.find("stats: floor: not measured (the game was asked to end, and ends at once)"),
                  std::string::npos)
            << out;
        if (ends)
            continue;
        // The frame rate, pauses left out, as --stats tells it.
        constexpr double kXvfbHz = 60;  // Xvfb tells no rate of its own
        const size_t run = out.find("stats: run ");
        ASSERT_NE(run, std::string::npos) << out;
        const double fps = atof(out.c_str() + run + strlen("stats: run "));
        printf("%s: %.1f fps (the game waited for a processor %.0f%% of the time)\n", c.what, fps,
               waited * 100);
        // Never faster than the display; as fast as it where the machine had the time for it.
        EXPECT_LE(fps, kXvfbHz * 1.03) << out;
        if (waited < 0.01) {
            EXPECT_NE(out.find("held by the loop (the swap returned at once) to the display's 60 Hz"),
                      std::string::npos)
                << out;
            EXPECT_GE(fps, kXvfbHz * 0.97) << out;
        }
    }
}

// How long the process has waited for a processor (run queue), against the time given.
double WaitedForAProcessor(pid_t pid, double seconds) {
    const std::string sched = ReadFile("/proc/" + std::to_string(pid) + "/schedstat");
    return strtod(sched.substr(sched.find(' ') + 1).c_str(), nullptr) / 1e9 / seconds;
}

// On a machine this busy (the game waited for a processor this share of its time or more) no
// vblank can be kept: the frames may miss some, and come later than the display's rate.
constexpr double kBusy = 0.1;

// A run of the game in a small window with --stats, to its end: the line of --stats that says
// what paced the frames, its frame rate, and how long it waited for a processor.
struct PacedRun {
    std::string out, said;
    double fps = 0;
    double waited = 0;
};

// The game's output files are in `root`.
PacedRun RunWithStats(pid_t game, const std::string& root, int frames) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point launched = Clock::now();
    PacedRun run;
    int status = 0;
    EXPECT_TRUE(WaitUntil([&]() {
        const double share =
            WaitedForAProcessor(game, std::chrono::duration<double>(Clock::now() - launched).count());
        if (share > 0)
            run.waited = share;  // read while the game runs: its figures go with it
        return waitpid(game, &status, WNOHANG) == game;
    }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                               << ReadFile(root + "/err.txt");
    run.out = ReadFile(root + "/out.txt");
    const size_t line = run.out.find("stats: " + std::to_string(frames) + " frames drawn");
    EXPECT_NE(line, std::string::npos) << run.out;
    if (line != std::string::npos)
        run.said = run.out.substr(line, run.out.find('\n', line) - line);
    const size_t fps = run.out.find("stats: run ");
    EXPECT_NE(fps, std::string::npos) << run.out;
    if (fps != std::string::npos)
        run.fps = atof(run.out.c_str() + fps + strlen("stats: run "));
    return run;
}

// Xvfb's own swap returns at once (its present takes a millisecond or so): the frames are held to
// the 60 Hz it stands for from the very first one, so that no second of a 600-frame run, the
// first included, comes faster than that, and --stats never says the swap paced them. Where the
// machine had the time to keep to the rate, --stats says the loop held them to it.
TEST_F(AlertWindow, WhereTheSwapReturnsAtOnceTheFramesAreHeldFromTheFirst) {
    constexpr int kFrames = 600;
    constexpr double kXvfbHz = 60;
    XServer x;
    ASSERT_TRUE(x.Started()) << x.Error();
    // The swap preloaded without a display rate is Xvfb's own, and logs when each one returned.
    const std::string log = m_root + "/swaps";
    const char* asan = getenv("ASAN_OPTIONS");
    m_extraEnv = {std::string("LD_PRELOAD=") + VBLANK_SWAP, "VBLANK_LOG=" + log,
                  std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    const pid_t game =
        StartGame(x, kProgram, {"--window", "160x240", "--frames", std::to_string(kFrames), "--stats"});
    ASSERT_GT(game, 0);
    const PacedRun run = RunWithStats(game, m_root, kFrames);
    // The most frames shown in any second, the first one included.
    std::vector<long long> returnedUs;
    {
        std::ifstream in(log + "." + std::to_string(game));
        for (long long us, zero; in >> us >> zero;)
            returnedUs.push_back(us);
    }
    ASSERT_GE(returnedUs.size(), size_t(kFrames));
    size_t most = 0;
    for (size_t first = 0, i = 0; i < returnedUs.size(); i++) {
        while (returnedUs[i] - returnedUs[first] >= 1000000)
            first++;
        most = std::max(most, i - first + 1);
    }
    printf(
        "%s\n  %.1f fps, at most %zu frames in a second; the game waited for a processor %.0f%% of the "
        "time\n",
        run.said.c_str(), run.fps, most, run.waited * 100);
    EXPECT_GT(run.fps, 0) << run.out;
    EXPECT_LE(run.fps, kXvfbHz * 1.05) << run.out;
    EXPECT_LE(most, size_t(kXvfbHz * 1.05)) << run.said;
    EXPECT_EQ(run.said.find("paced by the swap"), std::string::npos) << run.said;
    const bool held = run.said.find("held by the loop (the swap returned at once) to the display's 60 Hz") !=
                      std::string::npos;
    if (!held && run.waited >= kBusy)
        GTEST_SKIP() << "the game waited for a processor " << run.waited * 100
                     << "% of the time: its frames came too late to be held (" << run.said << ")";
    EXPECT_TRUE(held) << run.said;
}

// The game on a display whose swap waits for it, as vertical sync does (a swap preloaded into the
// game that returns at the next vblank of a display of the rate given), in a small window for 300
// frames with --stats. Xvfb tells no rate; where a row asks, SDL tells the one given. Whatever it
// tells, the swap paces the frames: nothing is held, and --stats says so with the display's real
// rate, however busy the machine, up to returns woken so late that the display's beat is lost in
// them (a loop that held them to the rate told would miss a vblank on
// most frames at 144 Hz, and misnamed the pacing at 60.05 Hz). Where the machine had the time,
// few frames come more than a vblank after the one before.
TEST_F(AlertWindow, OnADisplayWhoseSwapWaitsTheSwapPacesTheFrames) {
    constexpr double kLateReturnMs = 0.5;
    constexpr double kBeatLost = 0.45;
    constexpr int kFrames = 300;
    struct Case {
        const char* what;
        const char* hz;        // the display's real rate
        const char* reported;  // what SDL tells ("": what the server tells, which for Xvfb is nothing)
    };
    const Case cases[] = {
        {"144 Hz, no rate told", "144", ""},
        {"60.05 Hz, told as 60", "60.05", "60"},
        {"60 Hz, told as 60", "60", "60"},
    };
    std::string passedOver;  // the rows whose vblanks could not be judged, and why
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(m_data);
        XServer x;
        ASSERT_TRUE(x.Started()) << x.Error();
        const std::string log = m_root + "/vblanks";
        const char* asan = getenv("ASAN_OPTIONS");
        // The sanitizer runtime wants to be the first library; the preloaded swap comes before it.
        m_extraEnv = {std::string("LD_PRELOAD=") + VBLANK_SWAP, std::string("VBLANK_DISPLAY_HZ=") + c.hz,
                      std::string("VBLANK_REPORTED_HZ=") + c.reported, "VBLANK_LOG=" + log,
                      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
        const pid_t game =
            StartGame(x, kProgram, {"--window", "160x240", "--frames", std::to_string(kFrames), "--stats"});
        ASSERT_GT(game, 0);
        const PacedRun run = RunWithStats(game, m_root, kFrames);
        const std::string& said = run.said;
        // The vblanks the swap returned at, frame by frame: those a frame came more than one after the
        // frame before.
        std::vector<long long> vblanks, lateUs;
        {
            std::ifstream in(log + "." + std::to_string(game));
            for (long long v, late; in >> v >> late;) {
                vblanks.push_back(v);
                lateUs.push_back(late);
            }
        }
        ASSERT_GE(vblanks.size(), size_t(kFrames));
        size_t apart = 0;
        for (size_t i = 1; i < vblanks.size(); i++)
            apart += vblanks[i] - vblanks[i - 1] > 1;
        // How late the display's own returns came, at worst but for a tenth of them.
        std::sort(lateUs.begin(), lateUs.end());
        const double lateMs = lateUs.empty() ? 0 : double(lateUs[lateUs.size() * 9 / 10]) / 1000.0;
        printf(
            "%s: %s\n  %zu of %zu frames more than a vblank apart; the game waited for a processor %.0f%% "
            "of the time, and a tenth of the swap's returns came more than %.2f ms after their vblank\n",
            c.what, said.c_str(), apart, vblanks.size(), run.waited * 100, lateMs);
        // Where a tenth of the swap's returns came nearly half a period or more after their vblank,
        // their beat is lost in the lateness: nobody can tell from them whether the swap waits.
        const double periodMs = 1000.0 / atof(c.hz);
        if (lateMs >= kBeatLost * periodMs) {
            char why[200];
            snprintf(why, sizeof why,
                     "\n  %s: a tenth of the swap's returns came %.2f ms or more after their vblank, %.0f%% "
                     "of a period: whether the swap waits was not judged",
                     c.what, lateMs, 100 * lateMs / periodMs);
            passedOver += why;
            continue;
        }
        // However busy the machine, the swap paced the frames and nothing held them: --stats says
        // so, or where most frames took longer than a vblank, that they were behind the display.
        // Either way it names the display's rate: as measured, within 0.05 % (60.05 is not 60),
        // or where too few of the swap's returns kept to its beat, roughly, and says so.
        EXPECT_EQ(said.find("held by the loop"), std::string::npos) << said;
        const std::string paced = "paced by the swap, which waits for the display, at its ";
        const std::string behind = "behind the display: most frames took longer than a period of its ";
        size_t at = said.find(paced);
        at = at != std::string::npos ? at + paced.size() : said.find(behind);
        ASSERT_NE(at, std::string::npos) << said;
        if (said.find(paced) == std::string::npos)
            at += behind.size();
        const double hz = atof(said.c_str() + at);
        if (said.find(" Hz as measured", at) != std::string::npos) {
            EXPECT_NEAR(hz, atof(c.hz), atof(c.hz) * 0.0005) << said;
        } else {
            EXPECT_NE(said.find(" Hz or so (too few returns kept to its beat"), std::string::npos) << said;
            EXPECT_NEAR(hz, atof(c.hz), atof(c.hz) * 0.02) << said;
            passedOver += std::string("\n  ") + c.what + ": the rate was not measured closely";
        }
        // On a machine too busy to give the game its frames in time, or that wakes the display's
        // returns late, frames miss vblanks whatever paces them.
        if (run.waited >= kBusy || lateMs > kLateReturnMs) {
            char why[200];
            snprintf(
                why, sizeof why,
                "\n  %s: the game waited for a processor %.0f%% of the time, returns came up to %.2f ms late",
                c.what, run.waited * 100, lateMs);
            passedOver += why;
            passedOver += ": the vblanks missed were not judged";
            continue;
        }
        // The first frames load the game and take several vblanks each, and at 144 Hz a busy
        // machine makes some frames miss one (a loop that held them to 60 Hz missed one on nine
        // frames in ten).
        EXPECT_LE(apart, vblanks.size() / 4) << said;
    }
    if (!passedOver.empty())
        GTEST_SKIP() << "not all was judged in these rows (what paced the frames was):" << passedOver;
}

// A game whose message box program is missing (a copy of the game alone in a folder, beside its
// pack) still tells the player, on stderr, says why there is no box, and goes on.
TEST_F(AlertWindow, WithoutItsMessageBoxProgramTheAlertGoesToStderr) {
    XServer x;
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::string bundle = m_root + "/bundle";
    ASSERT_EQ(mkdir(bundle.c_str(), 0700), 0);
    ASSERT_EQ(symlink((std::string(TESSAM_BINARY_DIR) + "/media").c_str(), (bundle + "/media").c_str()), 0);
    {
        std::ifstream from(kProgram, std::ios::binary);
        std::ofstream to(bundle + "/skarvo", std::ios::binary);
        to << from.rdbuf();
    }
    ASSERT_EQ(chmod((bundle + "/skarvo").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_data + "/skarvo.save.tmp").c_str(), 0700), 0);
    const pid_t game = StartGame(x, bundle + "/skarvo", {"--fixed-step", "--frames", "30"});
    ASSERT_GT(game, 0);
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    const std::string err = Err();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err;
    EXPECT_NE(err.find("skarvo: no message box: cannot start " + bundle +
                       "/skarvo-alert (No such file or directory)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(std::string("ALERT: ") + kAlertTitle + ": "), std::string::npos) << err;
}

}  // namespace
