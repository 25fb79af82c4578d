// Other programs started by the game: their output collected, their input written while their
// output is read, their limits, what they inherit from the game (nothing but their standard
// descriptors, no blocked or ignored signal), and their process group ended with them.
#include "../../Support/TempFolder.h"

#include "Platform/Process/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

plat::ChildRun Shell(const std::string& script) {
    plat::ChildRun run;
    run.setup.args = {"/bin/sh", "-c", script};
    return run;
}

TEST(ChildProcess, CollectsTheOutputAndTellsHowTheProgramEnded) {
    struct Case {
        std::vector<std::string> args;
        bool started, succeeded;
        int exitCode;  // -1: killed by a signal
        size_t outSize;
        const char* outStart;
    } cases[] = {
        {{"/bin/sh", "-c", "printf 'peak RSS 42'"}, true, true, 0, 11, "peak RSS 42"},
        {{"/bin/sh", "-c", "printf partial; exit 3"}, true, false, 3, 7, "partial"},
        {{"/bin/sh", "-c", "printf dying; kill -9 $$"}, true, false, -1, 5, "dying"},
        // More than a pipe holds: read while the program runs, or both would wait forever.
        {{"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x"}, true, true, 0, 300000, "xxxx"},
        {{"/no/such/program"}, false, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        plat::ChildOutput child = plat::Child_RunAndRead(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(child.started, c.started);
        EXPECT_EQ(child.Succeeded(), c.succeeded);
        if (c.started && c.exitCode >= 0) {
            ASSERT_TRUE(WIFEXITED(child.status));
            EXPECT_EQ(WEXITSTATUS(child.status), c.exitCode);
        } else if (c.started) {
            ASSERT_TRUE(WIFSIGNALED(child.status));
            EXPECT_EQ(WTERMSIG(child.status), SIGKILL);
        }
        EXPECT_EQ(child.out.size(), c.outSize);
        EXPECT_EQ(child.out.compare(0, strlen(c.outStart), c.outStart), 0);
    }
    EXPECT_FALSE(plat::Child_RunAndRead({}).started);
}

// The input is written while the output is read: a program that answers as it reads (cat) gets
// more than a pipe holds each way. One that ends before it has read all its input does not end
// the caller with SIGPIPE.
TEST(ChildProcess, WritesTheInputWhileReadingTheOutput) {
    std::string input(3 << 20, '\0');
    for (size_t i = 0; i < input.size(); i++)
        input[i] = char('a' + i % 23);
    struct Case {
        const char* script;
        size_t outSize;
    } cases[] = {
        {"cat", input.size()},
        {"head -c 1000", 1000},
        {"exec 0<&-; printf done", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        plat::ChildRun run = Shell(c.script);
        run.input = input;
        plat::ChildOutput child = plat::Child_Run(run);
        EXPECT_TRUE(child.Succeeded()) << child.status;
        ASSERT_EQ(child.out.size(), c.outSize);
        if (c.outSize == input.size()) {
            EXPECT_TRUE(child.out == input);
        }
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a broken pipe's signal was left for this thread";
}

// Past its time or its output limit a program is killed, and the call returns.
TEST(ChildProcess, AProgramPastALimitIsKilled) {
    plat::ChildRun slow = Shell("printf started; exec sleep 600");
    slow.timeLimitMs = 200;
    plat::ChildOutput child = plat::Child_Run(slow);
    EXPECT_TRUE(child.timedOut);
    EXPECT_FALSE(child.outputTooLong);
    EXPECT_EQ(child.out, "started");
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGKILL);

    plat::ChildRun talkative = Shell("exec yes");
    talkative.outputLimit = 100000;
    child = plat::Child_Run(talkative);
    EXPECT_TRUE(child.outputTooLong);
    EXPECT_FALSE(child.timedOut);
    EXPECT_LE(child.out.size(), 100000u);
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGKILL);
}

// A caller with signals blocked (as every thread of the game blocks the stop signals), one
// ignored and a descriptor open without close-on-exec: the program gets none of them. Its
// standard error is ours, or /dev/null when asked.
TEST(ChildProcess, TheProgramInheritsNothingButItsStandardDescriptors) {
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore {
    }, was{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, &was), 0);
    const int open = ::open("/dev/zero", O_RDONLY);  // inheritable
    ASSERT_GE(open, 0);
    // Its signals, as grep (which changes none of them) finds them in its own status.
    plat::ChildRun signals;
    signals.setup.args = {"/bin/grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"};
    plat::ChildOutput child = plat::Child_Run(signals);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_NE(child.out.find("SigBlk:\t0000000000000000\n"), std::string::npos) << child.out;
    // Of the signals 1 to 31: the C library keeps the first two real-time ones for itself.
    const size_t ignored = child.out.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << child.out;
    EXPECT_EQ(strtoull(child.out.c_str() + ignored + 8, nullptr, 16) & ((1ull << 31) - 1), 0u) << child.out;
    // Its descriptors, as a shell lists them: by a command of its own with no pipe, since a shell
    // holds a pipeline's ends open while it starts the commands on either side.
    char ours[4096] = {};
    ASSERT_GT(readlink("/proc/self/fd/2", ours, sizeof ours - 1), 0);
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "errors ours");
        plat::ChildRun run = Shell("ls /proc/$$/fd; readlink /proc/$$/fd/2");
        run.setup.quietErrors = quiet;
        run.input = "some input";
        child = plat::Child_Run(run);
        EXPECT_TRUE(child.Succeeded());
        EXPECT_EQ(child.out, std::string("0\n1\n2\n") + (quiet ? "/dev/null" : ours) + "\n");
    }
    close(open);
    sigaction(SIGUSR2, &was, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Whether the process has ended (a zombie waiting for init counts), waited for as long as a test
// may run: a killed process is gone a moment after the kill.
bool Ends(int pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    for (int tries = 0; tries < 60000; tries++) {
        FILE* f = fopen(path, "r");
        if (!f)
            return true;
        char state = 0;
        const int read = fscanf(f, "%*d (%*[^)]) %c", &state);
        fclose(f);
        if (read == 1 && state == 'Z')
            return true;
        usleep(1000);
    }
    return false;
}

// A program in a group of its own takes its own children with it: when it ends by itself, and
// when another thread ends it while it runs (as the game does with its message box at a stop).
TEST(ChildProcess, AProgramInItsOwnGroupEndsWithItsChildren) {
    std::atomic<int> running{0};
    plat::ChildRun leaves = Shell("sleep 600 & echo $!");
    leaves.setup.ownGroup = true;
    leaves.running = &running;
    plat::ChildOutput child = plat::Child_Run(leaves);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_EQ(running.load(), 0);
    int left = atoi(child.out.c_str());
    ASSERT_GT(left, 0) << child.out;
    EXPECT_TRUE(Ends(left));

    const std::string dir = MakeTempDir("skarvo-child");
    ASSERT_FALSE(dir.empty());
    const std::string pidFile = dir + "/sleep.pid";
    plat::ChildRun waits = Shell("sleep 600 & echo $! > '" + pidFile + ".part'; mv '" + pidFile + ".part' '" +
                                 pidFile + "'; wait");
    waits.setup.ownGroup = true;
    waits.running = &running;
    std::thread ender([&running, &pidFile]() {
        while (access(pidFile.c_str(), F_OK) != 0 || running.load() == 0)
            usleep(1000);
        plat::Child_EndGroup(running);
    });
    child = plat::Child_Run(waits);
    ender.join();
    ASSERT_TRUE(WIFSIGNALED(child.status));
    EXPECT_EQ(WTERMSIG(child.status), SIGKILL);
    EXPECT_EQ(running.load(), 0);
    std::ifstream(pidFile) >> left;
    ASSERT_GT(left, 0);
    EXPECT_TRUE(Ends(left));
    RemoveTree(dir);
}

// A program can be given an environment of its own, its output and errors written to files (made
// or emptied) or its errors piped back.
TEST(ChildProcess, TheProgramsEnvironmentAndWhereItsOutputGoesCanBeChosen) {
    const std::string dir = MakeTempDir("skarvo-child-files");
    ASSERT_FALSE(dir.empty());
    const std::string outPath = dir + "/out.txt", errPath = dir + "/err.txt";
    std::ofstream(outPath) << "left from before, and longer than what comes";
    plat::ChildSetup setup;
    setup.args = {"/bin/sh", "-c", "echo \"$ONLY|$HOME\"; echo oops >&2"};
    setup.ownEnvironment = true;
    setup.environment = {"ONLY=given"};
    setup.outFile = outPath;
    setup.errFile = errPath;
    plat::ChildStarted child = plat::Child_Start(setup);
    ASSERT_GT(child.pid, 0) << strerror(child.error);
    EXPECT_EQ(child.out, -1);
    EXPECT_EQ(child.err, -1);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(read(outPath), "given|\n");
    EXPECT_EQ(read(errPath), "oops\n");

    setup.outFile = setup.errFile = "";
    setup.pipeErr = true;
    child = plat::Child_Start(setup);
    ASSERT_GT(child.pid, 0) << strerror(child.error);
    ASSERT_GE(child.err, 0);
    std::string err;
    char buffer[64];
    for (ssize_t got; (got = ::read(child.err, buffer, sizeof buffer)) > 0;)
        err.append(buffer, size_t(got));
    close(child.err);
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    EXPECT_EQ(err, "oops\n");
    RemoveTree(dir);
}

// The game's own programs are looked for beside the game, or in the absolute folder the setting
// names: when neither is known, there is no program to start, never one of that name in the
// current folder.
TEST(ChildProcess, TheGamesOwnProgramsAreLookedForBesideTheGameOnly) {
    struct Case {
        const char* folder;  // SKARVO_PROGRAM_DIR; null: not set
        std::string executable;
        std::string program;
    };
    const Case cases[] = {
        {nullptr, "/usr/games/skarvo/skarvo", "/usr/games/skarvo/helper"},
        {nullptr, "/skarvo", "/helper"},
        {nullptr, "", ""},
        {nullptr, "skarvo", ""},
        {nullptr, "./skarvo", ""},
        {"/opt/build", "/usr/games/skarvo/skarvo", "/opt/build/helper"},
        {"/opt/build", "", "/opt/build/helper"},
        {"", "/usr/games/skarvo/skarvo", "/usr/games/skarvo/helper"},
        {"build", "/usr/games/skarvo/skarvo", "/usr/games/skarvo/helper"},  // relative: not used
        {"./build", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::Child_ProgramFor(c.folder, c.executable, "helper"), c.program)
            << (c.folder ? c.folder : "(unset)") << ", " << c.executable;

    // Without a program, nothing is started and the caller is told so.
    plat::ChildRun run;
    run.setup.args = {""};
    const plat::ChildOutput none = plat::Child_Run(run);
    EXPECT_FALSE(none.started);
    EXPECT_EQ(none.startError, ENOENT);
}

}  // namespace
