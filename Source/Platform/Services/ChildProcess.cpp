/*
 * Starts a program with posix_spawn with its standard output redirected into a pipe, reads the
 * pipe until end of file, then waits for the program. Child_RunAndRead does the whole run, and
 * ChildOutput::Succeeded judges the result.
 */
#include "Platform/Services/ChildProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

bool ChildOutput::Succeeded() const {
    return started && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ChildOutput Child_RunAndRead(const std::vector<std::string>& args) {
    ChildOutput result;
    if (args.empty())
        return result;
    // posix_spawn takes char* arguments, so they point into a local copy that outlives the spawn.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    // With O_CLOEXEC, no other child inherits the pipe. The dup2 onto standard output gives the
    // child a descriptor without that flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    // argv[0] is used as a path as it stands; there is no PATH search.
    result.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed, or read would never see end of file.
    close(out[1]);
    char buf[4096];
    while (result.started) {
        ssize_t got = read(out[0], buf, sizeof buf);
        if (got > 0)
            result.out.append(buf, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    if (result.started) {
        pid_t ended;
        // waitpid is retried on EINTR. If it still fails, started is cleared and Succeeded reports
        // false.
        while ((ended = waitpid(pid, &result.status, 0)) < 0 && errno == EINTR) {
        }
        result.started = ended == pid;
    }
    return result;
}

}  // namespace plat
