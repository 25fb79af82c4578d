// A private X server for tests that need a real window: Xvfb on a display number of its own,
// stopped with the object, and xdotool/xwininfo run against it to drive a program's window from
// outside (find it by the program's pid, resize, minimise, restore) and to tell whether a program
// still has a window. A test without the tools skips:
//
//     if (std::string why = XServer::Missing(); !why.empty())
//         GTEST_SKIP() << why;
//     XServer x;
//     ASSERT_TRUE(x.Started()) << x.Error();
//
// There is no window manager on the server: a window is "minimised" by unmapping it, which is what
// a window manager does when it iconifies one (SDL reports it as minimised), and it is restored by
// mapping it again.
#pragma once

#include "Platform/Process/ChildProcess.h"
#include "SpawnToFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

class XServer {
public:
    // What a command run against the server gave: its exit code (-1 when it could not run or was
    // ended by a signal), what it wrote on stdout and on stderr.
    struct Result {
        int code = -1;
        std::string out, err;
        bool Ok() const { return code == 0; }
    };

    // Why tests needing an X server cannot run here (a tool not installed); empty when they can.
    static std::string Missing() {
        std::string missing;
        for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
            if (!OnPath(tool))
                missing += std::string(missing.empty() ? "" : ", ") + tool;
        return missing.empty() ? missing
                               : "no " + missing + " on this machine (tools/install-deps.sh installs them)";
    }

    // Starts Xvfb with one screen of the size given ("WxHxDepth"); returns when the server accepts
    // clients (it writes its display number once it does).
    explicit XServer(const char* screen = "2560x1600x24") {
        char logPattern[] = "/tmp/skarvo-xvfb-XXXXXX";
        int logFd = mkstemp(logPattern);
        if (logFd < 0) {
            m_error = std::string("no log file for Xvfb: ") + strerror(errno);
            return;
        }
        close(logFd);
        m_log = logPattern;
        // The server writes its display number on its standard output, a pipe to us, which sees the
        // end of file when the server dies; what it says goes to the log.
        plat::ChildSetup setup;
        setup.args = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        setup.searchPath = true;
        setup.pipeOut = true;
        setup.errFile = m_log;
        const plat::ChildStarted started = plat::Child_Start(setup);
        if (started.pid < 0) {
            m_error = std::string("Xvfb did not start: ") + strerror(started.error);
            return;
        }
        m_pid = started.pid;
        m_ready = started.out;
        // The display number and a newline, written once the server is ready; an end of file
        // first means it gave up (a display it could not take, say): its log says why. The pipe
        // stays open while the server runs, so a later line from it never meets a closed pipe.
        std::string number;
        char c;
        for (;;) {
            ssize_t n = read(m_ready, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            m_error = "Xvfb did not come up: " + ReadFile(m_log);
            Stop();
            return;
        }
        m_display = ":" + number;
    }

    ~XServer() {
        Stop();
        if (!m_log.empty())
            unlink(m_log.c_str());
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Started() const { return !m_display.empty(); }
    const std::string& Error() const { return m_error; }
    // ":N", for DISPLAY.
    const std::string& Display() const { return m_display; }
    // What the server wrote on stdout and stderr so far (for a failure's message).
    std::string Log() const { return ReadFile(m_log); }

    // The environment for a program on this server: the current one with DISPLAY replaced.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env = {"DISPLAY=" + m_display};
        for (char** e = environ; *e; e++)
            if (strncmp(*e, "DISPLAY=", 8) != 0)
                env.push_back(*e);
        return env;
    }

    // The environment for a game on this server: `own` first, then Environment() without its SDL_,
    // SKARVO_, HOME and LSAN_OPTIONS settings. In a sanitizer build, SDL's X11 video opens D-Bus,
    // and a buffer libdbus keeps until its own shutdown (which SDL never calls) is reported at
    // exit; and when the window is destroyed from outside, the GL driver sometimes drops an X error
    // that libxcb handed it (36 bytes) without freeing it. The leak checker is told to pass over
    // both libraries, with a suppressions file in `scratch`.
    std::vector<std::string> GameEnvironment(std::vector<std::string> own, const std::string& scratch) const {
        const std::string suppressions = scratch + "/leaks.supp";
        std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libxcb.so\n";
        own.push_back("LSAN_OPTIONS=suppressions=" + suppressions);
        for (const std::string& e : Environment())
            if (e.rfind("SDL_", 0) != 0 && e.rfind("SKARVO_", 0) != 0 && e.rfind("HOME=", 0) != 0 &&
                e.rfind("LSAN_OPTIONS=", 0) != 0)
                own.push_back(e);
        return own;
    }

    // Runs a tool (xdotool, xwininfo, ...) with its arguments on this display and waits for it.
    Result Run(const std::vector<std::string>& command) const {
        Result result;
        if (!Started() || command.empty())
            return result;
        plat::ChildSetup setup;
        setup.args = command;
        setup.searchPath = true;
        setup.pipeOut = setup.pipeErr = true;
        setup.ownEnvironment = true;
        setup.environment = Environment();
        const plat::ChildStarted started = plat::Child_Start(setup);
        if (started.pid < 0) {
            result.err = std::string("could not run ") + command[0] + ": " + strerror(started.error);
            return result;
        }
        // Both pipes are read together, so a tool that writes much on one never blocks.
        pollfd fds[2] = {{started.out, POLLIN, 0}, {started.err, POLLIN, 0}};
        std::string* into[2] = {&result.out, &result.err};
        int open = 2;
        while (open > 0) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < 2; i++) {
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    into[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    fds[i].fd = -1;
                    open--;
                }
            }
        }
        int status = 0;
        while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            result.code = WEXITSTATUS(status);
        close(started.out);
        close(started.err);
        return result;
    }

    Result Xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return Run(args);
    }

    // The windows that name the process as theirs (_NET_WM_PID), mapped or not, as xdotool's ids.
    std::vector<std::string> WindowsOf(pid_t pid) const {
        return Lines(Xdotool({"search", "--pid", std::to_string(pid)}).out);
    }
    bool HasWindowOf(pid_t pid) const { return !WindowsOf(pid).empty(); }
    // The process's first window that is mapped; empty while it has none.
    std::string ShownWindowOf(pid_t pid) const {
        std::vector<std::string> shown =
            Lines(Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)}).out);
        return shown.empty() ? std::string() : shown.front();
    }

    // Every top-level window on the server, whoever made it ("0x..." ids). The server is the
    // test's own and has no window manager, so any such window belongs to a program the test ran,
    // including windows that name no pid (a child's message box, say).
    std::vector<std::string> TopLevelWindows() const {
        std::vector<std::string> ids;
        for (const auto& [id, line] : TopLevel())
            ids.push_back(id);
        return ids;
    }
    // The top-level window with that title ("0x..." id); empty while there is none.
    std::string TopLevelWindowNamed(const std::string& title) const {
        const std::string quoted = " \"" + title + "\":";
        for (const auto& [id, line] : TopLevel())
            if (line.find(quoted) != std::string::npos)
                return id;
        return std::string();
    }

    // The window with that title at any depth ("0x..." id; under a window manager each top-level
    // window sits in a frame of the manager's); empty while there is none.
    std::string WindowNamed(const std::string& title) const {
        const std::string quoted = " \"" + title + "\":";
        for (const std::string& line : Lines(Run({"xwininfo", "-root", "-tree"}).out)) {
            const size_t at = line.find_first_not_of(' ');
            if (at != std::string::npos && line.compare(at, 2, "0x") == 0 &&
                line.find(quoted) != std::string::npos)
                return line.substr(at, line.find(' ', at) - at);
        }
        return std::string();
    }

    // Makes the window W x H pixels, as a user dragging its border or a window manager
    // maximising it would. Returns without waiting for the program to see it.
    bool Resize(const std::string& window, int width, int height) const {
        return Xdotool({"windowsize", window, std::to_string(width), std::to_string(height)}).Ok();
    }
    // Minimises the window (unmaps it; see the top of this file) and restores it.
    bool Minimise(const std::string& window) const { return Xdotool({"windowunmap", window}).Ok(); }
    bool Restore(const std::string& window) const {
        return Xdotool({"windowmap", "--sync", window}).Ok() &&
               Xdotool({"windowfocus", "--sync", window}).Ok();
    }
    // The window's size as the server has it; {-1, -1} when it is not known.
    std::pair<int, int> SizeOf(const std::string& window) const {
        Result r = Xdotool({"getwindowgeometry", "--shell", window});
        int width = -1, height = -1;
        for (const std::string& line : Lines(r.out)) {
            if (line.rfind("WIDTH=", 0) == 0)
                width = atoi(line.c_str() + 6);
            if (line.rfind("HEIGHT=", 0) == 0)
                height = atoi(line.c_str() + 7);
        }
        return {width, height};
    }

    // A window's place on the screen (its top left corner, in the root window's pixels) and size,
    // as xwininfo tells them (under a window manager, the window's own, within its frame);
    // width and height -1 when it is not known.
    struct Geometry {
        int x = 0, y = 0, width = -1, height = -1;
    };
    Geometry GeometryOf(const std::string& window) const {
        Geometry g;
        for (const std::string& line : Lines(Run({"xwininfo", "-id", window}).out)) {
            for (auto [name, value] :
                 {std::pair{"Absolute upper-left X:", &g.x}, std::pair{"Absolute upper-left Y:", &g.y},
                  std::pair{"Width:", &g.width}, std::pair{"Height:", &g.height}}) {
                const size_t at = line.find(name);
                if (at != std::string::npos)
                    *value = atoi(line.c_str() + at + strlen(name));
            }
        }
        return g;
    }
    // How far apart two windows' centres are on the screen: the larger of the two directions, in
    // pixels; -1 when either is not known.
    int CentresApart(const std::string& a, const std::string& b) const {
        const Geometry ga = GeometryOf(a), gb = GeometryOf(b);
        if (ga.width < 0 || gb.width < 0)
            return -1;
        return std::max(abs((2 * ga.x + ga.width) - (2 * gb.x + gb.width)),
                        abs((2 * ga.y + ga.height) - (2 * gb.y + gb.height))) /
               2;
    }
    // The frame a window manager put around the window, as it tells it (_NET_FRAME_EXTENTS): its
    // left, right, top and bottom widths; all 0 without one.
    std::vector<int> FrameOf(const std::string& window) const {
        const std::string out = Run({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}).out;
        std::vector<int> frame(4, 0);
        const size_t equals = out.find('=');
        if (equals != std::string::npos)
            sscanf(out.c_str() + equals + 1, " %d, %d, %d, %d", &frame[0], &frame[1], &frame[2], &frame[3]);
        return frame;
    }

    // Starts a window manager (openbox) on the server, which then stacks, decorates and focuses
    // windows as on a desktop; returns once it manages the screen. It ends with the server. Why it
    // could not start (what is missing, or that it did not come up), or empty: a test that needs
    // one fails with that, it does not skip.
    std::string StartWindowManager() {
        if (access("/usr/bin/openbox", X_OK) != 0)
            return "no openbox on this machine (tools/install-deps.sh installs it)";
        if (!OnPath("xprop"))
            return "no xprop on this machine, to see the window manager come up (tools/install-deps.sh "
                   "installs it)";
        int rc = 0;
        const pid_t pid =
            SpawnToFiles({"/usr/bin/openbox", "--sm-disable"}, Environment(), "/dev/null", "/dev/null", &rc);
        if (pid < 0)
            return std::string("openbox did not start: ") + strerror(rc);
        m_manager = pid;
        // Its sign: the root window names the window manager's own window. One that gives no
        // sign in a couple of minutes, far past its start on a loaded machine, never will.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kManagerBoundSeconds);
        for (;;) {
            if (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id #") !=
                std::string::npos)
                return std::string();
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_manager = -1;
                return "openbox ended as it started";
            }
            if (std::chrono::steady_clock::now() >= end) {
                kill(pid, SIGKILL);
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                m_manager = -1;
                return "openbox did not manage the screen in " + std::to_string(kManagerBoundSeconds) + " s";
            }
            usleep(20000);
        }
    }

    // The top-level windows as the window manager stacks them, bottom first (numbers as xdotool
    // gives them); empty without a window manager.
    std::vector<unsigned long> Stacking() const {
        return Ids(Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"}).out);
    }
    // The window that the window says it belongs to (WM_TRANSIENT_FOR); 0 for none.
    unsigned long TransientFor(const std::string& window) const {
        const std::vector<unsigned long> ids = Ids(Run({"xprop", "-id", window, "WM_TRANSIENT_FOR"}).out);
        return ids.empty() ? 0 : ids.front();
    }

    // The window a message box of the game's is kept centred on (_SKARVO_CENTRED_ON, set once
    // the box is placed there); 0 while it names none.
    unsigned long KeptCentredOn(const std::string& box) const {
        const std::vector<unsigned long> ids = Ids(Run({"xprop", "-id", box, "_SKARVO_CENTRED_ON"}).out);
        return ids.empty() ? 0 : ids.front();
    }

    // Ends the server now, as a display that goes away (its clients lose their connection).
    void End() { Stop(); }

private:
    // The window ids in xprop's output ("... # 0x400007, 0x600003").
    static std::vector<unsigned long> Ids(const std::string& text) {
        std::vector<unsigned long> ids;
        const size_t hash = text.find('#');
        for (size_t at = text.find("0x", hash == std::string::npos ? text.size() : hash);
             at != std::string::npos; at = text.find("0x", at + 2))
            ids.push_back(strtoul(text.c_str() + at, nullptr, 16));
        return ids;
    }

    // The top-level windows' ids, each with its line of xwininfo (which holds its title).
    std::vector<std::pair<std::string, std::string>> TopLevel() const {
        std::vector<std::pair<std::string, std::string>> windows;
        for (const std::string& line : Lines(Run({"xwininfo", "-root", "-children"}).out)) {
            size_t at = line.find_first_not_of(' ');
            if (at != std::string::npos && line.compare(at, 2, "0x") == 0)
                windows.emplace_back(line.substr(at, line.find(' ', at) - at), line);
        }
        return windows;
    }

    static bool OnPath(const char* tool) {
        const char* path = getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= dirs.size()) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string file = (end > start ? dirs.substr(start, end - start) : ".") + "/" + tool;
            if (access(file.c_str(), X_OK) == 0)
                return true;
            start = end + 1;
        }
        return false;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    void Stop() {
        if (m_manager > 0) {
            kill(m_manager, SIGTERM);
            while (waitpid(m_manager, nullptr, 0) < 0 && errno == EINTR) {
            }
            m_manager = -1;
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
        if (m_ready >= 0)
            close(m_ready);
        m_ready = -1;
    }

    pid_t m_pid = -1;
    int m_ready = -1;  // the server's standard output
    static constexpr int kManagerBoundSeconds = 120;
    pid_t m_manager = -1;  // the window manager, when one was started
    std::string m_display, m_error, m_log;
};
