// Starts a program for an end-to-end test: its arguments and environment as given, its standard
// output and error written to files (made or emptied), for the test to read as the program runs.
// It is started the way the game starts programs (no signal blocked or ignored, none of the
// test's other descriptors, standard input from /dev/null).
#pragma once

#include "Platform/Process/ChildProcess.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The program's id, or -1 with the reason (an errno value) in *error.
inline pid_t SpawnToFiles(std::vector<std::string> args, std::vector<std::string> env,
                          const std::string& outPath, const std::string& errPath, int* error = nullptr) {
    plat::ChildSetup setup;
    setup.args = std::move(args);
    setup.ownEnvironment = true;
    setup.environment = std::move(env);
    setup.outFile = outPath;
    setup.errFile = errPath;
    const plat::ChildStarted started = plat::Child_Start(setup);
    if (error)
        *error = started.error;
    return started.pid;
}
