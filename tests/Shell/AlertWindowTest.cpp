// The skarvo program in a real window on a private X server (Xvfb), with an alert on screen (a save
// that cannot be written: "Progress not saved"), ended from outside: two SIGTERMs, Ctrl-C twice
// (two SIGINTs), or killed outright. Within 2 s of its end no process it started is left and no
// window of its is on the server. The test is the reaper of the game's orphans
// (PR_SET_CHILD_SUBREAPER): whatever the game leaves running becomes a child of the test.
#include "../Support/SpawnToFiles.h"
#include "../Support/TempFolder.h"
#include "../Support/XServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kProgram = std::string(TESSAM_BINARY_DIR) + "/skarvo";
const char kAlertTitle[] = "Progress not saved";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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
        const std::vector<std::string> env =
            x.GameEnvironment({"SDL_AUDIODRIVER=dummy", "SKARVO_NETWORK=offline", "HOME=" + m_root}, m_root);
        int rc = 0;
        const pid_t pid = SpawnToFiles(args, env, m_root + "/out.txt", m_root + "/err.txt", &rc);
        EXPECT_EQ(rc, 0) << strerror(rc);
        return rc == 0 ? pid : -1;
    }
    std::string Err() const { return ReadFile(m_root + "/err.txt"); }

    std::string m_root, m_data;
};

TEST_F(AlertWindow, AGameEndedWithItsAlertUpLeavesNoProcessAndNoWindow) {
    XServer x;
    ASSERT_TRUE(x.Started()) << x.Error();
    const std::vector<std::string> serverWindows = x.TopLevelWindows();
    const std::vector<pid_t> ours = RunningChildren({});  // the X server
    auto alertShown = [&x]() { return !x.TopLevelWindowNamed(kAlertTitle).empty(); };
    // The save cannot be made (a folder where its temporary file goes): the game says so in an
    // alert as it starts, and waits for the player to close it.
    ASSERT_EQ(mkdir(m_data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_data + "/skarvo.save.tmp").c_str(), 0700), 0);
    struct Case {
        const char* how;
        int signal, times;
    };
    const Case cases[] = {
        {"two SIGTERMs", SIGTERM, 2},
        {"Ctrl-C twice", SIGINT, 2},
        {"killed", SIGKILL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const pid_t game = StartGame(x);
        ASSERT_GT(game, 0);
        int status = 0;
        // The game's end, or its word that it has no box to show, ends the wait as a failure.
        auto noBox = [&]() { return Err().find("no message box") != std::string::npos; };
        ASSERT_TRUE(
            WaitUntil([&]() { return alertShown() || noBox() || waitpid(game, &status, WNOHANG) == game; }));
        ASSERT_TRUE(alertShown()) << (noBox() ? "the game could not show its alert"
                                              : "the game ended with " + std::to_string(status) +
                                                    " before its alert")
                                  << ":\n"
                                  << Err();
        const std::vector<pid_t> started = DescendantsOf(game);
        EXPECT_FALSE(started.empty()) << "the alert is shown by a process of the game's";
        for (int n = 1; n <= c.times; n++) {
            ASSERT_EQ(kill(game, c.signal), 0);
            if (n < c.times) {
                // The first stop is taken, and held up by the alert, which stays.
                ASSERT_TRUE(WaitUntil([&]() { return !InSignalMask(game, "ShdPnd", c.signal); }));
                EXPECT_TRUE(alertShown());
            }
        }
        ASSERT_EQ(waitpid(game, &status, 0), game);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << Err();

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
