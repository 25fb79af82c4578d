/*
 * Starts programs with posix_spawn, their standard streams wired to pipes, files or /dev/null, and
 * runs them to their end. Child_Start copies the arguments and environment, makes the pipes, and
 * hands the caller only its own ends. Child_Run always pipes output, writes any input without
 * blocking, and polls output and a pidfd until the child ends, hits a limit or runs out of time.
 * It then kills the child if needed and reaps it. The running atomic it fills lets Child_EndGroup,
 * on another thread, kill the child's process group meanwhile. Child_ProgramPath finds a helper
 * program in an absolute folder from the environment or beside this executable.
 */
#include "Platform/Process/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to the child unless the setup asks for its own environment.
extern char** environ;

namespace plat {

namespace {

// A close-on-exec pipe whose ends are both above the standard descriptors: in a process started
// without some of them, pipe() hands out 0..2, and putting the ends in place in the child would
// then overwrite one with the other.
bool MakePipe(int ends[2]) {
    int raw[2];
    if (pipe2(raw, O_CLOEXEC) != 0)
        return false;
    bool ok = true;
    for (int i = 0; i < 2; i++) {
        // F_DUPFD_CLOEXEC takes the lowest free descriptor from 3 up and keeps close-on-exec: with
        // raw ends 0 and 5, end 0 is moved to 3 or above and 5 is kept.
        ends[i] = raw[i] > STDERR_FILENO ? raw[i] : fcntl(raw[i], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ok = ok && ends[i] >= 0;
    }
    for (int i = 0; i < 2; i++)
        if (raw[i] != ends[i])
            close(raw[i]);
    // On failure no end is left open.
    if (!ok)
        for (int i = 0; i < 2; i++)
            if (ends[i] >= 0)
                close(ends[i]);
    return ok;
}

void CloseIf(int* fd) {
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

void KillChild(int pid, bool group) {
    // A negative id signals the whole process group, which reaches the child's descendants only if
    // it was started as its own group leader.
    kill(group ? -pid : pid, SIGKILL);
}

}  // namespace

bool ChildOutput::Succeeded() const {
    // A child killed by a signal, or one never started, does not count as success.
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildStarted Child_Start(const ChildSetup& setup) {
    ChildStarted started;
    // EINVAL when there are no arguments at all, ENOENT when the program name is empty.
    if (setup.args.empty() || setup.args[0].empty()) {
        started.error = setup.args.empty() ? EINVAL : ENOENT;
        return started;
    }
    // posix_spawn takes non-const char*, so the strings are copied; the copies must live until the
    // spawn call returns.
    std::vector<std::string> copy = setup.args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = setup.environment;
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // Short-circuits at the first failed pipe; errno is saved before closing the ones already
    // made.
    if ((setup.pipeIn && !MakePipe(in)) || (setup.pipeOut && !MakePipe(out)) ||
        (setup.pipeErr && !MakePipe(err))) {
        started.error = errno;
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            CloseIf(fd);
        return started;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is never inherited: it is either the pipe or /dev/null.
    if (setup.pipeIn)
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int written = O_WRONLY | O_CREAT | O_TRUNC;
    // Output files are created or truncated with mode 0600; a stream with neither pipe nor file is
    // inherited.
    if (setup.pipeOut)
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else if (!setup.outFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, setup.outFile.c_str(), written, 0600);
    if (setup.pipeErr)
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    else if (!setup.errFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, setup.errFile.c_str(), written, 0600);
    else if (setup.quietErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // In the child, every descriptor above standard error is closed, including any the parent
    // opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with nothing blocked and every signal at its default action, so the SIGPIPE
    // that Child_Run blocks around its writes does not carry over.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (setup.ownGroup) {
        // Group 0 makes the child's own pid its group id, so KillChild with group reaches it and
        // whatever it starts.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    char** env = setup.ownEnvironment ? envp.data() : environ;
    const int rc = setup.searchPath ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), env)
                                    : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), env);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; if it kept the write end of output, reading would never
    // see end-of-file.
    CloseIf(&in[0]);
    CloseIf(&out[1]);
    CloseIf(&err[1]);
    if (rc != 0) {
        CloseIf(&in[1]);
        CloseIf(&out[0]);
        CloseIf(&err[0]);
        started.error = rc;
        return started;
    }
    // The caller owns these ends; each is -1 where that stream was not piped.
    started.pid = pid;
    started.in = in[1];
    started.out = out[0];
    started.err = err[0];
    return started;
}

ChildOutput Child_Run(const ChildRun& run) {
    ChildOutput result;
    ChildSetup setup = run.setup;
    // Input is piped only when there is some; standard error is never piped, since nothing here
    // reads it.
    setup.pipeIn = !run.input.empty();
    setup.pipeOut = true;
    setup.pipeErr = false;
    ChildStarted child = Child_Start(setup);
    if (child.pid < 0) {
        result.startError = child.error;
        return result;
    }
    result.started = true;
    // Published so Child_EndGroup can kill the group from another thread; reset to 0 before the
    // reap, after which the id can be reused.
    if (run.running)
        run.running->store(child.pid);
    // Non-blocking, so a write of up to 64 KiB or a read never stalls the poll loop.
    for (int fd : {child.in, child.out})
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Its end, seen without reaping it (its id stays its own until it is reaped). Without pidfds
    // the end of its output stands for its end.
    int ended = int(syscall(SYS_pidfd_open, child.pid, 0));
    // A program that ends before it has read all its input must not end the game with SIGPIPE:
    // the signal is held in this thread while we write, and taken back if a write raised it.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pendingBefore;
    // Remembers whether a SIGPIPE was already pending, so only one raised by our own writes is
    // taken back.
    sigpending(&pendingBefore);
    bool brokePipe = false;

    // A time limit of 0 means none: poll then waits without a timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeLimitMs);
    size_t written = 0;
    char buffer[65536];
    bool gone = false;  // it has ended
    bool stop = false;  // past a limit, or no way left to watch it
    // Reads what is there now; false once nothing more is (the output closed, or all read).
    auto readSome = [&]() {
        // errno is saved at once, before anything else can change it.
        const ssize_t got = read(child.out, buffer, sizeof buffer);
        const int why = errno;
        // An outputLimit of 0 means none; a chunk that would pass the limit is dropped whole: with
        // 100 allowed and 90 kept, a 20-byte read stops the run and output stays at 90 bytes.
        if (got > 0 && run.outputLimit && result.out.size() + size_t(got) > run.outputLimit) {
            result.outputTooLong = stop = true;
            return false;
        }
        if (got > 0)
            result.out.append(buffer, size_t(got));
        else if (got == 0 || (why != EINTR && why != EAGAIN))
            CloseIf(&child.out);
        // True means read again: data came, or the read was interrupted; EAGAIN returns false
        // until poll reports more.
        return got > 0 || (got < 0 && why == EINTR);
    };
    // Without a pidfd, the end of the child's output stands for its end, so the loop stops once
    // output closes.
    while (!gone && !stop && (ended >= 0 || child.out >= 0)) {
        int wait = -1;
        if (run.timeLimitMs > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                result.timedOut = stop = true;
                break;
            }
            // The cast truncates, so one millisecond is added: 2.7 ms left waits 3, and poll does
            // not wake just before the deadline.
            wait = int(left.count()) + 1;
        }
        pollfd watch[3];
        nfds_t count = 0;
        int outAt = -1, inAt = -1, endAt = -1;
        if (child.out >= 0) {
            outAt = int(count);
            watch[count++] = {child.out, POLLIN, 0};
        }
        if (child.in >= 0) {
            inAt = int(count);
            watch[count++] = {child.in, POLLOUT, 0};
        }
        if (ended >= 0) {
            endAt = int(count);
            watch[count++] = {ended, POLLIN, 0};
        }
        const int ready = poll(watch, count, wait);
        // A poll failure other than EINTR stops and kills the child; a timeout falls through to
        // the deadline check.
        if (ready < 0 && errno != EINTR)
            stop = true;
        if (ready <= 0)
            continue;
        // Any event, including the error raised when the child has closed its input, leads to a
        // write; a failed write then closes the pipe, EPIPE being noted.
        if (inAt >= 0 && watch[inAt].revents) {
            const size_t left = run.input.size() - written;
            const ssize_t put =
                write(child.in, run.input.data() + written, left < sizeof buffer ? left : sizeof buffer);
            if (put > 0)
                written += size_t(put);
            else if (put < 0 && errno != EINTR && errno != EAGAIN) {
                brokePipe = brokePipe || errno == EPIPE;
                CloseIf(&child.in);
            }
            // Closing input once it is all written lets the child see end-of-file.
            if (written == run.input.size())
                CloseIf(&child.in);
        }
        if (outAt >= 0 && watch[outAt].revents)
            readSome();
        // The pidfd becomes readable when the child exits.
        if (endAt >= 0 && watch[endAt].revents)
            gone = true;
    }
    while (gone && child.out >= 0 && readSome()) {  // what it wrote before it ended is in the pipe
    }
    // Reached on a timeout, an output limit or a poll failure.
    if (stop)
        KillChild(child.pid, setup.ownGroup);
    CloseIf(&child.in);
    CloseIf(&child.out);

    if (brokePipe && !sigismember(&pendingBefore, SIGPIPE)) {
        const timespec now = {0, 0};
        // A zero timeout takes the pending SIGPIPE without waiting, so unblocking below does not
        // deliver it.
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    siginfo_t info;
    // WNOWAIT waits for the exit without reaping, so the id still names this child while its group
    // is killed.
    while (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    if (setup.ownGroup)  // its own children go with it; its id is not free before it is reaped
        KillChild(child.pid, true);
    if (run.running)
        run.running->store(0);
    pid_t reaped;
    while ((reaped = waitpid(child.pid, &result.status, 0)) < 0 && errno == EINTR) {
    }
    // False if reaping failed.
    result.started = reaped == child.pid;
    if (ended >= 0)
        close(ended);
    return result;
}

ChildOutput Child_RunAndRead(const std::vector<std::string>& args) {
    ChildRun run;
    // Only the arguments are set; every other field keeps its ChildRun default.
    run.setup.args = args;
    return Child_Run(run);
}

void Child_EndGroup(const std::atomic<int>& running) {
    // 0 means no child is running.
    const int pid = running.load();
    if (pid > 0)
        KillChild(pid, true);
}

std::string Child_ProgramPath(const char* name) {
    char self[4096];
    // readlink does not end the string with a zero; the returned length is used instead.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const char* folder = getenv("SKARVO_PROGRAM_DIR");
    // Static, so the warning is printed once a process, even across threads.
    static std::atomic<bool> told{false};
    if (folder && folder[0] && folder[0] != '/' && !told.exchange(true))
        fprintf(stderr, "skarvo: SKARVO_PROGRAM_DIR is not an absolute path, so it is not used: %s\n",
                folder);
    return Child_ProgramFor(folder, n > 0 ? std::string(self, size_t(n)) : std::string(), name);
}

std::string Child_ProgramFor(const char* folder, const std::string& executable, const char* name) {
    // An absolute folder wins: "/opt/x" gives "/opt/x/" + name; a relative one is ignored, and an
    // executable at "/usr/bin/game" gives "/usr/bin/" + name.
    if (folder && folder[0] == '/')
        return std::string(folder) + "/" + name;
    // Empty when neither gives an absolute path.
    if (executable.empty() || executable[0] != '/')
        return std::string();
    return executable.substr(0, executable.rfind('/')) + "/" + name;
}

}  // namespace plat
