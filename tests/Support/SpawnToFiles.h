// Starts a program for an end-to-end test: its arguments and environment as given, its standard
// output and error written to files (made or emptied), for the test to read as the program runs.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

// The program's id, or -1 with the reason (an errno value) in *error.
inline pid_t SpawnToFiles(std::vector<std::string> args, std::vector<std::string> env,
                          const std::string& outPath, const std::string& errPath, int* error = nullptr) {
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = argv[0] ? posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) : EINVAL;
    posix_spawn_file_actions_destroy(&actions);
    if (error)
        *error = rc;
    return rc == 0 ? pid : -1;
}
