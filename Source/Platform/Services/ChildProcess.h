// Runs another program and collects what it writes to its standard output.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ChildOutput {
    bool started = false;  // the program could be started
    int status = 0;        // its wait status (as waitpid gives it) once started
    std::string out;       // all it wrote to its standard output

    // Started, ended on its own and exited with 0.
    bool Succeeded() const;
};

// Runs args[0] with args as its arguments and this process's environment; its standard output
// is read through a pipe until the program closes it, then the program is waited for. Its
// standard error stays this process's.
ChildOutput Child_RunAndRead(const std::vector<std::string>& args);

}  // namespace plat
